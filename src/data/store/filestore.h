#pragma once

#include "data/core/error.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

class AtomicFile;

// A file that could not be read or written; the message is the system's description in Chinese.
class FileError : public Error
{
public:
    using Error::Error;
};

// Whole-file reads and atomic writes: a write replaces the old file completely or not at all.
namespace FileStore {

// Every byte reaches the disk before the new file takes the old one's name, and the directory
// entry is flushed after the rename, so neither a full disk nor a power cut right after a
// reported success leaves an empty or an older file. Throws FileError; the old file stays.
void writeAtomically(const QString &path, const QByteArray &bytes);
// writeAtomically() in two steps: the bytes go to a temporary file and to disk on another thread
// while the caller works on; commit() then gives the file its name. Dropped uncommitted, the old
// file stays as it was.
class PendingWrite
{
public:
    PendingWrite(const QString &path, const QByteArray &bytes);
    PendingWrite(const PendingWrite &) = delete;
    PendingWrite &operator=(const PendingWrite &) = delete;
    ~PendingWrite();

    // Waits until the bytes are on disk or their write failed, without naming the file: the
    // thread that wrote them can so leave only the naming to another.
    void awaitBytes();
    // Waits for the bytes to be on disk. Throws what writing them threw: FileError as
    // writeAtomically() does.
    void commit();

private:
    QString m_path;
    std::unique_ptr<AtomicFile> m_file;
    std::exception_ptr m_failure;
    std::thread m_writer;
};

// Capacity of the text read beyond its size: for a file the caller will rewrite a little
// longer, its save can reuse the text's memory.
enum class Room { None, ForRewrite };

// A regular file only: a FIFO or device under the name is refused instead of blocking the
// caller. Throws FileError.
[[nodiscard]] QByteArray read(const QString &path, Room room = Room::None);

// Test seam: runs on every file opened for an atomic write, with the target path and the
// temporary file's descriptor, before any byte is written, on the thread that writes them.
// Tests point the descriptor at /dev/full to stand in for a full disk, or hold the thread to
// stand in for a slow one. Empty (the default) in production.
using WriteHook = std::function<void(const QString &path, int descriptor)>;
void setWriteHook(WriteHook hook);

} // namespace FileStore
