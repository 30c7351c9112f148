/*
 * Starts from Builders::makeTask's defaults and lets each chained call overwrite a few fields on
 * the held TaskItem, returning itself so calls chain. Where two calls touch the same fields, as
 * dueOn() and timed() do, the later call wins.
 */
#include "taskbuilder.h"

#include "builders.h"

TaskBuilder::TaskBuilder(const QString &id)
    : m_task(Builders::makeTask(id))
{
}

TaskBuilder &TaskBuilder::titled(const QString &title)
{
    m_task.title = title;
    return *this;
}

TaskBuilder &TaskBuilder::dueOn(Instant day)
{
    m_task.start = day;
    // The end is cleared, so a range set earlier by timed() does not survive an all-day deadline.
    m_task.end.reset();
    m_task.allDay = true;
    return *this;
}

TaskBuilder &TaskBuilder::timed(Instant start, std::optional<Instant> end)
{
    m_task.start = start;
    m_task.end = end;
    m_task.allDay = false;
    return *this;
}

TaskBuilder &TaskBuilder::subtaskOf(const QString &parentID)
{
    m_task.parentID = parentID;
    return *this;
}

TaskBuilder &TaskBuilder::inFolder(const QString &folderID)
{
    m_task.folderID = folderID;
    return *this;
}

TaskBuilder &TaskBuilder::completed(Instant at)
{
    m_task.completedAt = at;
    return *this;
}

TaskBuilder &TaskBuilder::trashed(Instant at)
{
    m_task.deletedAt = at;
    return *this;
}

TaskBuilder &TaskBuilder::ordered(double order)
{
    m_task.order = order;
    return *this;
}

TaskBuilder &TaskBuilder::createdAt(Instant at)
{
    m_task.createdAt = at;
    // Both stamps move together, so the task reads as never edited after its creation.
    m_task.updatedAt = at;
    return *this;
}
