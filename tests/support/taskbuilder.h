#pragma once

#include "data/model/taskitem.h"

// Fluent test data: TaskBuilder(u"A"_s).titled(u"周报"_s).dueOn(day).subtaskOf(u"P"_s).trashed().
// Defaults are those of Builders::makeTask: top level, unscheduled, open, created and updated at
// reference second 0, ordered by creation.
class TaskBuilder
{
public:
    explicit TaskBuilder(const QString &id);

    TaskBuilder &titled(const QString &title);
    // An all-day deadline on the day starting at `day`.
    TaskBuilder &dueOn(Instant day);
    // A timed deadline at `start`, or a timed range when `end` is given.
    TaskBuilder &timed(Instant start, std::optional<Instant> end = std::nullopt);
    TaskBuilder &subtaskOf(const QString &parentID);
    TaskBuilder &inFolder(const QString &folderID);
    TaskBuilder &completed(Instant at = Instant::fromSecondsSinceReference(0));
    TaskBuilder &trashed(Instant at = Instant::fromSecondsSinceReference(0));
    TaskBuilder &ordered(double order);
    // Creation and last update at `at`.
    TaskBuilder &createdAt(Instant at);

    [[nodiscard]] TaskItem build() const { return m_task; }
    operator TaskItem() const { return m_task; }

private:
    TaskItem m_task;
};
