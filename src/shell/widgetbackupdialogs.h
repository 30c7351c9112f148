#pragma once

#include "data/store/backupdialogs.h"

class QWidget;

// The backup panels and the restore confirmation as Qt dialogs, each modal over the active
// window: the store needs the answer before it goes on.
class WidgetBackupDialogs final : public BackupDialogs
{
public:
    [[nodiscard]] std::optional<QString> chooseExportLocation(const QString &proposedName) override;
    [[nodiscard]] std::optional<QString> chooseRestoreFile() override;
    [[nodiscard]] bool confirmRestore(const QString &message, const QString &informativeText) override;

    // Where both panels open: the user's documents folder, or the home folder without one.
    [[nodiscard]] static QString startDirectory();

private:
    [[nodiscard]] static QWidget *dialogParent();
};
