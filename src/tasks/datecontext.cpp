/*
 * Builds DateContext values whose functions read the clock and calendar afresh at each call: from
 * the system, from a borrowed clock with a copied calendar, or from a borrowed store.
 */
#include "datecontext.h"

#include "data/core/clock.h"
#include "data/store/store.h"
#include "data/core/systemclock.h"

DateContext DateContext::system()
{
    return DateContext { [] { return SystemClock::instance().now(); }, &PlannerCalendar::system };
}

DateContext DateContext::make(const Clock &clock, const PlannerCalendar &calendar)
{
    return DateContext { [&clock] { return clock.now(); }, [calendar] { return calendar; } };
}

DateContext DateContext::of(const Store &store)
{
    return DateContext { [&store] { return store.now(); }, [&store] { return store.calendar(); } };
}
