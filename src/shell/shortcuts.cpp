/*
 * Builds the key sequence of each menu command from Qt modifier and key flags, and renders a
 * sequence in the desktop's native spelling for help texts that join a title, " · " and the keys.
 */
#include "shortcuts.h"

namespace Shortcuts {

QKeySequence newTask()
{
    return QKeySequence(Qt::CTRL | Qt::Key_N);
}

QKeySequence preferences()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Comma);
}

QKeySequence toggleCompletion()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K);
}

QKeySequence duplicateTask()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D);
}

QKeySequence undoDataOperation()
{
    return QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z);
}

QKeySequence tasksModule()
{
    return QKeySequence(Qt::CTRL | Qt::Key_1);
}

QKeySequence calendarModule()
{
    return QKeySequence(Qt::CTRL | Qt::Key_2);
}

QKeySequence quit()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

QString text(const QKeySequence &shortcut)
{
    // NativeText follows the platform, so on macOS the Ctrl flag is written as the Command symbol
    // rather than "Ctrl".
    return shortcut.toString(QKeySequence::NativeText);
}

QString helpText(const QString &title, const QKeySequence &shortcut)
{
    return title + QStringLiteral(" · ") + text(shortcut);
}

} // namespace Shortcuts
