/*
 * Answers each backup panel from the public fields the test set, and records each proposed export
 * name and the last restore confirmation asked, counting the confirmations.
 */
#include "fakebackupdialogs.h"

std::optional<QString> FakeBackupDialogs::chooseExportLocation(const QString &proposedName)
{
    proposedNames.append(proposedName);
    return exportLocation;
}

std::optional<QString> FakeBackupDialogs::chooseRestoreFile()
{
    return restoreFile;
}

bool FakeBackupDialogs::confirmRestore(const QString &message, const QString &informativeText)
{
    ++confirmations;
    confirmationMessage = message;
    confirmationText = informativeText;
    return confirm;
}
