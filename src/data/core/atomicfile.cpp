#include "data/core/atomicfile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

[[noreturn]] void throwErrno(int error)
{
    throw std::system_error(error, std::generic_category());
}

// A file system that cannot sync a descriptor of this kind has nothing to flush.
bool syncUnsupported(int error)
{
    return error == EINVAL || error == ENOTSUP || error == EROFS;
}

QByteArray temporaryName()
{
    return QStringLiteral(".tamsel-write-%1.tmp").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')).toLatin1();
}

} // namespace

AtomicFile::AtomicFile(int directory, const QString &name)
    : m_name(QFile::encodeName(name))
{
    m_directory = ::fcntl(directory, F_DUPFD_CLOEXEC, 0);
    if (m_directory < 0) {
        throwErrno(errno);
    }
    struct stat existing = {};
    const bool exists = ::fstatat(m_directory, m_name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        ::close(m_directory);
        throwErrno(EISDIR);
    }
    // Anonymous first: nothing to clean up after a kill. File systems without O_TMPFILE
    // (older kernels, FUSE, network shares) answer EOPNOTSUPP, EISDIR or EINVAL; any real
    // problem of the directory shows again when the named file is tried.
    m_fd = ::openat(m_directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    for (int attempt = 0; m_fd < 0 && attempt < 16; ++attempt) {
        m_temporary = temporaryName();
        m_fd = ::openat(m_directory, m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (m_fd < 0) {
        const int error = errno;
        m_temporary.clear();
        ::close(m_directory);
        throwErrno(error);
    }
    if (exists && S_ISREG(existing.st_mode)) {
        // As the old file was; a failure only leaves the default permissions.
        (void)::fchmod(m_fd, existing.st_mode & 07777);
    }
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    if (!m_committed) {
        removeNamed();
    }
    ::close(m_directory);
}

void AtomicFile::write(const QByteArray &bytes)
{
    // A large buffer goes to the kernel through a small one. On a virtual machine the kernel's
    // first read of user memory costs several times a copy in user space: at 100,000 tasks the
    // first save after launch, or after a pause, spent 60-130 ms more in write(2) than the
    // next one, which the same save through a megabyte it had read before does not.
    constexpr qsizetype kChunk = qsizetype(1) << 20;
    if (bytes.size() <= kChunk) {
        writeAll(bytes.constData(), bytes.size());
        return;
    }
    const std::unique_ptr<char[]> chunk(new char[size_t(kChunk)]);
    for (qsizetype done = 0; done < bytes.size(); done += kChunk) {
        const qsizetype count = std::min(kChunk, bytes.size() - done);
        std::memcpy(chunk.get(), bytes.constData() + done, size_t(count));
        writeAll(chunk.get(), count);
    }
}

void AtomicFile::writeAll(const char *data, qsizetype left)
{
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwErrno(errno);
        }
        if (written == 0) {
            // A regular file never takes nothing without saying why; do not spin on it.
            throwErrno(EIO);
        }
        data += written;
        left -= written;
    }
}

void AtomicFile::sync()
{
    if (::fsync(m_fd) != 0 && !syncUnsupported(errno)) {
        throwErrno(errno);
    }
}

void AtomicFile::commit()
{
    if (m_temporary.isEmpty()) {
        linkUnnamed();
    }
    // NFS reports some write errors only at close.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const int error = errno;
        removeNamed();
        throwErrno(error);
    }
    if (::renameat(m_directory, m_temporary.constData(), m_directory, m_name.constData()) != 0) {
        const int error = errno;
        removeNamed();
        throwErrno(error);
    }
    m_temporary.clear();
    m_committed = true;
}

void AtomicFile::syncDirectory()
{
    if (::fsync(m_directory) != 0 && !syncUnsupported(errno)) {
        throwErrno(errno);
    }
}

bool AtomicFile::isLeftover(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("\\A\\.tamsel-write-[0-9a-f]{16}\\.tmp\\z"));
    return pattern.match(fileName).hasMatch();
}

void AtomicFile::linkUnnamed()
{
    // A name is needed for the rename: linkat(2) cannot replace an existing file. Through
    // /proc, as AT_EMPTY_PATH needs a capability an ordinary user lacks.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray name = temporaryName();
        int result = ::linkat(AT_FDCWD, self.constData(), m_directory, name.constData(), AT_SYMLINK_FOLLOW);
        if (result != 0 && errno == ENOENT) {
            result = ::linkat(m_fd, "", m_directory, name.constData(), AT_EMPTY_PATH);
        }
        if (result == 0) {
            m_temporary = name;
            return;
        }
        if (errno != EEXIST) {
            throwErrno(errno);
        }
    }
    throwErrno(EEXIST);
}

void AtomicFile::removeNamed()
{
    if (!m_temporary.isEmpty()) {
        ::unlinkat(m_directory, m_temporary.constData(), 0);
        m_temporary.clear();
    }
}
