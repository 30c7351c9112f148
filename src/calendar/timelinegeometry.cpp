/*
 * Computes the pixel geometry of the week and day views from whole-number constants. It gives
 * day-column rectangles, label tops, event frames and size classes, drag shifts, slot times and
 * the current-time line's y. No function keeps state, and the time-based ones look days and times
 * up through PlannerCalendar.
 */
#include "timelinegeometry.h"

#include "data/model/plannercalendar.h"

#include <algorithm>
#include <cmath>

namespace TimelineGeometry {

QRect columnRect(int index, int count, int rowWidth, int height)
{
    if (count <= 0) {
        return {};
    }
    // With rowWidth 745 and 7 columns each column is 100 wide, so column 3 spans 345 to 445. A row
    // narrower than the label column gives zero-width columns.
    const double width = std::max(0, rowWidth - kLabelWidth) / double(count);
    const int left = kLabelWidth + int(std::ceil(index * width));
    // The last column runs to the row's edge whatever the rounding.
    const int right = index + 1 >= count ? std::max(left, rowWidth) : kLabelWidth + int(std::ceil((index + 1) * width));
    return QRect(left, 0, right - left, height);
}

int hourTop(int hour)
{
    return kTopInset + hour * kHourHeight;
}

QRectF eventRect(const TimelinePlacement &placement, double columnWidth)
{
    // A column 205 wide with 2 lanes gives lanes 100 wide and cards 97 wide, lane 1 starting at x
    // 102; a 10-minute event is raised to 18 px tall.
    const double laneWidth = std::max((columnWidth - 5) / std::max(1, placement.lanes), 18.0);
    const double width = std::max(laneWidth - 3, 16.0);
    const double height = std::max(placement.duration - 2, 18.0);
    return QRectF(placement.lane * laneWidth + 2, placement.minute, width, height);
}

bool isCompact(const TimelinePlacement &placement)
{
    return placement.duration < 35;
}

bool showsCompactTime(const TimelinePlacement &placement, double columnWidth)
{
    return columnWidth / std::max(1, placement.lanes) >= 100;
}

Shift dragShift(QPointF translation, double columnWidth)
{
    if (!(columnWidth > 0)) {
        return {};
    }
    // std::round rounds halves away from zero; a drag stays inside the window, clamp anyway.
    const double days = std::round(translation.x() / columnWidth);
    const double slots = std::round(translation.y() / kSlotHeight);
    // An infinite translation would give infinite quotients, and that case is no move.
    if (!std::isfinite(days) || !std::isfinite(slots)) {
        return {};
    }
    return { int(std::clamp(days, -100000.0, 100000.0)), int(std::clamp(slots, -100000.0, 100000.0)) };
}

std::optional<Instant> slotDate(Instant day, int slot, const PlannerCalendar &calendar)
{
    if (slot < 0 || slot >= kSlots) {
        return std::nullopt;
    }
    const auto date = calendar.dayOf(day);
    if (!date) {
        return std::nullopt;
    }
    return calendar.dateAt(*date, QTime(slot / 2, slot % 2 == 1 ? 30 : 0));
}

int nowLineTop(Instant now, const PlannerCalendar &calendar)
{
    return minutesOfDay(now, calendar);
}

} // namespace TimelineGeometry
