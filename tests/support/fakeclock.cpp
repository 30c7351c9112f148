/*
 * Starts at the given instant; afterwards only set() and advance() move it.
 */
#include "fakeclock.h"

FakeClock::FakeClock(Instant now)
    : m_now(now)
{
}
