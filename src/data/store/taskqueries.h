#pragma once

#include "data/model/plannercalendar.h"
#include "data/model/tasklist.h"
#include "data/model/tasklistmatcher.h"
#include "data/model/workspace.h"
#include "data/store/listcounts.h"

#include <QList>
#include <QString>

#include <optional>

// The read-only questions the views, the calendar and the voice rules ask, as functions of the
// workspace and the values they need; the Store forwards its own queries here.
namespace TaskQueries {

// Size of a list at a date, a sub-task not counted where its parent is in the same list.
[[nodiscard]] qsizetype tasksMatching(const Workspace &workspace, const QString &listID, Instant date, const PlannerCalendar &calendar);
// Every sidebar row's tasksMatching at the date, from one pass over the tasks.
[[nodiscard]] ListCounts listCounts(const Workspace &workspace, Instant date, const PlannerCalendar &calendar);
// The counts after a lone task (see isLone) changed from `before` to `after`.
[[nodiscard]] ListCounts replacedLoneTask(ListCounts counts, const TaskItem &before, const TaskItem &after, Instant date, const PlannerCalendar &calendar);
// Whether the task is neither a sub-task nor any task's parent: it counts on its own alone.
[[nodiscard]] bool isLone(const Workspace &workspace, const TaskItem &task);
// The top-level tasks of the list `view` at the date, filtered by exact priority, sorted.
[[nodiscard]] QList<TaskItem> queryTasks(const Workspace &workspace, const QString &view, TaskList::Sort sortMode, std::optional<qint64> priority, Instant date,
                                         const PlannerCalendar &calendar);
// What queryTaskPointers keeps of the tasks before the sub-task rule: the view's tasks at the
// date, of exactly `priority` when given.
[[nodiscard]] bool isListed(const TaskItem &task, const TaskListMatcher &view, std::optional<qint64> priority);
// queryTasks without copies: the tasks in `workspace.tasks`, valid until that list changes.
[[nodiscard]] QList<const TaskItem *> queryTaskPointers(const Workspace &workspace, const QString &view, TaskList::Sort sortMode,
                                                        std::optional<qint64> priority, Instant date, const PlannerCalendar &calendar);
// The list order of two tasks.
[[nodiscard]] bool compareTasks(const TaskItem &a, const TaskItem &b, TaskList::Sort sortMode, const PlannerCalendar &calendar);
// The sub-tasks outside the trash by `order`, stored order among equal values.
[[nodiscard]] QList<TaskItem> subtasks(const Workspace &workspace, const QString &id);
// subtasks without copies, valid until `workspace.tasks` changes.
[[nodiscard]] QList<const TaskItem *> subtaskPointers(const Workspace &workspace, const QString &id);
[[nodiscard]] qsizetype trashCount(const Workspace &workspace);
// Whether `date` falls on the day of `reference`.
[[nodiscard]] bool isToday(Instant date, Instant reference, const PlannerCalendar &calendar);

} // namespace TaskQueries
