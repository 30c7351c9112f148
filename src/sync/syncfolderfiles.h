#pragma once

#include "sync/cancelflag.h"
#include "sync/cloudpull.h"
#include "sync/pullmemory.h"

#include "data/sync/localsyncreplica.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The file work inside a sync folder: plain blocking calls, run on the folder worker. Every
// file in the folder may come from another machine or from a sync client, so it is opened
// without following links and without blocking, read by descriptor with a size bound and
// never memory-mapped (a client truncating it would end the process with SIGBUS).
namespace SyncFolderFiles {

constexpr qint64 kSizeLimit = 120'000'000;
constexpr int kDeviceLimit = 64;

// "TaskSync-v1", the folder inside the chosen root.
[[nodiscard]] QString folderName();
// "velmo-sync-v1-" + the device in upper case + ".json".
[[nodiscard]] QString deviceFileName(const QUuid &device);

// What a listed name stands for.
struct ListedName
{
    QUuid device;
    // A placeholder of a sync client that has not downloaded the file: ".X.icloud",
    // "X.nextcloud" or "X.owncloud".
    bool placeholder = false;
};
// A device file or its placeholder; none for anything else. Only the canonical upper-case
// UUID counts: another spelling would rebuild to a name that does not exist on a
// case-sensitive disk and stay pending for ever.
[[nodiscard]] std::optional<ListedName> classify(const QString &name);

// Creates the sync folder (root + "/TaskSync-v1"), one level only: a root that is not mounted
// must not be re-created on the local disk. Throws SystemError, SyncCancelled, or SyncIssue
// unavailable when the folder is a link.
void createFolder(const QString &folder, const CancelFlag &cancel);
// The folder's entry names, hidden ones included. Throws SystemError (a listing that fails is
// never an empty folder), SyncIssue unavailable when the folder is a link.
[[nodiscard]] QStringList list(const QString &folder);
// One device file. Throws SyncIssue invalidData (a link or not a regular file),
// messageTooLarge (above kSizeLimit), SystemError or DecodingError. With `identity`: set to the
// file's identity when it did not change while it was read, else to none.
[[nodiscard]] SyncSnapshot readSnapshot(const QString &folder, const QString &name, std::optional<PullMemory::Identity> *identity = nullptr);
// Reads and merges every device file of the folder. Throws what list and readSnapshot throw,
// SyncIssue invalidData for more than kDeviceLimit devices, the merge's SyncIssue, or
// SyncCancelled before a file when cancelled. With `memory`, a folder whose device files are
// all as the last pull read them gives that pull's result again (`unchanged` set) without
// reading any.
[[nodiscard]] CloudPull pull(const QString &folder, const QUuid &device, const CancelFlag &cancel, PullMemory *memory = nullptr);
// Replaces the replica's device file: a new file (AtomicFile) written, synced and renamed
// over the name, so a link planted there is replaced, never written through. Throws SyncIssue messageTooLarge, SystemError, EncodingError or
// SyncCancelled; the old file stays whole on failure and no temporary file is left.
void publish(const LocalSyncReplica &replica, const QString &folder, const CancelFlag &cancel);
// The same with the snapshot already encoded (SyncSnapshot::toJson).
void publishEncoded(const QUuid &device, const QByteArray &bytes, const QString &folder, const CancelFlag &cancel);

// The same atomic replacement for any small file (the sync settings). Throws SystemError.
void writeAtomically(const QString &folder, const QString &name, const QByteArray &bytes);
// Whole small file, following links (the data directory is ours). Throws SystemError.
[[nodiscard]] QByteArray readFile(const QString &path, qint64 limit);

} // namespace SyncFolderFiles
