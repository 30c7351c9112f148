/*
 * Turns ISO 8601 text into instants and zone names into planner calendars, stopping the run with
 * qFatal on bad input, and gives QTest printable forms of instants for failure messages.
 */
#include "dates.h"

#include <QDateTime>
#include <QtTest>

namespace Dates {

Instant iso(const QString &text)
{
    const QDateTime dateTime = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text without an offset parses as local time, which would tie the instant to the machine's
    // zone, so only UTC or an explicit offset is accepted.
    if (!dateTime.isValid() || (dateTime.timeSpec() != Qt::OffsetFromUTC && dateTime.timeSpec() != Qt::UTC)) {
        qFatal("Dates::iso needs ISO 8601 text with an offset: %s", qPrintable(text));
    }
    return Instant::fromDateTime(dateTime);
}

std::optional<Instant> isoOrNone(const QString &text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return iso(text);
}

PlannerCalendar calendar(const QByteArray &zoneId)
{
    const QTimeZone zone(zoneId);
    if (!zone.isValid()) {
        qFatal("Dates::calendar: unknown zone %s (is tzdata installed?)", zoneId.constData());
    }
    return PlannerCalendar(zone);
}

} // namespace Dates

char *toString(const Instant &instant)
{
    const auto dateTime = instant.toDateTime(QTimeZone::utc());
    const QString text = dateTime ? dateTime->toString(Qt::ISODateWithMs) : QStringLiteral("out of range");
    // Seventeen significant digits are enough to print any double exactly, so two instants that
    // differ only in their last bits still print differently.
    return QTest::toString(QStringLiteral("%1 (%2 s since 2001)").arg(text).arg(instant.secondsSinceReference(), 0, 'g', 17));
}

char *toString(const std::optional<Instant> &instant)
{
    return instant ? toString(*instant) : QTest::toString(QStringLiteral("none"));
}
