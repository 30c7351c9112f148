/*
 * Builds the context menu for one task row from the store's current data. A trashed task gets only
 * restore and permanent-deletion actions. Any other task gets a completion toggle, duplicate, a
 * move-to-folder submenu and move to trash. Each action captures the store pointer and task id by
 * value and calls the matching Store method when it fires.
 */
#include "taskrowmenu.h"

#include "data/store/store.h"

#include <QMenu>

QMenu *TaskRowMenu::build(Store &store, const QString &taskID, QWidget *parent)
{
    // An unknown id yields no menu, so callers must check for null before showing it.
    const TaskItem *task = store.data().task(taskID);
    if (task == nullptr) {
        return nullptr;
    }
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("taskRowMenu"));
    // The store outlives every widget, so the actions may call it whenever they fire.
    Store *target = &store;
    if (task->isTrashed()) {
        menu->addAction(QStringLiteral("恢复任务"), menu, [target, taskID] { target->restoreFromTrash(taskID); });
        menu->addSeparator();
        menu->addAction(QStringLiteral("彻底删除…"), menu, [target, taskID] { target->requestPermanentDeletion(taskID); });
        return menu;
    }
    // Both labels call toggleCompletion; only the wording follows the current completion state.
    menu->addAction(task->isCompleted() ? QStringLiteral("重新打开") : QStringLiteral("完成任务"), menu,
                    [target, taskID] { target->toggleCompletion(taskID); });
    menu->addAction(QStringLiteral("复制任务"), menu, [target, taskID] { target->duplicateTask(taskID); });
    QMenu *folders = menu->addMenu(QStringLiteral("移动到文件夹"));
    folders->setObjectName(QStringLiteral("moveToFolderMenu"));
    // std::nullopt takes the task out of any folder. The menu is each action's context object, so
    // a connection ends when the menu is destroyed.
    folders->addAction(QStringLiteral("无文件夹"), menu, [target, taskID] { target->moveTaskToFolder(taskID, std::nullopt); });
    for (const TaskFolder &folder : store.data().folders) {
        // Copied out so the lambda owns its own id string rather than anything tied to the folder
        // list.
        const QString folderID = folder.id;
        folders->addAction(folder.name, menu, [target, taskID, folderID] { target->moveTaskToFolder(taskID, folderID); });
    }
    // A sub-task follows its parent's folder.
    folders->setEnabled(!task->isSubtask());
    menu->addSeparator();
    menu->addAction(QStringLiteral("移到垃圾桶"), menu, [target, taskID] { target->moveToTrash(taskID); });
    return menu;
}
