#pragma once

#include "data/core/error.h"

#include <QHashFunctions>

// The sync engine's error. The case says what went wrong; message() is the text shown.
class SyncIssue : public Error
{
public:
    enum class Case {
        invalidData,
        incompatibleVersion,
        readOnly,
        unavailable,
        messageTooLarge,
    };

    explicit SyncIssue(Case issueCase);

    [[nodiscard]] Case issueCase() const { return m_case; }
    [[nodiscard]] static QString messageFor(Case issueCase);

    friend bool operator==(const SyncIssue &a, const SyncIssue &b) { return a.m_case == b.m_case; }

private:
    Case m_case;
};

[[nodiscard]] inline size_t qHash(const SyncIssue &issue, size_t seed = 0) noexcept
{
    return qHash(static_cast<int>(issue.issueCase()), seed);
}
