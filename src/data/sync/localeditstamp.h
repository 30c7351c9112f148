#pragma once

#include "data/sync/syncsnapshot.h"

// SyncSnapshot::recordLocalEdits for an edit whose changed tasks are known, with work in
// proportion to the change: the snapshot is stamped where it lies instead of being copied
// whole, and only the records the edit touched are checked before any is changed. Each throws
// what recordLocalEdits throws for the same edit and then changes nothing.
//
// Both rely on what recording and merging leave behind: the snapshot passes validate(), and the
// record of every task of `before` holds an updatedAt at least as late as the task's own, so
// the tasks outside the change need no look.
namespace LocalEditStamp {

// An edit that changes no task outside `changed` (ascending positions below both lists' ends)
// and the tasks appended after before's last.
void recordChangedTasks(SyncSnapshot &snapshot, const Workspace &before, const Workspace &after, const QList<qsizetype> &changed, const QUuid &device,
                        Instant now);
// One task replaced by `after`, its id kept.
void recordTaskEdit(SyncSnapshot &snapshot, const TaskItem &before, const TaskItem &after, const QUuid &device, Instant now);

} // namespace LocalEditStamp
