/*
 * Builds planner calendars from a given zone or the system's current one.
 */
#include "plannercalendar.h"

#include <utility>

PlannerCalendar::PlannerCalendar(QTimeZone zone)
    : m_zone(std::move(zone))
{
}

PlannerCalendar PlannerCalendar::system()
{
    return PlannerCalendar(QTimeZone::systemTimeZone());
}
