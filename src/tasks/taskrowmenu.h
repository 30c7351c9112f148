#pragma once

class QMenu;
class QString;
class QWidget;
class Store;

// The context menu of a task row, by the task's trash state. Every action holds the task id
// and looks the task up again when chosen, so a menu that outlives its row (the list rebuilt by
// sync or day tracking while it is open) acts on the right task or on none.
class TaskRowMenu
{
public:
    // None for an id that names no task. The menu belongs to `parent`.
    [[nodiscard]] static QMenu *build(Store &store, const QString &taskID, QWidget *parent);
};
