/*
 * Reads the wall clock, truncates it to whole microseconds and gives Instant seconds since 1970;
 * instance() returns one shared clock.
 */
#include "data/core/systemclock.h"

#include <chrono>

Instant SystemClock::now() const
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
    const double seconds = double(sinceEpoch.count() / 1000) / 1e6; // microseconds, like the sync ticks
    return Instant::fromSecondsSince1970(seconds);
}

const SystemClock &SystemClock::instance()
{
    static const SystemClock clock;
    return clock;
}
