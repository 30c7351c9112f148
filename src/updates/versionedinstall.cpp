/*
 * Manages an install laid out as one directory per build under a root, with the link named by
 * kCurrentLink choosing which version runs. An update runs unpack, which checks an archive,
 * extracts it into a hidden temporary directory and renames that to tamsel-<build>. Then
 * switchCurrent replaces the link in one rename, and removeOtherVersions deletes other versions.
 * removeLeftovers clears what an interrupted run left, and discard drops an unpacked version that
 * will not be used. unpack, switchCurrent and removeLeftovers hold an exclusive flock on the root
 * through TreeLock.
 */
#include "versionedinstall.h"

#include "updateengine.h"
#include "updatefailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcUpdates)

namespace {

// removeLeftovers recognises names built from these prefixes with its own pattern, so a change
// here must be made there as well.
const QString kVersionPrefix = QStringLiteral("tamsel-");
const QString kIncomingPrefix = QStringLiteral(".incoming-");
const QString kFreshLinkPrefix = QStringLiteral(".current-");

[[noreturn]] void refuse(const QString &why)
{
    throw UpdateFailure(UpdateErrorCode::InstallationFailed, why);
}

// Held while a process writes into the tree, so that another one's clean-up at start keeps
// off its half-made entries (two data directories can run two copies of one install). An
// flock(2) on the root itself: nothing to leave behind, and a killed holder lets go at once.
class TreeLock
{
public:
    // With wait set, the constructor blocks until the lock is free; without it, a busy lock fails
    // at once. A failed open or flock leaves isHeld false, and EINTR is retried.
    TreeLock(const QString &root, bool wait)
        : m_fd(::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0) {
            return;
        }
        int result = 0;
        while ((result = ::flock(m_fd, LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 && errno == EINTR) { }
        m_held = result == 0;
    }
    // Closing the descriptor releases the lock, which is why copying is deleted.
    ~TreeLock()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    TreeLock(const TreeLock &) = delete;
    TreeLock &operator=(const TreeLock &) = delete;

    [[nodiscard]] bool isHeld() const { return m_held; }

private:
    int m_fd;
    bool m_held = false;
};

// These deleters free each libarchive handle on every path out, including the throws of refuse.
struct ReaderDeleter
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriterDeleter
{
    void operator()(archive *a) const { archive_write_free(a); }
};

// The path's components with "." and empty ones dropped; none when it is absolute or climbs
// with "..".
std::optional<QStringList> relativeComponents(const QString &path)
{
    // "./a//b/./c" gives a, b, c and "./" gives an empty list. "/a" and "a/../b" both give none,
    // even though the second would stay inside.
    if (path.isEmpty() || path.startsWith(QLatin1Char('/'))) {
        return std::nullopt;
    }
    QStringList parts;
    const QStringList raw = path.split(QLatin1Char('/'));
    for (const QString &part : raw) {
        if (part.isEmpty() || part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            return std::nullopt;
        }
        parts.append(part);
    }
    return parts;
}

// Whether a link at `entry` (components inside the tree) pointing at `target` stays inside,
// resolved by its text alone.
bool linkStaysInside(const QStringList &entry, const QString &target)
{
    if (target.isEmpty() || target.startsWith(QLatin1Char('/'))) {
        return false;
    }
    // Resolution starts in the entry's own directory. For entry bin/tamsel, the target ../lib/x
    // climbs to the root, then goes into lib/x, and stays inside; ../../x runs out of components
    // at its second step and is refused. Links named inside the target are not followed here;
    // checkLinks covers those after unpacking.
    QStringList at = entry.mid(0, entry.size() - 1);
    const QStringList raw = target.split(QLatin1Char('/'));
    for (const QString &part : raw) {
        if (part.isEmpty() || part == QLatin1String(".")) {
            continue;
        }
        if (part == QLatin1String("..")) {
            if (at.isEmpty()) {
                return false;
            }
            at.removeLast();
        } else {
            at.append(part);
        }
    }
    return true;
}

bool isInside(const QString &path, const QString &root)
{
    // The added slash keeps /a/bc from counting as inside /a/b.
    return path == root || path.startsWith(root + QLatin1Char('/'));
}

// After unpacking, every symbolic link must lead to something that exists inside the tree,
// resolved by the file system; this catches links that climb through other links.
void checkLinks(const QString &tree)
{
    // Compared against the canonical root, because canonicalFilePath of each link resolves every
    // link along its way.
    const QString root = QFileInfo(tree).canonicalFilePath();
    QDirIterator it(tree, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (!info.isSymLink()) {
            continue;
        }
        const QString target = info.canonicalFilePath();
        // A link whose target is missing has an empty canonical path and is refused as well.
        if (target.isEmpty() || !isInside(target, root)) {
            refuse(QStringLiteral("link leaves the tree: ") + info.filePath());
        }
    }
}

using Reader = std::unique_ptr<archive, ReaderDeleter>;

Reader openArchive(const QString &archivePath)
{
    Reader reader(archive_read_new());
    if (!reader) {
        refuse(QStringLiteral("libarchive unavailable"));
    }
    // Only the tar formats are enabled, with gzip, xz and zstd as compressions.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_filter_xz(reader.get());
    archive_read_support_filter_zstd(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    const QByteArray file = QFile::encodeName(archivePath);
    if (archive_read_open_filename(reader.get(), file.constData(), 64 * 1024) != ARCHIVE_OK) {
        refuse(QStringLiteral("cannot open archive: ") + QString::fromUtf8(archive_error_string(reader.get())));
    }
    return reader;
}

[[noreturn]] void refuseAsTooLarge(qint64 limit)
{
    refuse(QStringLiteral("the archive unpacks to more than %1 bytes").arg(limit));
}

// What unpacking will take, from the entries' headers; refused as soon as their sizes pass
// `limit`, so a bomb is not even decompressed to its end.
struct Contents
{
    qint64 bytes = 0;
    // Counts every header, directories and the top entry included, for the free-space and inode
    // checks.
    qint64 entries = 0;
};

Contents survey(const QString &archivePath, qint64 limit)
{
    const Reader reader = openArchive(archivePath);
    Contents contents;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        ++contents.entries;
        const la_int64_t size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        // Written as limit - bytes so the sum can never overflow: with a limit of 100 and 60 bytes
        // so far, an entry of 50 exceeds 40 and is refused. A header without a size counts as 0.
        if (size < 0 || size > limit - contents.bytes) {
            refuseAsTooLarge(limit);
        }
        contents.bytes += size;
        if (archive_read_data_skip(reader.get()) != ARCHIVE_OK) {
            refuse(QStringLiteral("damaged archive: ") + QString::fromUtf8(archive_error_string(reader.get())));
        }
    }
    if (status != ARCHIVE_EOF) {
        refuse(QStringLiteral("damaged archive: ") + QString::fromUtf8(archive_error_string(reader.get())));
    }
    return contents;
}

// The bytes plus two blocks an entry, for its last partial block, its inode and its directory
// entry: enough that unpacking does not run the disk full half-way.
void checkFreeSpace(const QString &directory, const Contents &contents)
{
    struct statvfs info = {};
    if (::statvfs(QFile::encodeName(directory).constData(), &info) != 0) {
        refuse(QStringLiteral("cannot read the free space of ") + directory + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    const qint64 block = qint64(info.f_frsize ? info.f_frsize : info.f_bsize);
    // 1,000,000 bytes in 10 entries with 4096-byte blocks need 1,000,000 + 4096 * 2 * 11 =
    // 1,090,112 bytes, which rounds up to 267 blocks to compare with f_bavail.
    const qint64 needed = contents.bytes + block * 2 * (contents.entries + 1);
    if (quint64(info.f_bavail) < quint64((needed + block - 1) / block)) {
        refuse(QStringLiteral("not enough free space in %1: %2 bytes needed").arg(directory).arg(needed));
    }
    // A file system that reports zero inodes in total is taken as not counting them, and the inode
    // check is skipped.
    if (info.f_files != 0 && info.f_favail < quint64(contents.entries + 1)) {
        refuse(QStringLiteral("not enough free inodes in ") + directory);
    }
}

void extract(const QString &archivePath, const QString &destination, qint64 limit)
{
    // The archive is read twice: survey totals the headers so that space is checked before
    // anything is written, and the second pass writes.
    const Contents contents = survey(archivePath, limit);
    checkFreeSpace(destination, contents);

    const Reader reader = openArchive(archivePath);
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    if (!writer) {
        refuse(QStringLiteral("libarchive unavailable"));
    }
    // No owner and no set-id bits; times kept. The secure flags are a second line behind the
    // checks below. Entry names are refused when absolute and then rewritten to absolute paths
    // below `destination` (so the process's working directory never changes), which is why
    // ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS cannot be set here.
    archive_write_disk_set_options(writer.get(),
                                   ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);


    // Counted again while writing: what the headers promised is not trusted to hold.
    qint64 written = 0;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    // Each entry is checked before it is written: it must have a name, an in-tree relative path
    // and no hard link, and be a file, a directory or a link whose text stays inside.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char *rawPath = archive_entry_pathname(entry);
        if (!rawPath) {
            refuse(QStringLiteral("entry without a name"));
        }
        const QString path = QString::fromUtf8(rawPath);
        const std::optional<QStringList> parts = relativeComponents(path);
        if (!parts) {
            refuse(QStringLiteral("entry outside the tree: ") + path);
        }
        if (parts->isEmpty()) {
            // The archive's own top directory ("./").
            continue;
        }
        if (archive_entry_hardlink(entry)) {
            refuse(QStringLiteral("hard link: ") + path);
        }
        const mode_t type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char *target = archive_entry_symlink(entry);
            if (!target || !linkStaysInside(*parts, QString::fromUtf8(target))) {
                refuse(QStringLiteral("link leaves the tree: ") + path);
            }
        } else if (type != AE_IFREG && type != AE_IFDIR) {
            refuse(QStringLiteral("special file: ") + path);
        }
        const QByteArray target = QFile::encodeName(destination + QLatin1Char('/') + parts->join(QLatin1Char('/')));
        archive_entry_set_pathname(entry, target.constData());
        // Because NO_OVERWRITE is set, a second entry with the same name fails here.
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            refuse(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + QString::fromUtf8(archive_error_string(writer.get())));
        }
        // Data is copied only for regular files with a declared size above zero; other entries end
        // after their header.
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int read = ARCHIVE_OK;
            while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                // Uses the same overflow-free form as survey, counted across all entries.
                if (qint64(size) > limit - written) {
                    refuseAsTooLarge(limit);
                }
                written += qint64(size);
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                    refuse(QStringLiteral("cannot write ") + path + QStringLiteral(": ") + QString::fromUtf8(archive_error_string(writer.get())));
                }
            }
            // ARCHIVE_EOF marks the end of this entry's data; any other status is a read error.
            if (read != ARCHIVE_EOF) {
                refuse(QStringLiteral("damaged archive: ") + QString::fromUtf8(archive_error_string(reader.get())));
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            refuse(QStringLiteral("cannot finish ") + path + QStringLiteral(": ") + QString::fromUtf8(archive_error_string(writer.get())));
        }
    }
    if (status != ARCHIVE_EOF) {
        refuse(QStringLiteral("damaged archive: ") + QString::fromUtf8(archive_error_string(reader.get())));
    }
    // Closing lets the writer finish the work it held back, so a failure at this point also fails
    // the unpack.
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        refuse(QStringLiteral("cannot finish unpacking: ") + QString::fromUtf8(archive_error_string(writer.get())));
    }
}

} // namespace

VersionedInstall::VersionedInstall(QString root)
    : m_root(std::move(root))
{
}

std::optional<VersionedInstall> VersionedInstall::locate(const QString &executablePath)
{
    // <root>/<version>/bin/tamsel, with <root>/current naming <version>.
    const QFileInfo program(QFileInfo(executablePath).canonicalFilePath());
    // /opt/t/tamsel-12/bin/tamsel gives root /opt/t and version tamsel-12. Resolving the path
    // first makes a launch through current/bin/tamsel land on the real version directory.
    const QDir bin = program.dir();
    QDir version = bin;
    if (bin.dirName() != QLatin1String("bin") || !version.cdUp()) {
        return std::nullopt;
    }
    QDir root = version;
    if (!root.cdUp()) {
        return std::nullopt;
    }
    VersionedInstall install(root.absolutePath());
    // None when the link names another version or the root cannot be written, since an update
    // could then not replace the link.
    if (install.currentVersion() != version.dirName() || !QFileInfo(root.absolutePath()).isWritable()) {
        return std::nullopt;
    }
    // access(2) also asks the kernel, with the real user's rights, beside the QFileInfo check.
    if (::access(QFile::encodeName(root.absolutePath()).constData(), W_OK) != 0) {
        return std::nullopt;
    }
    return install;
}

QString VersionedInstall::currentVersion() const
{
    const QFileInfo link(m_root + QLatin1Char('/') + QLatin1String(kCurrentLink));
    if (!link.isSymLink()) {
        return QString();
    }
    const QString target = link.symLinkTarget();
    const QFileInfo resolved(target);
    // Only a link to a direct child of the root counts: a relative target such as tamsel-12
    // resolves to root/tamsel-12 and gives tamsel-12, while a link pointing deeper or elsewhere
    // gives empty.
    if (resolved.absolutePath() != QFileInfo(m_root).absoluteFilePath()) {
        return QString();
    }
    return resolved.fileName();
}

QString VersionedInstall::launcherPath() const
{
    // Goes through the link, so a relaunch after switchCurrent starts the new version.
    return m_root + QLatin1Char('/') + QLatin1String(kCurrentLink) + QLatin1Char('/') + QLatin1String(kExecutable);
}

QString VersionedInstall::versionDirectoryName(qint64 buildNumber)
{
    // Build 12 gives tamsel-12, the name that switchCurrent links to and that removeOtherVersions
    // matches.
    return kVersionPrefix + QString::number(buildNumber);
}

QString VersionedInstall::unpack(const QString &archivePath, qint64 buildNumber) const
{
    const QString name = versionDirectoryName(buildNumber);
    // Refused before anything is touched, since the replacement step below would otherwise delete
    // the version that runs.
    if (name == currentVersion()) {
        refuse(QStringLiteral("version already current: ") + name);
    }
    // Declared before the temporary directory, so on a throw the half-unpacked tree is removed
    // while the lock is still held.
    const TreeLock lock(m_root, true);
    // Unpacked beside the versions, so the final rename stays on one file system.
    QTemporaryDir incoming(m_root + QLatin1Char('/') + kIncomingPrefix + QStringLiteral("XXXXXX"));
    if (!incoming.isValid()) {
        refuse(QStringLiteral("cannot create a directory in ") + m_root + QStringLiteral(": ") + incoming.errorString());
    }
    // Canonical, so no link above the tree trips the check for extraction through links.
    const QString canonical = QFileInfo(incoming.path()).canonicalFilePath();
    extract(archivePath, canonical, sizeLimit(archivePath));
    checkLinks(canonical);
    const QFileInfo program(incoming.path() + QLatin1Char('/') + QLatin1String(kExecutable));
    // The program must be a real executable file, not a link, at the expected place.
    if (!program.isFile() || program.isSymLink() || !program.isExecutable()) {
        refuse(QStringLiteral("the archive holds no program at ") + QLatin1String(kExecutable));
    }
    // The directory is 0700 as made; the tree must be readable like any installed program.
    QFile::setPermissions(incoming.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);

    const QString destination = m_root + QLatin1Char('/') + name;
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        // Left by an earlier attempt that never became current.
        if (!QDir(destination).removeRecursively() && !QFile::remove(destination)) {
            refuse(QStringLiteral("cannot replace ") + destination);
        }
    }
    // rename(2) moves the whole tree in one step on the root's file system, so a version directory
    // is either absent or complete.
    if (::rename(QFile::encodeName(incoming.path()).constData(), QFile::encodeName(destination).constData()) != 0) {
        refuse(QStringLiteral("cannot rename into place: ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    // The temporary path no longer exists after the rename; turning off auto-removal keeps the
    // destructor from acting on it.
    incoming.setAutoRemove(false);
    return name;
}

void VersionedInstall::switchCurrent(const QString &versionName) const
{
    const TreeLock lock(m_root, true);
    const QString link = m_root + QLatin1Char('/') + QLatin1String(kCurrentLink);
    // The new link first gets a name of its own, so tamsel-12 gives .current-tamsel-12, which
    // removeLeftovers recognises if the process stops before the rename.
    const QString fresh = m_root + QLatin1Char('/') + kFreshLinkPrefix + versionName;
    ::unlink(QFile::encodeName(fresh).constData());
    // A stale link of that name is unlinked first, since symlink(2) fails when the name exists.
    // The relative target keeps the link right when the root is reached by another path.
    if (::symlink(QFile::encodeName(versionName).constData(), QFile::encodeName(fresh).constData()) != 0) {
        refuse(QStringLiteral("cannot create the link: ") + QString::fromLocal8Bit(std::strerror(errno)));
    }
    // rename(2) replaces the old link in one step: "current" always names a whole version.
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(link).constData()) != 0) {
        // errno is saved before unlink can change it.
        const int error = errno;
        ::unlink(QFile::encodeName(fresh).constData());
        refuse(QStringLiteral("cannot switch the link: ") + QString::fromLocal8Bit(std::strerror(error)));
    }
}

void VersionedInstall::removeOtherVersions(const QString &keep) const
{
    // The version the link names is kept, and so is keep; a failed removal is only logged.
    const QString current = currentVersion();
    // Only real directories named tamsel-* are candidates; links and hidden entries are left
    // alone.
    const QStringList names = QDir(m_root).entryList({ kVersionPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (name != current && name != keep) {
            if (!QDir(m_root + QLatin1Char('/') + name).removeRecursively()) {
                qCWarning(lcUpdates) << "could not remove old version" << name;
            }
        }
    }
}

QStringList VersionedInstall::removeLeftovers(const QString &runningProgram) const
{
    const TreeLock lock(m_root, false);
    // The lock is not awaited: when another process holds it, that process is writing into the
    // tree, and nothing is removed, so the list is empty.
    if (!lock.isHeld()) {
        return {};
    }
    // Matches whole names only: a hidden temporary directory with six letters or digits, or a
    // fresh link name with a build number.
    static const QRegularExpression leftover(QStringLiteral("\\A(?:\\.incoming-[A-Za-z0-9]{6}|\\.current-tamsel-[0-9]+)\\z"));
    const QString running = QFileInfo(runningProgram).canonicalFilePath();
    const QString current = currentVersion();
    QStringList removed;
    const QStringList names = QDir(m_root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = m_root + QLatin1Char('/') + name;
        if (!leftover.match(name).hasMatch() || name == current) {
            continue;
        }
        const QFileInfo info(path);
        // Links and files are unlinked, never followed, which removes a fresh link left before its
        // rename.
        if (info.isSymLink() || !info.isDir()) {
            if (::unlink(QFile::encodeName(path).constData()) == 0) {
                removed.append(name);
            }
            continue;
        }
        // A leftover directory that holds the running program is kept, so it is not deleted from
        // under that program.
        if (!running.isEmpty() && isInside(running, info.canonicalFilePath())) {
            continue;
        }
        if (QDir(path).removeRecursively()) {
            removed.append(name);
        } else {
            qCWarning(lcUpdates) << "could not remove what an interrupted install left:" << name;
        }
    }
    return removed;
}

qint64 VersionedInstall::sizeLimit(const QString &archivePath) const
{
    // A missing file has size 0, so the limit becomes 0 and any entry with data is refused.
    const qint64 archiveSize = std::max<qint64>(QFileInfo(archivePath).size(), 0);
    // The ratio is at least 1, which keeps the division below from dividing by zero.
    const qint64 ratio = std::max<qint64>(m_limits.maximumRatio, 1);
    // Dividing instead of multiplying avoids overflow: with maximumBytes 1000 and ratio 10, a
    // 50-byte archive may unpack to 500 bytes, and one of 100 bytes or more to 1000.
    if (archiveSize >= m_limits.maximumBytes / ratio) {
        return m_limits.maximumBytes;
    }
    return archiveSize * ratio;
}

void VersionedInstall::discard(const QString &versionName) const
{
    // An empty name or the version the link names is left alone, and a failed removal is ignored.
    if (!versionName.isEmpty() && versionName != currentVersion()) {
        QDir(m_root + QLatin1Char('/') + versionName).removeRecursively();
    }
}
