#pragma once

#include "data/core/clock.h"

// A clock the test sets and advances by hand.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(Instant now = Instant::fromSecondsSinceReference(0));

    [[nodiscard]] Instant now() const override { return m_now; }
    void set(Instant now) { m_now = now; }
    void advance(double seconds) { m_now = m_now.addingSeconds(seconds); }

private:
    Instant m_now;
};
