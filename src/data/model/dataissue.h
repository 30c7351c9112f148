#pragma once

#include "data/core/error.h"

// A broken data rule: validation, reading and store operations raise it with their message.
class DataIssue : public Error
{
public:
    using Error::Error;
};
