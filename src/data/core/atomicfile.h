#pragma once

#include <QByteArray>
#include <QString>

// A new content for one name in a directory: written aside, then given the name in one
// rename, so readers find the old file or the whole new one.
//
// Where the file system allows it the new file has no name at all until commit()
// (O_TMPFILE), so a process killed while writing leaves nothing behind. Elsewhere, and for the
// moment between the link and the rename, it is a hidden ".tamsel-write-<16 hex>.tmp" beside
// the target; isLeftover() recognises that name, and only that one.
//
// Every failure throws std::system_error carrying the errno of the call that failed; a write
// that stops short reports the errno of the call after it, never a generic error.
class AtomicFile
{
public:
    // Opens the new file beside `name` in the open directory `directory` (the descriptor is
    // duplicated, the caller keeps its own). A directory under `name` is refused (EISDIR); a
    // link under `name` is replaced by the file, never written through. An existing file's
    // permissions carry over to the new one.
    AtomicFile(int directory, const QString &name);
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;
    // Uncommitted, the new file disappears and the old one stays as it was.
    ~AtomicFile();

    // The new file's descriptor, for tests that stand it in for a full disk.
    [[nodiscard]] int descriptor() const { return m_fd; }

    // Appends every byte.
    void write(const QByteArray &bytes);
    // Flushes the written bytes to the disk; a file system that cannot sync has nothing to do.
    void sync();
    // Gives the file its name, replacing what was there.
    void commit();
    // Flushes the directory, making the rename itself durable.
    void syncDirectory();

    // Whether `fileName` is a temporary file this writer names.
    [[nodiscard]] static bool isLeftover(const QString &fileName);

private:
    void writeAll(const char *data, qsizetype size);
    void linkUnnamed();
    void removeNamed();

    int m_directory = -1;
    int m_fd = -1;
    QByteArray m_name;
    // The temporary name while the file has one; empty while unnamed.
    QByteArray m_temporary;
    bool m_committed = false;
};
