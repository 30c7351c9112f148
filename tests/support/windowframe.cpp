/*
 * Checks a widget's window flags in order and returns the first reason it would not get a dialog's
 * frame, or an empty string when the flags ask for a dialog with a title and a close button only.
 */
#include "windowframe.h"

#include <QWidget>

namespace WindowFrame {

QString dialogFrameProblem(const QWidget *window)
{
    const Qt::WindowFlags flags = window->windowFlags();
    // Only the window-type bits are compared, so hint flags cannot affect this check.
    if ((flags & Qt::WindowType_Mask) != Qt::Dialog) {
        return QStringLiteral("not a dialog window");
    }
    // Without this hint the window manager is asked for every button.
    if (!(flags & Qt::CustomizeWindowHint)) {
        return QStringLiteral("window manager's default buttons");
    }
    if (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)) {
        return QStringLiteral("offers minimise or maximise");
    }
    if (!(flags & Qt::WindowCloseButtonHint) || !(flags & Qt::WindowTitleHint)) {
        return QStringLiteral("no title or close button");
    }
    return {};
}

} // namespace WindowFrame
