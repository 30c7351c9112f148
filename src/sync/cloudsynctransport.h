#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The sync's contact with the place where devices exchange their files: which account (here:
// which folder) this is, where the sync folder is, and whether a file still waits for upload.
// Called on the main thread.
class CloudSyncTransport : public QObject
{
    Q_OBJECT

public:
    // A lookup of the sync folder that may block on the file system; it runs on the folder
    // worker and holds no reference to the transport. Throws CloudConnectionIssue.
    using FolderLookup = std::function<QString()>;

    using QObject::QObject;
    ~CloudSyncTransport() override;

    // Only stored and compared. Throws CloudConnectionIssue unavailableAccount.
    [[nodiscard]] virtual QString accountIdentity() const = 0;
    [[nodiscard]] virtual FolderLookup syncFolder() const = 0;
    // Never fails: a state that cannot be read counts as waiting.
    [[nodiscard]] virtual bool needsUpload(const QString &file) const = 0;

Q_SIGNALS:
    // The account identity may have changed; the controller restarts on it.
    void identityChanged();
};
