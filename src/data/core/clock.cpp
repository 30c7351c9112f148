/*
 * Defines the virtual destructor declared by the abstract Clock interface.
 */
#include "data/core/clock.h"

Clock::~Clock() = default;
