#pragma once

#include "data/model/taskitem.h"

#include <QList>
#include <QString>

class PlannerCalendar;

// One appearance of a task in the calendar: the whole task and the span it is shown over.
struct TaskOccurrence
{
    TaskItem task;
    Instant start;
    Instant end;

    // The task's id, "@" and the start in seconds since 1970 as the shortest text that reads back as
    // the same double, with at least one fractional digit: "E3A1…@1741104000.0".
    [[nodiscard]] QString id() const;

    friend bool operator==(const TaskOccurrence &a, const TaskOccurrence &b) = default;
};

// The occurrences of the tasks (in workspace order) that overlap [rangeStart, rangeEnd), one per task
// however many days it spans, sorted by start, then by the task's order, then by workspace order.
[[nodiscard]] QList<TaskOccurrence> expandOccurrences(const QList<TaskItem> &tasks, Instant rangeStart, Instant rangeEnd, bool includeCompleted,
                                                      const PlannerCalendar &calendar);

// The timeline order: by start, equal starts by identifier as text.
[[nodiscard]] bool compareOccurrences(const TaskOccurrence &a, const TaskOccurrence &b);
