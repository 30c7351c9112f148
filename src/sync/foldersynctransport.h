#pragma once

#include "sync/cloudsynctransport.h"

// The transport of this desktop: a folder the user chooses, which a file-sync service they
// already run (Syncthing, a Nextcloud or ownCloud client, a network share) keeps in step
// across their machines. The choice is kept in "sync-folder.json" of the data directory.
class FolderSyncTransport final : public CloudSyncTransport
{
    Q_OBJECT
    Q_PROPERTY(QString root READ root NOTIFY identityChanged)

public:
    static QString settingsFileName();

    // Reads the chosen folder; an unreadable settings file counts as no choice.
    explicit FolderSyncTransport(const QString &dataDirectory, QObject *parent = nullptr);

    // The chosen folder as a cleaned absolute path; empty when none was chosen.
    [[nodiscard]] const QString &root() const { return m_root; }
    // Keeps another folder (written atomically first). Throws SystemError; on failure nothing
    // changes. Emits identityChanged when the folder really changed.
    void setRoot(const QString &path);

    // "SHA256 digest: " + the SHA-256 of the root's cleaned absolute path, not its canonical
    // path: a share that is not mounted must keep its identity.
    [[nodiscard]] static QString identityOf(const QString &root);
    [[nodiscard]] QString accountIdentity() const override;
    // Root + "/TaskSync-v1" once the root is a readable and writable directory.
    [[nodiscard]] FolderLookup syncFolder() const override;
    // A sync client uploads on its own; nothing of ours waits.
    [[nodiscard]] bool needsUpload(const QString &file) const override;

private:
    QString m_dataDirectory;
    QString m_root;
};
