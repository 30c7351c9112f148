#pragma once

#include "data/core/instant.h"
#include "data/model/timelineplacement.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

#include <optional>

class PlannerCalendar;

// Where the week and day views put things, by the same numbers the drop geometry uses to find
// the day and slot under a point: a 45 px label column, then one equal column per visible day;
// the timeline's content has a 6 px top inset, then 48 half-hour slots of 30 px (one pixel per
// minute). Columns get whole-pixel edges: column c covers the pixels x with
// c ≤ (x − 45) / ((W − 45) / n) < c + 1, so every pixel lies in the column the drop geometry
// names for it.
namespace TimelineGeometry {

constexpr int kLabelWidth = 45;
constexpr int kTopInset = 6;
constexpr int kSlotHeight = 30;
constexpr int kSlots = 48;
constexpr int kDayHeight = 1440;
constexpr int kHourHeight = 60;
constexpr int kAllDayHeight = 98;
// The hour whose label sits at the top of the viewport when the timeline comes on screen.
constexpr int kFirstShownHour = 7;

// Column `index` of `count` in a row `rowWidth` wide that starts with the label column; its
// height is `height`, its top 0.
[[nodiscard]] QRect columnRect(int index, int count, int rowWidth, int height);
// The top of an hour's label in the timeline's content (the slot 2 × hour starts there too).
[[nodiscard]] int hourTop(int hour);
// An event's frame in its day column `columnWidth` wide: lanes of max((W − 5) / lanes, 18),
// width max(lane − 3, 16), height max(duration − 2, 18), at x = lane × lane width + 2, y = minute.
[[nodiscard]] QRectF eventRect(const TimelinePlacement &placement, double columnWidth);
// A timeline card's size class: compact below 35 minutes; the compact time shows when the
// column's width per lane (not the lane width) is at least 100.
[[nodiscard]] bool isCompact(const TimelinePlacement &placement);
[[nodiscard]] bool showsCompactTime(const TimelinePlacement &placement, double columnWidth);

// Whole days and half-hour slots a timeline card moves for a drag translation, each rounded to
// the nearest integer, halves away from zero.
struct Shift
{
    int days = 0;
    int slots = 0;

    friend bool operator==(const Shift &a, const Shift &b) = default;
};
[[nodiscard]] Shift dragShift(QPointF translation, double columnWidth);

// Slot n (0 … 47) of the day starting at `day`: hour n / 2, minute (n mod 2) × 30. A time skipped
// by a daylight-saving change is the next existing one, a repeated time its first occurrence.
[[nodiscard]] std::optional<Instant> slotDate(Instant day, int slot, const PlannerCalendar &calendar);
// Where the current-time line lies in a day column: hour × 60 + minute of `now`.
[[nodiscard]] int nowLineTop(Instant now, const PlannerCalendar &calendar);

} // namespace TimelineGeometry
