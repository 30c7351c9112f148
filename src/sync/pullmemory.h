#pragma once

#include "sync/cloudpull.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <atomic>
#include <optional>

#include <sys/stat.h>

// What the last pull of a sync folder read, kept on the folder worker from one cycle to the
// next: each device file's identity as read, and the pull's result. A pull that finds every
// file as it was reads and merges nothing.
class PullMemory
{
public:
    // What changes whenever a file's content can have: a client that replaces the file makes a
    // new inode, one that writes in place moves the size or the modification time, and any
    // change of either, or a modification time set back, moves the change time, which no
    // program can set.
    struct Identity
    {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        qint64 modified = 0; // nanoseconds since 1970
        qint64 changed = 0;

        friend bool operator==(const Identity &, const Identity &) = default;
    };

    // One listed device file; no identity for a placeholder, or when the file could not be
    // looked at (then it is read).
    struct Entry
    {
        QUuid device;
        bool downloaded = false;
        std::optional<Identity> identity;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr qint64 kSettleNanoseconds = 2'000'000'000;

    [[nodiscard]] static Identity identityOf(const struct stat &info);
    // Now on the clock file times are written with.
    [[nodiscard]] static qint64 wallNanoseconds();

    // The last pull's result when it read exactly these files, in this order.
    [[nodiscard]] std::optional<CloudPull> recall(const QString &folder, const QUuid &device, const QList<Entry> &entries) const;
    // Keeps a pull of `entries`; forgets instead when any file could not be told apart from a
    // later change (see settled()).
    void keep(const QString &folder, const QUuid &device, const QList<Entry> &entries, const CloudPull &pull);
    void forget();

    // Whether a file read at `readAt` with this identity can be recognised later: file times
    // move in clock ticks of up to a few milliseconds (two seconds on some file systems), so a
    // file changed just before or while it was read could change again without its times
    // moving. Such a file is read again until it is older than the settle time.
    [[nodiscard]] bool settled(const Identity &identity, qint64 readAt) const;
    // For tests, whose files are all new.
    void setSettleNanoseconds(qint64 nanoseconds) { m_settleNanoseconds = nanoseconds; }

    // Device files read in full since this memory was made.
    [[nodiscard]] int fullReads() const { return m_fullReads.load(); }
    void countFullRead() { m_fullReads.fetch_add(1); }

private:
    struct Last
    {
        QString folder;
        QUuid device;
        QList<Entry> entries;
        CloudPull pull;
    };
    std::optional<Last> m_last;
    std::atomic<qint64> m_settleNanoseconds = kSettleNanoseconds;
    std::atomic<int> m_fullReads = 0;
};
