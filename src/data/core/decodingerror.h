#pragma once

#include "data/core/error.h"

// A JSON document whose shape is wrong: a required key missing or a value of the wrong type.
class DecodingError : public Error
{
public:
    enum class Reason { Missing, WrongType, Malformed };

    DecodingError(Reason reason, const QString &key);

    [[nodiscard]] Reason reason() const { return m_reason; }
    [[nodiscard]] const QString &key() const { return m_key; }

private:
    Reason m_reason;
    QString m_key;
};
