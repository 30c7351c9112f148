#pragma once

#include "data/core/error.h"

// Why the sync cannot reach its folder or must not use it; shown alone, without the prefix of
// other sync failures.
class CloudConnectionIssue : public Error
{
public:
    enum class Case {
        unavailableAccount,
        unavailableContainer,
        changedAccount,
        pendingMigration,
        // Our own device file holds changes of our device that this data directory never made:
        // the directory was copied to a second machine, and both would overwrite one file.
        copiedDevice,
    };

    explicit CloudConnectionIssue(Case issueCase);

    [[nodiscard]] Case issueCase() const { return m_case; }
    [[nodiscard]] static QString messageFor(Case issueCase);

private:
    Case m_case;
};
