// Deleting tasks from the trash for good. Bypasses the edit step: it cannot be undone, so it
// writes the file before memory changes and then drops the undo history.
#include "data/store/store.h"

#include "data/core/error.h"
#include "data/core/logging.h"
#include "data/core/text.h"
#include "data/sync/syncsnapshot.h"

#include <QUuid>

namespace {
const QString kDeleteFailedPrefix = QStringLiteral("彻底删除失败，任务已保留：");

QString describe(const std::exception &error)
{
    if (const auto *ours = dynamic_cast<const Error *>(&error)) {
        return ours->message();
    }
    return QString::fromUtf8(error.what());
}
} // namespace

void Store::requestPermanentDeletion(const std::optional<QString> &id)
{
    setTrashDeletionRequest(std::nullopt);
    QSet<QString> targets;
    std::optional<QString> title;
    if (id) {
        const TaskItem *asked = nullptr;
        for (const TaskItem &task : m_data.tasks) {
            if (task.isTrashed() && Text::equivalent(task.id, *id)) {
                asked = &task;
                break;
            }
        }
        if (!asked) {
            return;
        }
        for (const TaskItem &task : m_data.tasks) {
            // Sub-tasks outside the trash are not deleted; they outlive the parent.
            if (task.isTrashed() && (Text::equivalent(task.id, *id) || (task.parentID && Text::equivalent(*task.parentID, *id)))) {
                targets.insert(task.id);
            }
        }
        title = asked->title.isEmpty() ? QStringLiteral("无标题任务") : asked->title;
    } else {
        for (const TaskItem &task : m_data.tasks) {
            if (task.isTrashed()) {
                targets.insert(task.id);
            }
        }
        if (targets.isEmpty()) {
            return;
        }
    }
    setTrashDeletionRequest(TrashDeletionRequest { QUuid::createUuid(), targets, title });
}

void Store::confirmPermanentDeletion(const QSet<QString> &ids)
{
    if (m_readOnly) {
        setError(QStringLiteral("数据读取失败时不能删除。请先在设置中恢复有效备份。"));
        return;
    }
    QSet<QString> asked;
    for (const QString &id : ids) {
        asked.insert(Text::key(id));
    }
    // Re-read the trash: a task restored since the request is kept.
    QSet<QString> deleted;
    for (const TaskItem &task : m_data.tasks) {
        if (task.isTrashed() && asked.contains(Text::key(task.id))) {
            deleted.insert(Text::key(task.id));
        }
    }
    if (deleted.isEmpty()) {
        return;
    }
    const Instant at = now();
    Workspace next;
    next.version = m_data.version;
    next.folders = m_data.folders;
    qsizetype deletedCount = 0;
    for (const TaskItem &task : m_data.tasks) {
        if (task.isTrashed() && deleted.contains(Text::key(task.id))) {
            ++deletedCount;
            continue;
        }
        TaskItem kept = task;
        if (kept.parentID && deleted.contains(Text::key(*kept.parentID))) {
            // A sub-task that was not in the trash stays, as a top-level task.
            kept.parentID.reset();
            kept.updatedAt = at;
        }
        next.tasks.append(kept);
    }
    LocalSyncReplica replica;
    try {
        next.validate();
        if (m_syncReplica) {
            replica = *m_syncReplica;
        } else {
            // Without a replica the deletion could not reach other devices once sync starts, and
            // they would bring the tasks back; make one now, as the sync bridge does.
            const QUuid device = QUuid::createUuid();
            replica = LocalSyncReplica { device, SyncSnapshot::seed(m_data, device) };
        }
        replica.snapshot.recordLocalEdits(m_data, next, replica.device, at);
        writeWorkspace(next, replica);
    } catch (const std::exception &error) {
        qCWarning(lcData) << "permanent deletion failed:" << describe(error);
        setError(kDeleteFailedPrefix + describe(error));
        return;
    }
    m_syncReplica = replica;
    m_saveFailed = false;
    setData(next);
    if (!m_selection.isEmpty() && !selectedTask()) {
        setSelection(QString());
    }
    clearHistory();
    setStatus(QStringLiteral("已彻底删除 ") + QString::number(deletedCount) + QStringLiteral(" 项任务"));
}
