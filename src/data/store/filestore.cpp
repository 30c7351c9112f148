#include "data/store/filestore.h"

#include "data/core/atomicfile.h"
#include "data/core/filedescriptor.h"
#include "data/core/logging.h"
#include "data/core/parallel.h"
#include "data/core/systemtext.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
FileStore::WriteHook &writeHook()
{
    static FileStore::WriteHook hook;
    return hook;
}

[[noreturn]] void fail(const QString &path, const QString &systemReason, const QString &chinese)
{
    qCWarning(lcData) << "file operation failed:" << path << systemReason;
    throw FileError(chinese);
}

[[noreturn]] void failWithErrno(const QString &path, int error)
{
    fail(path, qt_error_string(error), SystemText::fromErrno(error));
}

// Where the bytes go: a link under the name is followed, as the file the person sees is
// the one it points at (a data directory kept elsewhere through a link keeps working).
QString resolvedTarget(const QString &path)
{
    QFileInfo target(path);
    for (int depth = 0; depth < 40 && target.isSymLink(); ++depth) {
        target.setFile(target.symLinkTarget());
    }
    return target.absoluteFilePath();
}

std::unique_ptr<AtomicFile> openForWrite(const QString &path)
{
    const QFileInfo target(resolvedTarget(path));
    const FileDescriptor directory(::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() < 0) {
        failWithErrno(path, errno);
    }
    std::unique_ptr<AtomicFile> file;
    try {
        file = std::make_unique<AtomicFile>(directory.get(), target.fileName());
    } catch (const std::system_error &error) {
        failWithErrno(path, error.code().value());
    }
    return file;
}

void writeAndSync(AtomicFile &file, const QString &path, const QByteArray &bytes)
{
    if (writeHook()) {
        writeHook()(path, file.descriptor());
    }
    try {
        file.write(bytes);
        file.sync();
    } catch (const std::system_error &error) {
        failWithErrno(path, error.code().value());
    }
}

void finish(AtomicFile &file, const QString &path)
{
    try {
        file.commit();
        file.syncDirectory();
    } catch (const std::system_error &error) {
        failWithErrno(path, error.code().value());
    }
}

// A large file is read in slices of at least this size, each on a thread of its own. Reading a
// file the page cache holds is bound by touching the fresh memory it goes to, not by the disk:
// a workspace of 40 MB took 280-370 ms on one thread and 145-180 ms on four.
constexpr qsizetype kReadSliceBytes = 8 << 20;

// Reads the first `size` bytes of `descriptor` into `data` in `slices` slices at once. Returns
// `size`, or 0 when the file turned out shorter (it changed meanwhile: the caller reads it
// whole). Throws FileError.
qsizetype readSlices(const QString &path, int descriptor, char *data, qsizetype size, qsizetype slices)
{
    std::atomic<int> failure { 0 };
    std::atomic<bool> shorter { false };
    Parallel::forEach(slices, slices, [&](qsizetype slice) {
        qsizetype at = size * slice / slices;
        const qsizetype end = size * (slice + 1) / slices;
        while (at < end && failure.load() == 0) {
            const ssize_t count = ::pread(descriptor, data + at, size_t(end - at), off_t(at));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0) {
                failure = errno;
                return;
            }
            if (count == 0) {
                shorter = true;
                return;
            }
            at += qsizetype(count);
        }
    });
    if (const int error = failure.load()) {
        failWithErrno(path, error);
    }
    return shorter.load() ? 0 : size;
}

} // namespace

namespace FileStore {

void setWriteHook(WriteHook hook)
{
    writeHook() = std::move(hook);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    const std::unique_ptr<AtomicFile> file = openForWrite(path);
    writeAndSync(*file, path, bytes);
    finish(*file, path);
}

PendingWrite::PendingWrite(const QString &path, const QByteArray &bytes)
    : m_path(path)
{
    // Any failure waits for commit(): one escaping the writer thread would end the app.
    try {
        m_file = openForWrite(m_path);
    } catch (...) {
        m_failure = std::current_exception();
        return;
    }
    const auto write = [this, bytes] {
        try {
            writeAndSync(*m_file, m_path, bytes);
        } catch (...) {
            m_failure = std::current_exception();
        }
    };
    try {
        m_writer = std::thread(write);
    } catch (const std::system_error &) {
        write(); // no thread to be had: here, then
    }
}

PendingWrite::~PendingWrite()
{
    // Uncommitted, the temporary file goes with m_file.
    if (m_writer.joinable()) {
        m_writer.join();
    }
}

void PendingWrite::awaitBytes()
{
    if (m_writer.joinable()) {
        m_writer.join();
    }
}

void PendingWrite::commit()
{
    awaitBytes();
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    finish(*m_file, m_path);
}

QByteArray read(const QString &path, Room room)
{
    // Non-blocking: opening a FIFO for reading would wait for a writer forever.
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) {
        failWithErrno(path, errno);
    }
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0) {
        failWithErrno(path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) {
            failWithErrno(path, EISDIR);
        }
        fail(path, QStringLiteral("not a regular file"), QStringLiteral("不是普通文件"));
    }
    // One byte more than the size, so a file that did not grow is read without a regrowth.
    // Room asked for beyond that stays untouched, so it costs no memory until used.
    const qsizetype extra = room == Room::ForRewrite ? qsizetype(status.st_size) / 16 + 4096 : 0;
    QByteArray bytes;
    bytes.reserve(qsizetype(status.st_size) + 1 + extra);
    bytes.resize(qsizetype(status.st_size) + 1);
    qsizetype size = 0;
    if (const qsizetype slices = Parallel::threadsFor(qsizetype(status.st_size), kReadSliceBytes); slices > 1) {
        size = readSlices(path, file.get(), bytes.data(), qsizetype(status.st_size), slices);
    }
    // What a sliced read left: all of a smaller file, the bytes a file grew by meanwhile, or
    // all again when it shrank.
    while (true) {
        if (size == bytes.size()) {
            bytes.resize(2 * size);
        }
        const ssize_t count = ::pread(file.get(), bytes.data() + size, size_t(bytes.size() - size), off_t(size));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWithErrno(path, errno);
        }
        if (count == 0) {
            bytes.truncate(size);
            return bytes;
        }
        size += qsizetype(count);
    }
}

} // namespace FileStore
