/*
 * Turns stat results into identities with nanosecond times and remembers the last pull. recall
 * replays that pull when the same folder, device and entry list come back, and settled judges
 * whether a file's times are old enough to trust.
 */
#include "sync/pullmemory.h"

#include <ctime>

namespace {
qint64 nanoseconds(const timespec &time)
{
    // E.g. tv_sec 2 and tv_nsec 5 give 2'000'000'005.
    return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}
} // namespace

PullMemory::Identity PullMemory::identityOf(const struct stat &info)
{
    return Identity { info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim) };
}

qint64 PullMemory::wallNanoseconds()
{
    timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

std::optional<CloudPull> PullMemory::recall(const QString &folder, const QUuid &device, const QList<Entry> &entries) const
{
    // Entries compare in order, identities included, so a moved inode, size or time, or a
    // reordered list, means no recall.
    if (!m_last || m_last->folder != folder || m_last->device != device || m_last->entries != entries) {
        return std::nullopt;
    }
    for (const Entry &entry : entries) {
        // A downloaded file without an identity could not be looked at, so its content cannot be
        // vouched for.
        if (entry.downloaded && !entry.identity) {
            return std::nullopt;
        }
    }
    CloudPull pull = m_last->pull;
    pull.unchanged = true;
    return pull;
}

void PullMemory::keep(const QString &folder, const QUuid &device, const QList<Entry> &entries, const CloudPull &pull)
{
    m_last = Last { folder, device, entries, pull };
    // The stored copy never carries the flag; only recall() sets it.
    m_last->pull.unchanged = false;
}

void PullMemory::forget()
{
    m_last.reset();
}

bool PullMemory::settled(const Identity &identity, qint64 readAt) const
{
    const qint64 settledBefore = readAt - m_settleNanoseconds.load();
    // Both times must lie strictly before readAt minus the settle time: with 2 s, a file read at
    // 10 s and modified at 8.5 s is not settled.
    return identity.modified < settledBefore && identity.changed < settledBefore;
}
