#pragma once

#include "data/model/taskoccurrence.h"

#include <QList>

class PlannerCalendar;

// An occurrence placed in one day column of the timeline. Overlapping blocks form a cluster whose
// blocks share its number of columns (`lanes`); each takes the leftmost column free at its start.
struct TimelinePlacement
{
    TaskOccurrence occurrence;
    double minute = 0; // start, in minutes after the start of the day (0 … 1440)
    double duration = 15; // height in minutes, at least 15
    int lane = 0;
    int lanes = 1;

    [[nodiscard]] QString id() const { return occurrence.id(); }

    // The occurrences of one day column (in any order), clipped to the day that starts at `dayStart`
    // and ends at the start of the next calendar day (23 or 25 hours on a daylight-saving change).
    [[nodiscard]] static QList<TimelinePlacement> layoutDay(const QList<TaskOccurrence> &occurrences, Instant dayStart, const PlannerCalendar &calendar);

    friend bool operator==(const TimelinePlacement &a, const TimelinePlacement &b) = default;
};

// Wall-clock hour × 60 + minute (on a 23-hour day 03:30 is minute 210); 0 when the calendar
// cannot place the date.
[[nodiscard]] int minutesOfDay(Instant date, const PlannerCalendar &calendar);
