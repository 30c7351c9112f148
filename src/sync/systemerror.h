#pragma once

#include "data/core/error.h"

// A failed system call on a file or folder, described in Chinese: strerror() and Qt's own
// file errors are English and would show after the Chinese prefix of the sync status.
class SystemError : public Error
{
public:
    explicit SystemError(int code);

    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] static QString describe(int code);

private:
    int m_code;
};
