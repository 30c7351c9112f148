#pragma once

#include "data/core/instant.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

class PlannerCalendar;

// Turns a drop point on the calendar into the day or time slot a dragged task lands on. The views
// report the rectangles of named areas in the window's global space, the same space as the point.
namespace CalendarDropGeometry {

// The month grid: a header band, then rows of days, 7 columns.
inline const QString monthFrame = QStringLiteral("month");
// The all-day strip above the day columns: a label column, then one column per visible day.
inline const QString allDayFrame = QStringLiteral("allday");
// The whole scrolling timeline: a label column, then one column per day of 48 half-hour rows.
inline const QString timelineFrame = QStringLiteral("timeline");
// The visible part of the timeline; a drop counts on the timeline only inside it.
inline const QString viewportFrame = QStringLiteral("viewport");

using Frames = QHash<QString, QRectF>;

struct Target
{
    Instant date;
    bool allDay = true; // a whole day, or a time slot

    friend bool operator==(const Target &a, const Target &b) = default;
};

// `visibleDays` in display order, each at the start of its day (1, 7 or 42 of them). The month grid
// is consulted only while `monthShowing`; when it holds the point no other frame is.
[[nodiscard]] std::optional<Target> target(const Frames &frames, const QList<Instant> &visibleDays, bool monthShowing, QPointF point,
                                           const PlannerCalendar &calendar);

} // namespace CalendarDropGeometry
