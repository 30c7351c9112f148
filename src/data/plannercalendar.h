#pragma once

#include <QTimeZone>

// The calendar every date computation of the planner uses: Gregorian, Monday first,
// at least four days in the first week, in one time zone. A value: production makes it
// afresh from the system zone for each computation, tests pass their own zone.
class PlannerCalendar
{
public:
    explicit PlannerCalendar(QTimeZone zone);

    // The system's current zone, read afresh on each call.
    [[nodiscard]] static PlannerCalendar system();

    [[nodiscard]] const QTimeZone &timeZone() const { return m_zone; }

private:
    QTimeZone m_zone;
};
