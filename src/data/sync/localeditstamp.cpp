/*
 * Stamps a local edit into a sync snapshot with work in proportion to the edit. The touched
 * folders and tasks are first stamped into a separate snapshot, which is checked against the
 * record limits and validate(). Only after those checks are the touched records copied into the
 * real snapshot and its clock moved on, so a throw leaves the snapshot unchanged.
 */
#include "data/sync/localeditstamp.h"

#include "data/core/text.h"
#include "data/model/dataissue.h"

#include <QHash>
#include <QSet>

namespace LocalEditStamp {

namespace {

template<typename T>
using Stamped = SyncRecordMap<T>;

// The records the edit gives the touched identifiers, in a map of their own: `records` is not
// touched until they all passed validation.
template<typename T>
void stampInto(Stamped<T> &stamped, const SyncRecordMap<T> &records, const QList<T> &before, const QList<T> &after, const SyncRevision &revision)
{
    // Unchanged pairs are skipped and keep their existing record. A null `old` marks an added
    // item, and a null `now` marks a removed one.
    const auto handle = [&](const QString &id, const T *old, const T *now) {
        if (old && now && *old == *now) {
            return;
        }
        const std::optional<T> oldValue = old ? std::optional<T>(*old) : std::nullopt;
        const std::optional<T> newValue = now ? std::optional<T>(*now) : std::nullopt;
        // An existing record is stamped on a copy, so `records` stays untouched; an identifier
        // with no record yet gets a fresh one holding the new value at this revision.
        if (const SyncRecord<T> *record = records.find(id)) {
            SyncRecord<T> next = *record;
            next.stamp(oldValue, newValue, revision, SyncFields::table<T>());
            stamped.insert(id, std::move(next));
        } else {
            stamped.insert(id, SyncRecord<T> { newValue, revision, {} });
        }
    };
    // Paired by identifier: the few items given may have moved between the lists.
    QHash<QString, const T *> afterByKey;
    for (const T &item : after) {
        afterByKey.insert(Text::key(item.id), &item);
    }
    QSet<QString> seen;
    for (const T &item : before) {
        const QString key = Text::key(item.id);
        seen.insert(key);
        handle(item.id, &item, afterByKey.value(key));
    }
    // Items found only in `after` are additions. Items found only in `before` were already handled
    // above, with a null `now`.
    for (const T &item : after) {
        if (!seen.contains(Text::key(item.id))) {
            handle(item.id, nullptr, &item);
        }
    }
}

void record(SyncSnapshot &snapshot, const QList<TaskFolder> &oldFolders, const QList<TaskFolder> &newFolders, const QList<TaskItem> &oldTasks,
            const QList<TaskItem> &newTasks, const QUuid &device, Instant now)
{
    const SyncRevision revision = snapshot.nextRevision(device, now);
    // This scratch snapshot holds only the touched records, with the real version and the new tick
    // as its clock, so validate() judges them as they will stand.
    SyncSnapshot touched;
    touched.version = snapshot.version;
    touched.clock = revision.tick;
    stampInto(touched.folders, std::as_const(snapshot).folders, oldFolders, newFolders, revision);
    stampInto(touched.tasks, std::as_const(snapshot).tasks, oldTasks, newTasks, revision);
    // updatedAt is no merge unit: it only ever moves forward.
    for (const TaskItem &task : newTasks) {
        // A record just stamped by this edit takes precedence over the stored one, so the raise
        // lands on top of this edit's stamp.
        const SyncTaskRecord *record = touched.tasks.find(task.id);
        if (!record) {
            record = std::as_const(snapshot).tasks.find(task.id);
        }
        // Only a strictly later updatedAt raises the record. For example, with a stored value of
        // 10, a task at 12 raises it to 12, while a task at 8 or 10 leaves it.
        if (!record || !record->value || !(task.updatedAt >= record->value->updatedAt) || record->value->updatedAt == task.updatedAt) {
            continue;
        }
        SyncTaskRecord raised = *record;
        raised.value->updatedAt = task.updatedAt;
        touched.tasks.insert(task.id, std::move(raised));
    }

    // Only identifiers not yet in the snapshot make it grow. For example, if 3 tasks are touched
    // and 1 of them is new, the count checked against kMaxTaskRecords rises by 1.
    qsizetype newFolderRecords = 0;
    for (const auto &entry : touched.folders) {
        newFolderRecords += snapshot.folders.contains(entry.id) ? 0 : 1;
    }
    qsizetype newTaskRecords = 0;
    for (const auto &entry : touched.tasks) {
        newTaskRecords += snapshot.tasks.contains(entry.id) ? 0 : 1;
    }
    // As recordLocalEdits: the record limits first, then the rules of validate(), which the rest
    // of the snapshot already passes under any clock not below its own.
    if (snapshot.folders.size() + newFolderRecords > SyncSnapshot::kMaxFolderRecords || snapshot.tasks.size() + newTaskRecords > SyncSnapshot::kMaxTaskRecords) {
        throw DataIssue(QStringLiteral("备份内容超过支持数量"));
    }
    touched.flawedOnReading = snapshot.flawedOnReading;
    touched.validate();

    // These lines are reached only when neither check threw; only from here on is the real
    // snapshot changed.
    for (const auto &entry : touched.folders) {
        snapshot.folders.insert(entry.id, entry.record);
    }
    for (const auto &entry : touched.tasks) {
        snapshot.tasks.insert(entry.id, entry.record);
    }
    snapshot.clock = revision.tick;
}

} // namespace

void recordChangedTasks(SyncSnapshot &snapshot, const Workspace &before, const Workspace &after, const QList<qsizetype> &changed, const QUuid &device,
                        Instant now)
{
    QList<TaskItem> oldTasks;
    QList<TaskItem> newTasks;
    // Old and new tasks are paired by position. Tasks past the end of `before` have no old
    // counterpart, so stampInto creates records for them.
    for (const qsizetype i : changed) {
        oldTasks.append(before.tasks.at(i));
        newTasks.append(after.tasks.at(i));
    }
    for (qsizetype i = before.tasks.size(); i < after.tasks.size(); ++i) {
        newTasks.append(after.tasks.at(i));
    }
    record(snapshot, before.folders, after.folders, oldTasks, newTasks, device, now);
}

void recordTaskEdit(SyncSnapshot &snapshot, const TaskItem &before, const TaskItem &after, const QUuid &device, Instant now)
{
    // The empty folder lists leave every folder record alone.
    record(snapshot, {}, {}, { before }, { after }, device, now);
}

} // namespace LocalEditStamp
