#pragma once

#include "data/core/instant.h"
#include "data/model/plannercalendar.h"

#include <functional>

class Clock;
class Store;

// Where the date inputs read "now" and the planner calendar. Both are asked afresh for every
// computation, so a zone change shows at the next refresh; tests pin them.
struct DateContext
{
    std::function<Instant()> now;
    std::function<PlannerCalendar()> calendar;

    // The system clock and the system zone.
    [[nodiscard]] static DateContext system();
    // A clock and a fixed calendar; the clock must outlive the inputs using the context.
    [[nodiscard]] static DateContext make(const Clock &clock, const PlannerCalendar &calendar);
    // The store's clock and calendar; the store must outlive the inputs using the context.
    [[nodiscard]] static DateContext of(const Store &store);
};
