#pragma once

#include "data/core/instant.h"

#include <QDate>
#include <QList>
#include <QTime>
#include <QTimeZone>

#include <optional>

// The calendar every date computation of the planner uses: Gregorian, Monday first,
// at least four days in the first week, in one time zone. A value: production makes it
// afresh from the system zone for each computation, tests pass their own zone.
//
// Day arithmetic goes through calendar days (a QDate and the start of that day), never through
// multiples of 86400 s. Every conversion is total: an instant that is not finite or lies outside
// years 1 to 9999 gives nothing.
class PlannerCalendar
{
public:
    explicit PlannerCalendar(QTimeZone zone);

    // The system's current zone, read afresh on each call.
    [[nodiscard]] static PlannerCalendar system();

    [[nodiscard]] const QTimeZone &timeZone() const { return m_zone; }

    // The calendar day the instant falls on.
    [[nodiscard]] std::optional<QDate> dayOf(Instant instant) const;
    // The wall-clock time of the instant, floored to the millisecond.
    [[nodiscard]] std::optional<QTime> timeOf(Instant instant) const;

    // The first moment of the day.
    [[nodiscard]] std::optional<Instant> startOfDay(QDate day) const;
    // The first moment of the day that lies `days` calendar days after the instant's day.
    [[nodiscard]] std::optional<Instant> startOfDay(Instant instant, qint64 days = 0) const;

    // The instant showing `time` on `day`. A time skipped by a daylight-saving change gives the next
    // existing moment (the change itself), a time that occurs twice its first occurrence.
    // Qt 6.4 does neither: QDateTime is invalid in the gap and takes the later repeat.
    [[nodiscard]] std::optional<Instant> dateAt(QDate day, QTime time) const;

private:
    // Offset from UTC in milliseconds in effect at the instant.
    [[nodiscard]] qint64 offsetAt(qint64 msecsSince1970) const;

    QTimeZone m_zone;
};

// The Monday at or before the instant's day, at the start of that day.
[[nodiscard]] std::optional<Instant> startOfWeek(Instant date, const PlannerCalendar &calendar);
// The first of the instant's month, at the start of that day.
[[nodiscard]] std::optional<Instant> startOfMonth(Instant date, const PlannerCalendar &calendar);
// The 42 days, each at its start, of the six-week grid showing the instant's month, Monday first.
// Empty when the calendar cannot place the date.
[[nodiscard]] QList<Instant> monthGridDays(Instant date, const PlannerCalendar &calendar);
// A typed "H:MM" (ASCII digits, ":" or "："), set on `day`. Nothing for malformed text or for a time
// that does not exist on that day.
[[nodiscard]] std::optional<Instant> parseTimeOfDay(const QString &text, Instant day, const PlannerCalendar &calendar);
