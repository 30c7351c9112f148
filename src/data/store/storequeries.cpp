// The store's queries read its own state and forward to TaskQueries.
#include "data/store/store.h"

#include "data/core/text.h"
#include "data/store/taskqueries.h"

qsizetype Store::tasksMatching(const QString &listID, Instant date) const
{
    return TaskQueries::tasksMatching(m_data, listID, date, calendar());
}

// True only when a replacement was recorded, the task before it had no parent, the recorded slot
// still holds a task with the same id, and that task now has neither a parent nor any sub-task. In
// that case a counts patch touches only this task's own rows.
bool Store::lastReplacementIsLone() const
{
    if (!m_lastReplacement) {
        return false;
    }
    const TaskItem &before = m_lastReplacement->before;
    const TaskItem &after = m_data.tasks.at(m_lastReplacement->index);
    return !before.parentID && Text::equivalent(before.id, after.id) && TaskQueries::isLone(m_data, after);
}

ListCounts Store::listCounts(Instant date) const
{
    const PlannerCalendar calendar = this->calendar();
    // The counts depend on the date only through the start of the next day.
    const std::optional<Instant> nextDay = calendar.startOfDay(date, 1);
    const QByteArray zone = calendar.timeZone().id();
    // A cached result fits this date only when the next day's start and the zone id both match, so
    // any two instants on the same local day share one cache entry.
    const bool sameDay = m_countsCache && m_countsCache->nextDay == nextDay && m_countsCache->zone == zone;
    if (sameDay && m_countsCache->dataVersion == dataVersion()) {
        return m_countsCache->counts;
    }
    // Exactly one data version behind with a recorded replacement means a single in-place edit.
    // The cached counts are then patched instead of rebuilt; for example, completing an open task
    // in today gives all −1, today −1, completed +1.
    if (sameDay && m_countsCache->dataVersion + 1 == dataVersion() && m_lastReplacement) {
        // One task replaced in place: when it has no parent and no sub-tasks, only its own
        // counts change.
        if (lastReplacementIsLone()) {
            m_countsCache->counts
                = TaskQueries::replacedLoneTask(m_countsCache->counts, m_lastReplacement->before, m_data.tasks.at(m_lastReplacement->index), date, calendar);
            m_countsCache->dataVersion = dataVersion();
            return m_countsCache->counts;
        }
    }
    // Any other case is a full recount, cached under the current data version, next-day start and
    // zone.
    m_countsCache = CountsCache { dataVersion(), nextDay, zone, TaskQueries::listCounts(m_data, date, calendar) };
    return m_countsCache->counts;
}

QList<TaskItem> Store::queryTasks(TaskList::Sort sortMode, std::optional<qint64> priority, Instant date) const
{
    return TaskQueries::queryTasks(m_data, m_view, sortMode, priority, date, calendar());
}

bool Store::compareTasks(const TaskItem &a, const TaskItem &b, TaskList::Sort sortMode) const
{
    return TaskQueries::compareTasks(a, b, sortMode, calendar());
}

std::optional<TaskItem> Store::selectedTask() const
{
    if (m_selection.isEmpty()) {
        return std::nullopt;
    }
    const TaskItem *task = m_data.task(m_selection);
    // Returns a copy, so the result stays valid after the store's data changes. An empty selection
    // or an id that is no longer present gives nullopt.
    return task ? std::optional(*task) : std::nullopt;
}

std::optional<TaskFolder> Store::folder(const QString &id) const
{
    const TaskFolder *found = m_data.folder(id);
    return found ? std::optional(*found) : std::nullopt;
}

QList<const TaskItem *> Store::queryTaskPointers(TaskList::Sort sortMode, std::optional<qint64> priority, Instant date) const
{
    return TaskQueries::queryTaskPointers(m_data, m_view, sortMode, priority, date, calendar());
}

QList<const TaskItem *> Store::subtaskPointers(const QString &id) const
{
    return TaskQueries::subtaskPointers(m_data, id);
}

QList<TaskItem> Store::subtasks(const QString &id) const
{
    return TaskQueries::subtasks(m_data, id);
}

qsizetype Store::trashCount() const
{
    return TaskQueries::trashCount(m_data);
}

bool Store::isToday(Instant date) const
{
    return TaskQueries::isToday(date, m_dateReference, calendar());
}
