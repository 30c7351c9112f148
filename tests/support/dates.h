#pragma once

#include "data/model/plannercalendar.h"

#include <QString>

#include <optional>

// Pinned instants and calendars for date tests; no test reads the current date or zone.
namespace Dates {

// An instant from ISO 8601 text with an explicit offset, "2025-03-30T03:00:00+02:00", so rows in a
// daylight-saving zone say which of two equal wall-clock times they mean. Aborts on malformed text.
[[nodiscard]] Instant iso(const QString &text);
// As iso(), with empty text meaning none: table rows write an expected "nothing" as "".
[[nodiscard]] std::optional<Instant> isoOrNone(const QString &text);
// A planner calendar in the named IANA zone ("Asia/Shanghai", "Europe/Berlin"). Aborts on an unknown zone.
[[nodiscard]] PlannerCalendar calendar(const QByteArray &zoneId);

} // namespace Dates

// Failure output of QCOMPARE on instants, found by argument-dependent lookup.
char *toString(const Instant &instant);
char *toString(const std::optional<Instant> &instant);
