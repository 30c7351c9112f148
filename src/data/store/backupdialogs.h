#pragma once

#include <QString>

#include <optional>

// The file panels and the confirmation that export and restore need. The shell implements it
// with QFileDialog and QMessageBox; tests answer in code.
class BackupDialogs
{
public:
    virtual ~BackupDialogs();

    // A save location for a JSON file, proposing `proposedName`; nothing when cancelled.
    [[nodiscard]] virtual std::optional<QString> chooseExportLocation(const QString &proposedName) = 0;
    // One JSON file to open; nothing when cancelled.
    [[nodiscard]] virtual std::optional<QString> chooseRestoreFile() = 0;
    // The restore confirmation with the buttons "恢复备份" and "取消"; true for the first.
    [[nodiscard]] virtual bool confirmRestore(const QString &message, const QString &informativeText) = 0;
};
