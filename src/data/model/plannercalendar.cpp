#include "data/model/plannercalendar.h"

#include <algorithm>
#include <utility>

namespace {
constexpr qint64 kMsecsPerDay = 86400 * 1000;
// Julian day of 1970-01-01.
constexpr qint64 kEpochJulianDay = 2440588;

bool isSupported(QDate day)
{
    return day.isValid() && day.year() >= 1 && day.year() <= 9999;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// One or two ASCII digits; QString::toInt would also take signs, blanks and other scripts' digits.
std::optional<int> readNumber(QStringView piece)
{
    if (piece.isEmpty() || piece.size() > 2) {
        return std::nullopt;
    }
    int value = 0;
    for (QChar c : piece) {
        if (!isAsciiDigit(c)) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}
} // namespace

PlannerCalendar::PlannerCalendar(QTimeZone zone)
    : m_zone(std::move(zone))
{
}

PlannerCalendar PlannerCalendar::system()
{
    return PlannerCalendar(QTimeZone::systemTimeZone());
}

std::optional<QDate> PlannerCalendar::dayOf(Instant instant) const
{
    const auto dateTime = instant.toDateTime(m_zone);
    if (!dateTime) {
        return std::nullopt;
    }
    return dateTime->date();
}

std::optional<QTime> PlannerCalendar::timeOf(Instant instant) const
{
    const auto dateTime = instant.toDateTime(m_zone);
    if (!dateTime) {
        return std::nullopt;
    }
    return dateTime->time();
}

std::optional<Instant> PlannerCalendar::startOfDay(QDate day) const
{
    return dateAt(day, QTime(0, 0));
}

std::optional<Instant> PlannerCalendar::startOfDay(Instant instant, qint64 days) const
{
    const auto day = dayOf(instant);
    if (!day) {
        return std::nullopt;
    }
    // dayOf is bounded to years 1 to 9999, so only `days` can push the sum out of range.
    if (days < -4000000 || days > 4000000) {
        return std::nullopt;
    }
    return startOfDay(day->addDays(days));
}

std::optional<Instant> PlannerCalendar::dateAt(QDate day, QTime time) const
{
    if (!isSupported(day) || !time.isValid()) {
        return std::nullopt;
    }
    // The wall-clock time read as if it were UTC; the real instant is this minus the offset.
    const qint64 local = (day.toJulianDay() - kEpochJulianDay) * kMsecsPerDay + time.msecsSinceStartOfDay();
    // Zones change their offset at most once within a day, so the offsets a day before and after
    // are the only ones that can apply.
    const qint64 before = offsetAt(local - kMsecsPerDay);
    const qint64 after = offsetAt(local + kMsecsPerDay);

    // Under the earlier offset first: when the time occurs twice (the offset fell), that is the
    // first occurrence.
    std::optional<qint64> found;
    if (offsetAt(local - before) == before) {
        found = local - before;
    } else if (after != before && offsetAt(local - after) == after) {
        found = local - after;
    }
    if (!found && after > before) {
        // A gap: the clocks jumped over this time. The next existing moment is the change itself,
        // the first instant in (local - after, local - before] that already has the later offset.
        qint64 low = local - after;
        qint64 high = local - before;
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            if (offsetAt(middle) == after) {
                high = middle;
            } else {
                low = middle;
            }
        }
        found = high;
    }
    if (!found) {
        return std::nullopt;
    }
    return Instant::fromSecondsSince1970(double(*found) / 1000.0);
}

qint64 PlannerCalendar::offsetAt(qint64 msecsSince1970) const
{
    return qint64(m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(msecsSince1970, Qt::UTC))) * 1000;
}

std::optional<Instant> startOfWeek(Instant date, const PlannerCalendar &calendar)
{
    const auto day = calendar.dayOf(date);
    if (!day) {
        return std::nullopt;
    }
    // Counted with Sunday = 1 to Saturday = 7 (Qt counts Monday = 1), then back to Monday:
    // Monday goes back 0 days, Sunday 6, whatever the calendar's first weekday.
    const int weekday = day->dayOfWeek() % 7 + 1;
    return calendar.startOfDay(day->addDays(-((weekday + 5) % 7)));
}

std::optional<Instant> startOfMonth(Instant date, const PlannerCalendar &calendar)
{
    const auto day = calendar.dayOf(date);
    if (!day) {
        return std::nullopt;
    }
    return calendar.startOfDay(QDate(day->year(), day->month(), 1));
}

QList<Instant> monthGridDays(Instant date, const PlannerCalendar &calendar)
{
    const auto month = startOfMonth(date, calendar);
    const auto first = month ? startOfWeek(*month, calendar) : std::nullopt;
    const auto firstDay = first ? calendar.dayOf(*first) : std::nullopt;
    if (!firstDay) {
        return {};
    }
    QList<Instant> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i) {
        const auto start = calendar.startOfDay(firstDay->addDays(i));
        if (!start) {
            // Only at the end of year 9999: a grid cut short would misplace every cell.
            return {};
        }
        days.append(*start);
    }
    return days;
}

std::optional<Instant> parseTimeOfDay(const QString &text, Instant day, const PlannerCalendar &calendar)
{
    QString cleaned = text.trimmed();
    cleaned.replace(QChar(0xFF1A), QLatin1Char(':'));
    const QList<QStringView> pieces = QStringView(cleaned).split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (pieces.size() != 2) {
        return std::nullopt;
    }
    const auto hour = readNumber(pieces.at(0));
    const auto minute = readNumber(pieces.at(1));
    if (!hour || !minute || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    const auto date = calendar.dayOf(day);
    const auto result = date ? calendar.dateAt(*date, QTime(*hour, *minute)) : std::nullopt;
    if (!result) {
        return std::nullopt;
    }
    // A time skipped by a daylight-saving change lands on the change; refuse it rather than move it.
    const auto resultDay = calendar.dayOf(*result);
    const auto resultTime = calendar.timeOf(*result);
    if (resultDay != date || !resultTime || resultTime->hour() != *hour || resultTime->minute() != *minute) {
        return std::nullopt;
    }
    return result;
}
