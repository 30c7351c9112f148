// The store's operations on single tasks. Each hands one change to the edit step, so a call is at
// most one undo step, one validation, one stamp and one save.
#include "data/store/store.h"

#include "data/model/dataissue.h"
#include "data/model/tasktiming.h"
#include "data/core/text.h"
#include "data/core/uuidtext.h"

#include <QList>

namespace {
const QString kFolderPrefix = QStringLiteral("folder:");

// A missing optional never matches, so a task without a parent is never taken as a child of any
// id.
bool sameID(const std::optional<QString> &a, const QString &b)
{
    return a && Text::equivalent(*a, b);
}
} // namespace

std::optional<QString> Store::addTask(const QString &title, const TaskTiming &timing)
{
    std::optional<QString> folderID;
    // Only a folder view supplies a folder: the view "folder:abc" gives folderID "abc", and any
    // other view creates a task with no folder.
    if (m_view.startsWith(kFolderPrefix)) {
        folderID = m_view.mid(kFolderPrefix.size());
    }
    return createTask(title, timing, folderID, QString());
}

std::optional<QString> Store::createTask(const QString &title, const TaskTiming &timing, const std::optional<QString> &folderID, const QString &notes)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (folderID && !folder(*folderID)) {
        setError(QStringLiteral("文件夹不存在，请重新选择。"));
        return std::nullopt;
    }
    const Instant at = now();
    TaskItem task;
    task.id = UuidText::generate();
    task.title = trimmed;
    task.notes = notes;
    task.folderID = folderID;
    task.priority = 0;
    task.allDay = true;
    task.createdAt = at;
    task.updatedAt = at;
    // Seconds since 1970 with the fraction: a new task sorts after every older one by hand.
    task.order = at.secondsSince1970();
    try {
        // setTiming may throw DataIssue; its message is shown and nothing is added, before any
        // edit step runs.
        task.setTiming(timing, calendar());
    } catch (const DataIssue &issue) {
        setError(issue.message());
        return std::nullopt;
    }
    mutate(true, [&task](Workspace &workspace) { workspace.tasks.append(task); });
    // The edit step can refuse the change, so the id is looked up afterwards and a refused edit
    // returns nullopt instead of an id that does not exist.
    if (m_data.taskIndex(task.id) < 0) {
        return std::nullopt;
    }
    setSelection(QString());
    return task.id;
}

void Store::toggleCompletion(const QString &id)
{
    const Instant at = now();
    mutate(true, [&](Workspace &workspace) { workspace.toggleCompletion(id, at); });
}

void Store::rescheduleTask(const QString &id, Instant date, std::optional<bool> timed)
{
    const TaskItem *task = m_data.task(id);
    // A missing id or a completed task is left as it is.
    if (!task || task->isCompleted()) {
        return;
    }
    const PlannerCalendar planner = calendar();
    const Instant at = now();
    updateTask(true, id, [&](TaskItem &edited) { edited = edited.rescheduled(date, timed, planner, at); });
}

std::optional<QString> Store::duplicateTask(const QString &id)
{
    const TaskItem *found = m_data.task(id);
    if (!found) {
        return std::nullopt;
    }
    const TaskItem source = *found;
    TaskItem copy = source;
    copy.id = UuidText::generate();
    // The copy gets a new id and becomes an open, top-level task outside the trash; its updatedAt,
    // order and folder are carried over from the source.
    copy.title = source.title + QStringLiteral("（副本）");
    copy.parentID.reset();
    copy.completedAt.reset();
    copy.deletedAt.reset();
    copy.createdAt = now();

    QList<TaskItem> children;
    // Only a top-level source brings its sub-tasks. subtasks() leaves out trashed ones, so a
    // sub-task in the trash is not copied; each copied child points at the copy and loses its
    // completion.
    if (!source.isSubtask()) {
        for (TaskItem child : subtasks(source.id)) {
            child.id = UuidText::generate();
            child.parentID = copy.id;
            child.completedAt.reset();
            children.append(child);
        }
    }
    // The copy and its children go in one edit step, so a single undo removes them all.
    mutate(true, [&](Workspace &workspace) {
        workspace.tasks.append(copy);
        workspace.tasks.append(children);
    });
    if (m_data.taskIndex(copy.id) < 0) {
        return std::nullopt;
    }
    setSelection(copy.id);
    return copy.id;
}

void Store::moveTaskToFolder(const QString &id, const std::optional<QString> &folderID)
{
    const TaskItem *task = m_data.task(id);
    if (!task) {
        return;
    }
    if (task->isSubtask()) {
        setError(QStringLiteral("子任务沿用父任务的文件夹，请移动父任务。"));
        return;
    }
    // The folder is not looked up here: validation refuses a folder that does not exist.
    updateTask(true, id, [&folderID](TaskItem &edited) { edited.folderID = folderID; });
}

void Store::moveToTrash(const QString &id)
{
    // One instant for the task and its sub-tasks, so a restore brings back exactly this group.
    const Instant at = now();
    mutate(true, [&](Workspace &workspace) {
        for (qsizetype i = 0; i < workspace.tasks.size(); ++i) {
            const TaskItem &task = workspace.tasks.at(i);
            // Only direct children are matched. A child already in the trash keeps its own earlier
            // deletedAt, so restoring this group later does not bring it back.
            if (!task.isTrashed() && (Text::equivalent(task.id, id) || sameID(task.parentID, id))) {
                workspace.tasks[i].deletedAt = at;
            }
        }
    });
    if (Text::equivalent(m_selection, id)) {
        setSelection(QString());
    }
}

void Store::restoreFromTrash(const QString &id)
{
    mutate(true, [&](Workspace &workspace) {
        const TaskItem *restored = workspace.task(id);
        if (!restored) {
            return;
        }
        const std::optional<Instant> trashedAt = restored->deletedAt;
        const std::optional<QString> parentID = restored->parentID;
        for (qsizetype i = 0; i < workspace.tasks.size(); ++i) {
            const TaskItem &task = workspace.tasks.at(i);
            const bool self = Text::equivalent(task.id, id);
            // Restores the task, the children whose deletedAt equals its own (trashed together
            // with it), and its parent if that is trashed, so no sub-task is left under a trashed
            // parent. Example: parent trashed at t1 with child A, child B trashed at t0; restoring
            // the parent brings back A but not B.
            const bool trashedWithIt = sameID(task.parentID, id) && task.deletedAt == trashedAt;
            const bool trashedParent = parentID && Text::equivalent(task.id, *parentID) && task.isTrashed();
            if ((self || trashedWithIt || trashedParent) && task.deletedAt) {
                workspace.tasks[i].deletedAt.reset();
            }
        }
    });
}
