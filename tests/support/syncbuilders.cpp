/*
 * Builds fixed device ids, revisions, and folder and task records for sync tests by
 * aggregate-initialising the snapshot types. device() parses its text through the app's strict
 * UUID reader, and deviceX() and deviceY() pass it fixed literals.
 */
#include "syncbuilders.h"

#include "data/core/uuidtext.h"

#include <cstdlib>

namespace SyncBuilders {

QUuid deviceX()
{
    return device(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
}

QUuid deviceY()
{
    return device(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
}

QUuid device(const QString &text)
{
    const auto uuid = UuidText::parse(text);
    // A text the parser rejects aborts the test binary at once instead of returning any value.
    if (!uuid) {
        std::abort();
    }
    return *uuid;
}

SyncRevision revision(qint64 tick, const QUuid &device)
{
    return SyncRevision { tick, device };
}

SyncFolderRecord folderRecord(const TaskFolder &folder, const SyncRevision &presence, const SyncEdits &edits)
{
    return SyncFolderRecord { folder, presence, edits };
}

SyncTaskRecord taskRecord(const TaskItem &task, const SyncRevision &presence, const SyncEdits &edits)
{
    return SyncTaskRecord { task, presence, edits };
}

} // namespace SyncBuilders
