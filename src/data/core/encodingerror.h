#pragma once

#include "data/core/error.h"

// A value that JSON cannot hold faithfully (NaN or an infinity would be written as null).
class EncodingError : public Error
{
public:
    explicit EncodingError(const QString &key);
};
