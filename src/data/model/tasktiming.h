#pragma once

#include "data/core/instant.h"

#include <QString>

class PlannerCalendar;
struct TaskItem;

// A task's timing as one value: a due date, a span or nothing. TaskItem::setTiming is the only way a
// timing is written into a task's start, end and allDay.
class TaskTiming
{
public:
    enum class Kind {
        Deadline,
        Range,
        Unscheduled,
    };

    [[nodiscard]] static TaskTiming deadline(Instant date, bool allDay);
    [[nodiscard]] static TaskTiming range(Instant start, Instant end, bool allDay);
    [[nodiscard]] static TaskTiming unscheduled();

    [[nodiscard]] Kind kind() const { return m_kind; }
    // The due date of a deadline.
    [[nodiscard]] Instant date() const { return m_start; }
    // The beginning and end of a range.
    [[nodiscard]] Instant start() const { return m_start; }
    [[nodiscard]] Instant end() const { return m_end; }
    [[nodiscard]] bool allDay() const { return m_allDay; }

    // Same case with the same instants and flags; an unscheduled timing carries nothing else.
    friend bool operator==(const TaskTiming &a, const TaskTiming &b);

private:
    TaskTiming(Kind kind, Instant start, Instant end, bool allDay);

    Kind m_kind = Kind::Unscheduled;
    Instant m_start;
    Instant m_end;
    bool m_allDay = true;
};

// The date the "date" sort orders a task by: the end of an all-day due day (its last millisecond),
// the due time of a timed task, and a distant future for an unscheduled one.
[[nodiscard]] Instant dueSortKey(const TaskItem &task, const PlannerCalendar &calendar);

// A task's date as the task views show it, in zh_CN and the calendar's zone: "3月5日", with the year
// when it differs from the reference date's, and " HH:mm" unless the task is all-day. Empty when the
// calendar cannot place the date.
[[nodiscard]] QString formatTaskDate(Instant date, const PlannerCalendar &calendar, Instant reference, const TaskItem &task);
