#pragma once

#include "data/core/instant.h"

// Where "now" comes from. Store, sync and voice code take one so tests can pin time.
class Clock
{
public:
    virtual ~Clock();
    [[nodiscard]] virtual Instant now() const = 0;
};
