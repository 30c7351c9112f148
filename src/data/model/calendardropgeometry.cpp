#include "data/model/calendardropgeometry.h"

#include "data/model/plannercalendar.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kMonthHeader = 30.0;
constexpr double kMonthRows = 6.0;
constexpr double kMinimumRowHeight = 80.0;
constexpr double kLabelColumn = 45.0;
constexpr double kTimelineTopInset = 6.0;
constexpr double kSlotHeight = 30.0;
constexpr qsizetype kLastSlot = 47;

// Unlike QRectF::contains, the right and bottom edges are outside, so adjacent areas never share a point.
bool contains(const QRectF &rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() && point.y() < rect.top() + rect.height();
}

// Truncates toward zero and clamps to 0 … last before the cast, so no ratio (not even NaN) can overflow it.
qsizetype clampedIndex(double ratio, qsizetype last)
{
    const double truncated = std::trunc(ratio);
    if (!(truncated > 0)) {
        return 0;
    }
    return truncated >= double(last) ? last : qsizetype(truncated);
}

// The visible day's column for x in a frame that starts with the label column.
qsizetype dayColumn(const QRectF &frame, double x, qsizetype dayCount)
{
    const double columnWidth = (frame.width() - kLabelColumn) / double(dayCount);
    return clampedIndex((x - frame.left() - kLabelColumn) / columnWidth, dayCount - 1);
}
} // namespace

namespace CalendarDropGeometry {

std::optional<Target> target(const Frames &frames, const QList<Instant> &visibleDays, bool monthShowing, QPointF point, const PlannerCalendar &calendar)
{
    if (visibleDays.isEmpty() || !std::isfinite(point.x()) || !std::isfinite(point.y())) {
        return std::nullopt;
    }
    const qsizetype dayCount = visibleDays.size();

    const auto month = frames.constFind(monthFrame);
    if (monthShowing && month != frames.constEnd() && month->width() > 0 && contains(*month, point)) {
        const double y = point.y() - month->top() - kMonthHeader;
        if (y < 0) {
            return std::nullopt;
        }
        const double rowHeight = std::max((month->height() - kMonthHeader) / kMonthRows, kMinimumRowHeight);
        const double row = std::trunc(y / rowHeight);
        // Rounding at the right edge must not carry a point into the next row.
        const qsizetype column = clampedIndex((point.x() - month->left()) / (month->width() / 7.0), 6);
        const double index = row * 7.0 + double(column);
        if (!(index < double(dayCount))) {
            return std::nullopt;
        }
        return Target { visibleDays.at(qsizetype(index)), true };
    }

    const auto allDay = frames.constFind(allDayFrame);
    if (allDay != frames.constEnd() && allDay->width() > kLabelColumn && contains(*allDay, point) && point.x() >= allDay->left() + kLabelColumn) {
        return Target { visibleDays.at(dayColumn(*allDay, point.x(), dayCount)), true };
    }

    const auto viewport = frames.constFind(viewportFrame);
    const auto timeline = frames.constFind(timelineFrame);
    if (viewport != frames.constEnd() && contains(*viewport, point) && timeline != frames.constEnd() && timeline->width() > kLabelColumn
        && point.x() >= timeline->left() + kLabelColumn) {
        const Instant columnDay = visibleDays.at(dayColumn(*timeline, point.x(), dayCount));
        const auto slot = int(clampedIndex((point.y() - timeline->top() - kTimelineTopInset) / kSlotHeight, kLastSlot));
        const auto day = calendar.dayOf(columnDay);
        const auto time = day ? calendar.dateAt(*day, QTime(slot / 2, slot % 2 == 1 ? 30 : 0)) : std::nullopt;
        if (!time) {
            return std::nullopt;
        }
        return Target { *time, false };
    }
    return std::nullopt;
}

} // namespace CalendarDropGeometry
