#pragma once

#include <QKeySequence>
#include <QString>

// The keyboard shortcuts of the menu commands, in one place so that help texts ("任务 · Ctrl+1")
// name the same keys the menus use. Command becomes Ctrl, Option Alt.
namespace Shortcuts {

[[nodiscard]] QKeySequence newTask();
[[nodiscard]] QKeySequence preferences();
[[nodiscard]] QKeySequence toggleCompletion();
[[nodiscard]] QKeySequence duplicateTask();
[[nodiscard]] QKeySequence undoDataOperation();
[[nodiscard]] QKeySequence tasksModule();
[[nodiscard]] QKeySequence calendarModule();
// Written out: QKeySequence::Quit is empty where the platform theme defines none.
[[nodiscard]] QKeySequence quit();

// The shortcut as this desktop writes it ("Ctrl+1"), for texts that name a key.
[[nodiscard]] QString text(const QKeySequence &shortcut);
// A help text: the title, " · " and the shortcut.
[[nodiscard]] QString helpText(const QString &title, const QKeySequence &shortcut);

} // namespace Shortcuts
