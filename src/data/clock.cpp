/*
 * Gives the destructor its one out-of-line definition.
 */
#include "clock.h"

Clock::~Clock() = default;
