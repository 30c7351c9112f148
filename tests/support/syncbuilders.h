#pragma once

#include "data/sync/syncsnapshot.h"

// Builders for sync records and snapshots in tests.
namespace SyncBuilders {

// Fixed devices: X orders before Y.
[[nodiscard]] QUuid deviceX();
[[nodiscard]] QUuid deviceY();
// Strict UUID text; aborts the test binary on a typo.
[[nodiscard]] QUuid device(const QString &text);
[[nodiscard]] SyncRevision revision(qint64 tick, const QUuid &device);

[[nodiscard]] SyncFolderRecord folderRecord(const TaskFolder &folder, const SyncRevision &presence, const SyncEdits &edits = {});
[[nodiscard]] SyncTaskRecord taskRecord(const TaskItem &task, const SyncRevision &presence, const SyncEdits &edits = {});
template<typename T>
[[nodiscard]] SyncRecord<T> tombstone(const SyncRevision &presence)
{
    return SyncRecord<T> { std::nullopt, presence, {} };
}

} // namespace SyncBuilders
