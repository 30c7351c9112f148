#include "data/store/filestore.h"

#include "data/core/atomicfile.h"
#include "data/core/filedescriptor.h"
#include "data/core/logging.h"
#include "data/core/systemtext.h"

#include <QFile>
#include <QFileInfo>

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
