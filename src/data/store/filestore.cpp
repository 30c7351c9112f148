#include "data/store/filestore.h"

#include "data/core/filedescriptor.h"
#include "data/core/logging.h"
#include "data/core/systemtext.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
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

[[noreturn]] void failWithQtText(const QString &path, const QString &qtText)
{
    fail(path, qtText, SystemText::fileError(qtText));
}

// A file system that cannot sync a descriptor of this kind has nothing to flush.
bool syncUnsupported(int error)
{
    return error == EINVAL || error == ENOTSUP || error == EROFS;
}

// The rename is only durable once the directory itself is on disk.
void syncDirectory(const QString &filePath)
{
    const QString directoryPath = QFileInfo(filePath).absolutePath();
    const QByteArray directory = QFile::encodeName(directoryPath);
    const int fd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return; // nothing to sync through; the file itself is complete
    }
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (result != 0 && !syncUnsupported(error)) {
        failWithErrno(directoryPath, error);
    }
}

void openForWrite(QSaveFile &file, const QString &path)
{
    // Unbuffered: Qt 6.4's commit() reports success although the flush of buffered bytes inside
    // it failed (a full disk then left an empty file under the old name). Without a buffer every
    // write reports its own failure here.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        failWithQtText(path, file.errorString());
    }
    if (writeHook()) {
        writeHook()(path, file.handle());
    }
}

void writeAndSync(QSaveFile &file, const QString &path, const QByteArray &bytes)
{
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        failWithQtText(path, reason);
    }
    // commit() syncs too, but ignores a failed sync; a write-back error shows only here.
    if (::fsync(file.handle()) != 0) {
        const int error = errno;
        if (!syncUnsupported(error)) {
            file.cancelWriting();
            failWithErrno(path, error);
        }
    }
}

void finish(QSaveFile &file, const QString &path)
{
    if (!file.commit()) {
        failWithQtText(path, file.errorString());
    }
    syncDirectory(path);
}

} // namespace

namespace FileStore {

void setWriteHook(WriteHook hook)
{
    writeHook() = std::move(hook);
}

void writeAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    openForWrite(file, path);
    writeAndSync(file, path, bytes);
    finish(file, path);
}

PendingWrite::PendingWrite(const QString &path, const QByteArray &bytes)
    : m_path(path)
    , m_file(path)
{
    // Any failure waits for commit(): one escaping the writer thread would end the app.
    try {
        openForWrite(m_file, m_path);
    } catch (...) {
        m_failure = std::current_exception();
        return;
    }
    const auto write = [this, bytes] {
        try {
            writeAndSync(m_file, m_path, bytes);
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

void PendingWrite::commit()
{
    if (m_writer.joinable()) {
        m_writer.join();
    }
    if (m_failure) {
        std::rethrow_exception(m_failure);
    }
    finish(m_file, m_path);
}

QByteArray read(const QString &path)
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
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype size = 0;
    while (true) {
        if (size == bytes.size()) {
            bytes.resize(2 * size);
        }
        const ssize_t count = ::read(file.get(), bytes.data() + size, size_t(bytes.size() - size));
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
