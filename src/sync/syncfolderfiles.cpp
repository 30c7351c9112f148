/*
 * Implements the sync folder's file work with raw POSIX calls. The folder is opened by descriptor
 * without following a final link, entry names are sorted into device files or sync-client
 * placeholders, and each device file is read through openat with a size bound. pull lists the
 * folder and orders devices by their upper-case text. It then either gets a remembered result back
 * from PullMemory, or reads and merges every downloaded file while noting per-file identities for
 * the next pull. publish and writeAtomically both go through replaceIn, which writes a temporary
 * AtomicFile and renames it over the name. Failed calls become SystemError carrying errno; link,
 * type and size problems become SyncIssue cases.
 */
#include "sync/syncfolderfiles.h"

#include "sync/systemerror.h"

#include "data/core/atomicfile.h"
#include "data/core/filedescriptor.h"
#include "data/core/uuidtext.h"
#include "data/sync/syncissue.h"

#include <QFile>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace SyncFolderFiles {

namespace {

// A device file name is kPrefix, then a UUID as UuidText::format spells it, then kSuffix;
// deviceOfFileName strips both ends and deviceFileName adds them back.
const QString kPrefix = QStringLiteral("velmo-sync-v1-");
const QString kSuffix = QStringLiteral(".json");

// Converts to the local 8-bit file name encoding that the POSIX calls below take.
QByteArray encodeName(const QString &name)
{
    return QFile::encodeName(name);
}

// Opens the folder itself without following a link at its last component: a "TaskSync-v1"
// that a peer or a client replaced by a link could send our writes anywhere.
int openFolder(const QString &folder)
{
    const int fd = ::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // errno is saved at once because the lstat below may overwrite it.
        const int error = errno;
        // Linux answers ENOTDIR for a link to a folder (O_DIRECTORY is checked on the link).
        struct stat info = {};
        // ELOOP is the usual answer of O_NOFOLLOW on a final link. ENOTDIR counts as a link only
        // when lstat confirms it, so a plain file at that path keeps its ENOTDIR.
        if (error == ELOOP || (error == ENOTDIR && ::lstat(encodeName(folder).constData(), &info) == 0 && S_ISLNK(info.st_mode))) {
            throw SyncIssue(SyncIssue::Case::unavailable);
        }
        throw SystemError(error);
    }
    return fd;
}

// True only for text UuidText::parse accepts that also holds no lower-case ASCII letter. A UUID
// written with lower-case hex digits parses but is rejected here, so each device has a single
// accepted spelling.
bool isCanonicalUuid(QStringView text)
{
    if (!UuidText::parse(text)) {
        return false;
    }
    for (const QChar c : text) {
        if (c >= u'a' && c <= u'z') {
            return false;
        }
    }
    return true;
}

// Gives a device only for a name that is exactly kPrefix, a canonical UUID and kSuffix; the middle
// is parsed a second time to produce the value.
std::optional<QUuid> deviceOfFileName(QStringView name)
{
    if (!name.startsWith(kPrefix) || !name.endsWith(kSuffix)) {
        return std::nullopt;
    }
    const QStringView middle = name.mid(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
    if (!isCanonicalUuid(middle)) {
        return std::nullopt;
    }
    return UuidText::parse(middle);
}

// Writes `bytes` under `name` in the open folder through a new temporary file and rename(2).
void replaceIn(int folderFd, const QString &name, const QByteArray &bytes, const CancelFlag &cancel)
{
    // The data is synced before commit renames it, so the name never points at a partly written
    // file. A cancel noticed after the sync but before commit leaves the old file under the name.
    try {
        AtomicFile file(folderFd, name);
        file.write(bytes);
        file.sync();
        throwIfCancelled(cancel);
        file.commit();
        // Makes the rename itself durable; a folder that cannot be synced still holds the file.
        try {
            file.syncDirectory();
        } catch (const std::system_error &) {
        }
    } catch (const std::system_error &error) {
        // Any std::system_error from AtomicFile is rethrown as SystemError with the same code;
        // exceptions of other types pass through unchanged.
        throw SystemError(error.code().value());
    }
}

// Reads until end of file or until limit + 1 bytes, whichever comes first. The extra byte lets the
// caller tell a file of exactly limit bytes from a larger one. sizeHint only sizes the first
// reservation and is clamped to the range 0 to limit.
QByteArray readBounded(int fd, qint64 limit, qint64 sizeHint)
{
    QByteArray bytes;
    bytes.reserve(qsizetype(std::clamp<qint64>(sizeHint, 0, limit) + 1));
    qint64 total = 0;
    while (true) {
        constexpr qint64 kChunk = 1 << 20;
        // room is at most 1 MiB and shrinks to what is left of limit + 1. For example, limit
        // 120'000'000 and total 119'500'000 give room 500'001; after that read room is 0 and the
        // loop stops.
        const qint64 room = std::min(kChunk, limit + 1 - total);
        if (room <= 0) {
            break;
        }
        // The buffer grows before each read and is cut back to total at the end, so unread room
        // never reaches the caller.
        bytes.resize(total + room);
        const ssize_t got = ::read(fd, bytes.data() + total, size_t(room));
        if (got < 0) {
            // A read interrupted by a signal is retried with the same room.
            if (errno == EINTR) {
                continue;
            }
            throw SystemError(errno);
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    bytes.resize(total);
    return bytes;
}

} // namespace

QString folderName()
{
    return QStringLiteral("TaskSync-v1");
}

// classify accepts only the spelling isCanonicalUuid checks, which must match what
// UuidText::format gives here, or a device's own file would not be recognised.
QString deviceFileName(const QUuid &device)
{
    return kPrefix + UuidText::format(device) + kSuffix;
}

// Placeholder endings are tested before the plain form. For a name that starts with a dot and ends
// in kICloud, the dot and that ending are stripped and the rest must be a device file name. A name
// with a placeholder ending but no valid device inside is rejected at once, not retried as a plain
// device file.
std::optional<ListedName> classify(const QString &name)
{
    static const QString kICloud = QStringLiteral(".icloud");
    static const QStringList kVirtualEndings = { QStringLiteral(".nextcloud"), QStringLiteral(".owncloud") };
    if (name.startsWith(u'.') && name.endsWith(kICloud)) {
        if (const auto device = deviceOfFileName(QStringView(name).mid(1, name.size() - 1 - kICloud.size()))) {
            return ListedName { *device, true };
        }
        return std::nullopt;
    }
    for (const QString &ending : kVirtualEndings) {
        if (name.endsWith(ending)) {
            if (const auto device = deviceOfFileName(QStringView(name).chopped(ending.size()))) {
                return ListedName { *device, true };
            }
            return std::nullopt;
        }
    }
    if (const auto device = deviceOfFileName(name)) {
        return ListedName { *device, false };
    }
    return std::nullopt;
}

// Only the last component is created, so a missing parent fails with ENOENT as a SystemError.
// EEXIST is accepted, and lstat then checks what already stood there: a link gives unavailable,
// and anything else that is not a folder gives ENOTDIR.
void createFolder(const QString &folder, const CancelFlag &cancel)
{
    throwIfCancelled(cancel);
    const QByteArray path = encodeName(folder);
    if (::mkdir(path.constData(), 0755) != 0 && errno != EEXIST) {
        throw SystemError(errno);
    }
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0) {
        throw SystemError(errno);
    }
    if (S_ISLNK(info.st_mode)) {
        throw SyncIssue(SyncIssue::Case::unavailable);
    }
    if (!S_ISDIR(info.st_mode)) {
        throw SystemError(ENOTDIR);
    }
}

QStringList list(const QString &folder)
{
    const int fd = openFolder(folder);
    // fdopendir takes over fd, so only the failure path closes fd itself; later, closedir releases
    // both.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        throw SystemError(error);
    }
    QStringList names;
    while (true) {
        // errno is cleared before each readdir because a null return means either the end or an
        // error, and only errno tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            const int error = errno;
            ::closedir(dir);
            if (error != 0) {
                throw SystemError(error);
            }
            break;
        }
        const QByteArray raw(entry->d_name);
        // Only . and .. are dropped; hidden names stay, as classify needs dot-prefixed
        // placeholders.
        if (raw == ".." || raw == ".") {
            continue;
        }
        names.append(QFile::decodeName(raw));
    }
    return names;
}

SyncSnapshot readSnapshot(const QString &folder, const QString &name, std::optional<PullMemory::Identity> *identity)
{
    FileDescriptor folderFd(openFolder(folder));
    // O_NONBLOCK: a FIFO under a device-file name must not hang the worker; O_NOFOLLOW: a link
    // could point at any file of this machine.
    const int fd = ::openat(folderFd.get(), encodeName(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // These errors come from a link or from a file that cannot be opened as a plain file; like
        // a non-regular file found by fstat, they count as invalid data, not as a system failure.
        if (error == ELOOP || error == ENXIO || error == ENODEV || error == EOPNOTSUPP) {
            throw SyncIssue(SyncIssue::Case::invalidData);
        }
        throw SystemError(error);
    }
    FileDescriptor file(fd);
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0) {
        throw SystemError(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw SyncIssue(SyncIssue::Case::invalidData);
    }
    // The fstat size rejects a file already known to be too big before any byte is read.
    if (info.st_size > kSizeLimit) {
        throw SyncIssue(SyncIssue::Case::messageTooLarge);
    }
    // The file may grow between fstat and read: the bound holds for what is read.
    const QByteArray bytes = readBounded(file.get(), kSizeLimit, info.st_size);
    // readBounded returns at most kSizeLimit + 1 bytes, so a size above the limit here means the
    // file grew past it after fstat.
    if (bytes.size() > kSizeLimit) {
        throw SyncIssue(SyncIssue::Case::messageTooLarge);
    }
    if (identity) {
        // What was read belongs to that identity only if the file did not change meanwhile.
        struct stat after = {};
        // The identity from the fstat taken before reading is compared with one taken after. Any
        // difference, or a failing second fstat, leaves identity empty, and pull then treats the
        // result as not memorable.
        const PullMemory::Identity before = PullMemory::identityOf(info);
        identity->reset();
        if (::fstat(file.get(), &after) == 0 && PullMemory::identityOf(after) == before) {
            *identity = before;
        }
    }
    return SyncSnapshot::fromJson(bytes);
}

CloudPull pull(const QString &folder, const QUuid &device, const CancelFlag &cancel, PullMemory *memory)
{
    CloudPull result;
    // A file and its placeholder may both be listed; the map keeps one entry per device, and
    // downloaded marks only those with a real file.
    const QStringList names = list(folder);
    // Upper-case text → device, so files are read in the same order on every machine.
    QMap<QString, QUuid> devices;
    QSet<QUuid> downloaded;
    for (const QString &name : names) {
        const auto listed = classify(name);
        if (!listed) {
            continue;
        }
        devices.insert(UuidText::format(listed->device), listed->device);
        if (!listed->placeholder) {
            downloaded.insert(listed->device);
        }
    }
    // The limit is checked after duplicates collapse, so a file and its placeholder count once; a
    // 65th device fails the whole pull.
    if (devices.size() > kDeviceLimit) {
        throw SyncIssue(SyncIssue::Case::invalidData);
    }
    QList<PullMemory::Entry> entries;
    if (memory) {
        // Entries follow map order, each holding whether the file is downloaded and the identity
        // lstat sees now. A placeholder-only device or a failing lstat leaves the identity empty.
        // recall compares these entries with the last kept pull.
        entries.reserve(devices.size());
        for (const QUuid &each : std::as_const(devices)) {
            PullMemory::Entry entry { each, downloaded.contains(each), std::nullopt };
            struct stat info = {};
            if (entry.downloaded && ::lstat(encodeName(folder + u'/' + deviceFileName(each)).constData(), &info) == 0) {
                entry.identity = PullMemory::identityOf(info);
            }
            entries.append(entry);
        }
        if (std::optional<CloudPull> recalled = memory->recall(folder, device, entries)) {
            return std::move(*recalled);
        }
    }
    // memorable starts true only when memory is given, and turns false once any read file lacks an
    // identity or settled rejects it against readAt.
    bool memorable = memory != nullptr;
    // Taken once before any file is read, so every identity is judged against the same moment.
    const qint64 readAt = PullMemory::wallNanoseconds();
    // index walks the map in the same order entries was built, so entries[index] is this device's
    // entry.
    qsizetype index = -1;
    for (const QUuid &each : std::as_const(devices)) {
        ++index;
        throwIfCancelled(cancel);
        const bool own = each == device;
        if (downloaded.contains(each)) {
            std::optional<PullMemory::Identity> identity;
            if (memory) {
                memory->countFullRead();
            }
            // An identity is asked for only with memory, so the extra fstat runs only when it is
            // used.
            SyncSnapshot snapshot = readSnapshot(folder, deviceFileName(each), memory ? &identity : nullptr);
            if (memory) {
                memorable = memorable && identity && memory->settled(*identity, readAt);
                // The entry now holds the identity of what was actually read, replacing the one
                // lstat saw.
                entries[index].identity = identity;
            }
            // Snapshots are merged in map order; this device's own file is also kept as published.
            result.snapshot = result.snapshot.merging(snapshot);
            if (own) {
                result.published = std::move(snapshot);
            }
        } else {
            // No sync client offers a download on request: the client fetches it on its own.
            result.pendingFiles = true;
            result.pendingOwnFile = result.pendingOwnFile || own;
        }
    }
    // With no device files at all, memorable stays true and the empty result is kept.
    if (memorable) {
        memory->keep(folder, device, entries, result);
    } else if (memory) {
        memory->forget();
    }
    return result;
}

void publish(const LocalSyncReplica &replica, const QString &folder, const CancelFlag &cancel)
{
    publishEncoded(replica.device, replica.snapshot.toJson(), folder, cancel);
}

void publishEncoded(const QUuid &device, const QByteArray &bytes, const QString &folder, const CancelFlag &cancel)
{
    // The size is checked before the folder is opened, so an oversized snapshot fails without
    // touching the disk.
    if (bytes.size() > kSizeLimit) {
        throw SyncIssue(SyncIssue::Case::messageTooLarge);
    }
    throwIfCancelled(cancel);
    FileDescriptor folderFd(openFolder(folder));
    replaceIn(folderFd.get(), deviceFileName(device), bytes, cancel);
}

void writeAtomically(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // Unlike openFolder, this open follows a link at the folder and maps every failure to
    // SystemError.
    const int fd = ::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw SystemError(errno);
    }
    FileDescriptor folderFd(fd);
    replaceIn(folderFd.get(), name, bytes, nullptr);
}

QByteArray readFile(const QString &path, qint64 limit)
{
    // Links are followed, but O_NONBLOCK keeps a FIFO from blocking the open. A non-regular file
    // then fails as ENXIO and a file over limit as EFBIG, so callers see only SystemError.
    const int fd = ::open(encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        throw SystemError(errno);
    }
    FileDescriptor file(fd);
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0) {
        throw SystemError(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        throw SystemError(ENXIO);
    }
    QByteArray bytes = readBounded(file.get(), limit, info.st_size);
    if (bytes.size() > limit) {
        throw SystemError(EFBIG);
    }
    return bytes;
}

} // namespace SyncFolderFiles
