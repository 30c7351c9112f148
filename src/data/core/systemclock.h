#pragma once

#include "data/core/clock.h"

// The wall clock with sub-millisecond resolution (std::chrono::system_clock).
class SystemClock final : public Clock
{
public:
    [[nodiscard]] Instant now() const override;
    [[nodiscard]] static const SystemClock &instance();
};
