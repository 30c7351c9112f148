#pragma once

#include <QMetaType>

#include <QDateTime>

#include <compare>
#include <optional>

class QTimeZone;

// A moment in time as seconds since 2001-01-01 00:00:00 UTC, the unit of the stored files.
// Kept as an exact double: QDateTime holds milliseconds only, so a date with microseconds
// would change on a read/write cycle and break equality and the merge.
class Instant
{
public:
    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double kReferenceSince1970 = 978307200.0;

    constexpr Instant() = default;

    [[nodiscard]] static constexpr Instant fromSecondsSinceReference(double seconds) { return Instant(seconds); }
    [[nodiscard]] static constexpr Instant fromSecondsSince1970(double seconds) { return Instant(seconds - kReferenceSince1970); }
    // Exact for whole milliseconds.
    [[nodiscard]] static Instant fromDateTime(const QDateTime &dateTime);

    [[nodiscard]] constexpr double secondsSinceReference() const { return m_seconds; }
    [[nodiscard]] constexpr double secondsSince1970() const { return m_seconds + kReferenceSince1970; }
    [[nodiscard]] bool isFinite() const;
    [[nodiscard]] constexpr Instant addingSeconds(double seconds) const { return Instant(m_seconds + seconds); }

    // The calendar form in a zone, floored to the millisecond. Total: a non-finite instant or one
    // outside years 1 to 9999 (a damaged file can hold 1e300) gives nothing instead of overflowing.
    [[nodiscard]] std::optional<QDateTime> toDateTime(const QTimeZone &zone) const;

    friend constexpr bool operator==(Instant a, Instant b) { return a.m_seconds == b.m_seconds; }
    friend constexpr std::partial_ordering operator<=>(Instant a, Instant b) { return a.m_seconds <=> b.m_seconds; }

private:
    constexpr explicit Instant(double seconds)
        : m_seconds(seconds)
    {
    }

    double m_seconds = 0;
};

Q_DECLARE_METATYPE(Instant)
