/*
 * Backup panels answered by public fields: exportLocation and restoreFile are what the two
 * choosers return, nullopt unless set, and confirm answers a restore; the other fields record what
 * was asked.
 */
#pragma once

#include "data/store/backupdialogs.h"

#include <QStringList>

// Answers the backup panels in code and remembers what was asked.
class FakeBackupDialogs final : public BackupDialogs
{
public:
    std::optional<QString> exportLocation;
    std::optional<QString> restoreFile;
    bool confirm = true;

    QStringList proposedNames;
    QString confirmationMessage;
    QString confirmationText;
    int confirmations = 0;

    std::optional<QString> chooseExportLocation(const QString &proposedName) override;
    std::optional<QString> chooseRestoreFile() override;
    bool confirmRestore(const QString &message, const QString &informativeText) override;
};
