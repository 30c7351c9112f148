#pragma once

#include "data/core/instant.h"

#include <QString>

#include <optional>

class PlannerCalendar;
struct TaskItem;

// Membership of one task list ("all", "today", "completed", "trash", "folder:<id>") at a
// reference date. Built once per query so the end of the reference day and the folder key are
// worked out once, not for every task.
class TaskListMatcher
{
public:
    TaskListMatcher(const QString &view, Instant reference, const PlannerCalendar &calendar);

    [[nodiscard]] bool matches(const TaskItem &task) const;

private:
    enum class List {
        All,
        Today,
        Completed,
        Trash,
        Folder,
        None,
    };

    List m_list = List::None;
    QString m_folderKey;
    // Start of the day after the reference day; none when the calendar cannot place it.
    std::optional<Instant> m_nextDay;
};
