/*
 * Keeps the sync snapshot: one record map for folders, one for tasks, and a clock that bounds
 * every tick. Local edits enter through recordLocalEdits, which compares two workspaces and stamps
 * the changed items under one new revision. Another device's snapshot enters through merging,
 * which works record by record, and materialize turns the records back into a workspace that keeps
 * the previous order and repairs broken links. seed, recordLocalEdits and merging all validate
 * what they build before returning or storing it, while decode only gathers flaws into
 * flawedOnReading for validate to refuse.
 */
#include "data/sync/syncsnapshot.h"

#include "data/core/idkeys.h"
#include "data/sync/syncrecordjsoncache.h"

#include "data/core/json.h"
#include "data/core/text.h"
#include "data/model/dataissue.h"
#include "data/sync/syncissue.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
// Turns the difference between two item lists into stamps. Unchanged items are skipped, items that
// have a record are stamped, and items without one get a fresh record whose presence is this
// revision.
template<typename T>
void stampRecords(SyncRecordMap<T> &records, const QList<T> &before, const QList<T> &after, const QList<SyncField<T>> &fields, const SyncRevision &revision)
{
    // Each identifier is handled on its own, so the walk order cannot change the result.
    const auto handle = [&](const QString &id, const T *old, const T *now) {
        // The common case for every item except the edited one: its record stays untouched.
        if (old && now && *old == *now) {
            return;
        }
        const std::optional<T> oldValue = old ? std::optional<T>(*old) : std::nullopt;
        const std::optional<T> newValue = now ? std::optional<T>(*now) : std::nullopt;
        if (SyncRecord<T> *record = records.find(id)) {
            record->stamp(oldValue, newValue, revision, fields);
        } else {
            // The id has no record yet. newValue is absent when an item the snapshot never knew is
            // removed, which inserts a tombstone under this revision.
            records.insert(id, SyncRecord<T> { newValue, revision, {} });
        }
    };

    // The usual edit keeps every item in its place: pair them up without hashing. (Ids are
    // unique here: both workspaces passed validation.)
    const bool samePlaces = before.size() == after.size() && std::equal(before.begin(), before.end(), after.begin(), [](const T &a, const T &b) {
                                // Pointer and length equality lets implicitly shared strings match
                                // without comparing text; otherwise Text::equivalent decides.
                                return (a.id.constData() == b.id.constData() && a.id.size() == b.id.size()) || Text::equivalent(a.id, b.id);
                            });
    if (samePlaces) {
        for (qsizetype i = 0; i < before.size(); ++i) {
            // Each pair at the same position holds the old and new state of one item.
            handle(before.at(i).id, &before.at(i), &after.at(i));
        }
        return;
    }

    // Runs on every edit that adds, removes or moves items: ids hashed without a string per item.
    IdKeys keyOf;
    IdMap<const T *> beforeByKey;
    beforeByKey.reserve(size_t(before.size()));
    for (const T &item : before) {
        // Ids are unique here, so each key is inserted only once.
        beforeByKey.insert_or_assign(keyOf(item.id), &item);
    }
    IdMap<const T *> afterByKey;
    afterByKey.reserve(size_t(after.size()));
    for (const T &item : after) {
        afterByKey.insert_or_assign(keyOf(item.id), &item);
    }
    const auto lookup = [](const IdMap<const T *> &map, IdKeys::Key key) -> const T * {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : found->second;
    };

    // Covers items that are kept, changed or removed; the after pointer is null for a removal.
    for (const T &item : before) {
        const IdKeys::Key key = keyOf(item.id);
        handle(item.id, lookup(beforeByKey, key), lookup(afterByKey, key));
    }
    for (const T &item : after) {
        const IdKeys::Key key = keyOf(item.id);
        // Items found only in after are additions; items in both lists were already handled by the
        // loop above.
        if (!beforeByKey.contains(key)) {
            handle(item.id, nullptr, lookup(afterByKey, key));
        }
    }
}

// Starts from mine and walks theirs. An id only they have is taken as it is, and an id both have
// is merged with mine as the receiver and then passed to adjust. Ids that only mine has stay
// untouched.
template<typename T, typename Adjust>
SyncRecordMap<T> mergeRecords(const SyncRecordMap<T> &mine, const SyncRecordMap<T> &theirs, const QList<SyncField<T>> &fields, Adjust adjust)
{
    SyncRecordMap<T> result = mine;
    for (const auto &entry : theirs) {
        const SyncRecord<T> *own = mine.find(entry.id);
        if (!own) {
            result.insert(entry.id, entry.record);
            continue;
        }
        SyncRecord<T> merged = own->merging(entry.record, fields);
        // adjust sees both inputs and the merged record, for fixes outside the unit table such as
        // a task's updatedAt.
        adjust(*own, entry.record, merged);
        result.insert(entry.id, std::move(merged));
    }
    return result;
}

// Orders by presence and breaks ties by Text::lessScalar on the keys, so two records with equal
// presence still sort in a fixed order.
template<typename T>
bool presenceBefore(const SyncRecord<T> &a, const QString &aKey, const SyncRecord<T> &b, const QString &bKey)
{
    if (a.presence == b.presence) {
        return Text::lessScalar(aKey, bKey);
    }
    return a.presence < b.presence;
}

template<typename T>
bool compareIDsByPresence(const SyncRecordMap<T> &records, const QString &a, const QString &b)
{
    const SyncRecord<T> *ra = records.find(a);
    const SyncRecord<T> *rb = records.find(b);
    if (!ra || !rb) {
        // Not ids of this map: order by id alone so the order stays total.
        return Text::lessScalar(Text::key(a), Text::key(b));
    }
    // Keys are compared rather than raw ids, so equivalent spellings order the same way.
    return presenceBefore(*ra, Text::key(a), *rb, Text::key(b));
}

// Builds the materialised list. Previous items that still have a value keep their relative order,
// and items new to this list follow, oldest presence first.
template<typename T>
QList<T> orderRecords(const SyncRecordMap<T> &records, const QList<T> &previous)
{
    QList<T> result;
    result.reserve(records.size());
    QSet<QString> previousKeys;
    previousKeys.reserve(previous.size());
    for (const T &item : previous) {
        const QString key = Text::key(item.id);
        // A duplicated previous id counts only once, so an item is never appended twice.
        if (previousKeys.contains(key)) {
            continue;
        }
        previousKeys.insert(key);
        const SyncRecord<T> *record = records.find(item.id);
        // A previous item that is now a tombstone or has no record is dropped.
        if (record && record->value) {
            result.append(*record->value);
        }
    }

    struct Fresh
    {
        QString key;
        const SyncRecord<T> *record;
    };
    QList<Fresh> fresh;
    for (auto it = records.begin(); it != records.end(); ++it) {
        // Records with a value that the previous list lacked, such as items received from another
        // device.
        if (it->record.value && !previousKeys.contains(it.key())) {
            fresh.append(Fresh { it.key(), &it->record });
        }
    }
    // Example: fresh items with presence ticks 10 and 7 come out with the tick-7 item first.
    std::sort(fresh.begin(), fresh.end(), [](const Fresh &a, const Fresh &b) { return presenceBefore(*a.record, a.key, *b.record, b.key); });
    for (const Fresh &item : fresh) {
        result.append(*item.record->value);
    }
    return result;
}

template<typename T, typename CheckValue>
void validateRecords(const SyncRecordMap<T> &records, qint64 clock, CheckValue checkValue)
{
    const QStringList &names = SyncFields::names<T>();
    for (auto it = records.begin(); it != records.end(); ++it) {
        // Revision rules come first; after them, the key must be non-empty and must equal its
        // value's folded id, so a value cannot sit under another id's entry.
        it->record.checkRevisions(clock, names);
        if (it.key().isEmpty()) {
            throw SyncIssue(SyncIssue::Case::invalidData);
        }
        if (const auto &value = it->record.value) {
            // checkValue holds the per-type value rules that validate supplies.
            if (Text::key(value->id) != it.key() || !checkValue(*value)) {
                throw SyncIssue(SyncIssue::Case::invalidData);
            }
        }
    }
}

// Reads one record map. Record flaws and duplicate spellings set flawed instead of throwing, and
// validate later refuses them through flawedOnReading.
template<typename T>
SyncRecordMap<T> decodeRecords(const QJsonObject &object, QLatin1StringView name, bool &flawed)
{
    const QJsonObject records = Json::requiredObject(object, name);
    SyncRecordMap<T> result;
    for (auto it = records.begin(); it != records.end(); ++it) {
        SyncRecord<T> record = SyncRecord<T>::decode(Json::objectElement(it.value(), name), &flawed);
        // QJsonObject iterates in sorted key order, so the first spelling in that order is kept
        // and later equivalent ones are skipped.
        if (result.contains(it.key())) {
            // Two spellings of one identifier: which one is meant cannot be told.
            flawed = true;
            continue;
        }
        result.insert(it.key(), std::move(record));
    }
    return result;
}

template<typename T>
QJsonObject encodeRecords(const SyncRecordMap<T> &records)
{
    QJsonObject object;
    for (const auto &entry : records) {
        // Each record is written under its entry's original id text, not under its comparison key.
        object.insert(entry.id, entry.record.encode());
    }
    return object;
}
} // namespace

// Builds a first snapshot from a workspace that has no edit history. Folders get tick 0, so any
// later folder event outranks them, and tasks get the tick of their latest own date.
SyncSnapshot SyncSnapshot::seed(const Workspace &workspace, const QUuid &device)
{
    SyncSnapshot snapshot;
    for (const TaskFolder &folder : workspace.folders) {
        snapshot.folders.insert(folder.id, SyncFolderRecord { folder, SyncRevision { 0, device }, {} });
    }
    for (const TaskItem &task : workspace.tasks) {
        // The latest of the updated, completed and deleted dates. Example: updated at second 100
        // and completed at second 150 gives tick 150'000'000.
        Instant latest = task.updatedAt;
        for (const auto &date : { task.completedAt, task.deletedAt }) {
            if (date && *date > latest) {
                latest = *date;
            }
        }
        const qint64 tick = syncTick(latest);
        snapshot.tasks.insert(task.id, SyncTaskRecord { task, SyncRevision { tick, device }, {} });
        // clock is raised to the highest task tick so that checkRevisions accepts every tick.
        snapshot.clock = std::max(snapshot.clock, tick);
    }
    // Throws when the result is over the record limits or fails validate.
    snapshot.ensureStorable();
    return snapshot;
}

SyncRevision SyncSnapshot::nextRevision(const QUuid &device, Instant now) const
{
    // clock + 1 saturates at qint64's maximum instead of overflowing.
    const qint64 successor = clock < std::numeric_limits<qint64>::max() ? clock + 1 : clock;
    // The later of the two values. Example: clock 5 with a current tick of 3 gives 6, so revisions
    // keep rising even when the system clock goes back.
    return SyncRevision { std::max(successor, syncTick(now)), device };
}

void SyncSnapshot::recordLocalEdits(const Workspace &before, const Workspace &after, const QUuid &device, Instant now)
{
    // Works on a copy, so if stamping or ensureStorable throws, *this is left unchanged.
    SyncSnapshot next = *this;
    // One revision covers the whole edit, so every unit it changes shares one stamp.
    const SyncRevision revision = nextRevision(device, now);
    stampFolders(next.folders, before.folders, after.folders, SyncFields::folderFields(), revision);
    stampTasks(next.tasks, before.tasks, after.tasks, SyncFields::taskFields(), revision);
    // updatedAt is no merge unit: it only ever moves forward, for changed and unchanged tasks.
    for (const TaskItem &task : after.tasks) {
        // The const find does not detach the map that next shares with *this, which the non-const
        // QMap lookup would do.
        const SyncTaskRecord *record = std::as_const(next.tasks).find(task.id);
        if (!record || !record->value || record->value->updatedAt == task.updatedAt) {
            continue;
        }
        // A task whose updatedAt went back keeps the record's later value.
        if (task.updatedAt >= record->value->updatedAt) {
            next.tasks.find(task.id)->value->updatedAt = task.updatedAt;
        }
    }
    // The new clock equals the revision's tick, which is at least the old clock + 1 unless the
    // clock has saturated.
    next.clock = revision.tick;
    next.ensureStorable();
    *this = std::move(next);
}

void SyncSnapshot::stampFolders(SyncRecordMap<TaskFolder> &records, const QList<TaskFolder> &before, const QList<TaskFolder> &after,
                                const QList<SyncField<TaskFolder>> &fields, const SyncRevision &revision)
{
    stampRecords(records, before, after, fields, revision);
}

void SyncSnapshot::stampTasks(SyncRecordMap<TaskItem> &records, const QList<TaskItem> &before, const QList<TaskItem> &after,
                              const QList<SyncField<TaskItem>> &fields, const SyncRevision &revision)
{
    stampRecords(records, before, after, fields, revision);
}

// Returns a merged snapshot and leaves both inputs unchanged. other must pass validate first, the
// version is taken from this snapshot, and the result is validated too, so a merge that breaks a
// rule throws.
SyncSnapshot SyncSnapshot::merging(const SyncSnapshot &other) const
{
    other.validate();
    SyncSnapshot result;
    result.version = version;
    // The larger clock bounds every tick that comes from either side.
    result.clock = std::max(clock, other.clock);
    result.folders = mergeFolders(folders, other.folders);
    result.tasks = mergeTasks(tasks, other.tasks);
    result.validate();
    return result;
}

SyncRecordMap<TaskFolder> SyncSnapshot::mergeFolders(const SyncRecordMap<TaskFolder> &mine, const SyncRecordMap<TaskFolder> &theirs)
{
    return mergeRecords(mine, theirs, SyncFields::folderFields(), [](const SyncFolderRecord &, const SyncFolderRecord &, SyncFolderRecord &) {});
}

SyncRecordMap<TaskItem> SyncSnapshot::mergeTasks(const SyncRecordMap<TaskItem> &mine, const SyncRecordMap<TaskItem> &theirs)
{
    return mergeRecords(mine, theirs, SyncFields::taskFields(), [](const SyncTaskRecord &own, const SyncTaskRecord &other, SyncTaskRecord &merged) {
        // Applies only when the merge went field by field; with unequal presence, the winner's
        // updatedAt already came along with its whole value.
        if (own.presence == other.presence && own.value && other.value && merged.value) {
            // Takes the later of the two, in line with the rule that updatedAt only moves forward.
            merged.value->updatedAt = own.value->updatedAt > other.value->updatedAt ? own.value->updatedAt : other.value->updatedAt;
        }
    });
}

void SyncSnapshot::validate() const
{
    // Checked first, so a version mismatch is reported as incompatible rather than as invalid
    // data.
    if (version != kVersion) {
        throw SyncIssue(SyncIssue::Case::incompatibleVersion);
    }
    // A flaw recorded while decoding rejects the snapshot here, even though decode itself accepted
    // the file.
    if (flawedOnReading || clock < 0 || clock > kMaxClock) {
        throw SyncIssue(SyncIssue::Case::invalidData);
    }
    if (folders.size() > kMaxFolderRecords || tasks.size() > kMaxTaskRecords) {
        throw SyncIssue(SyncIssue::Case::invalidData);
    }
    validateRecords(folders, clock, [](const TaskFolder &folder) { return !Text::isBlank(folder.name); });
    validateRecords(tasks, clock, [](const TaskItem &task) {
        // Priority must lie in 0 … 3 and order must be finite.
        if (task.priority < 0 || task.priority > 3 || !std::isfinite(task.order)) {
            return false;
        }
        // An end needs a start and must not come before it; a start on its own is allowed.
        return !task.end || (task.start && !(*task.end < *task.start));
    });
}

Workspace SyncSnapshot::materialize(const Workspace &previous) const
{
    Workspace workspace;
    workspace.version = Workspace::kCurrentVersion;
    workspace.folders = orderFolders(folders, previous.folders);
    workspace.tasks = orderTasks(tasks, previous.tasks);

    QSet<QString> folderKeys;
    folderKeys.reserve(workspace.folders.size());
    for (const TaskFolder &folder : std::as_const(workspace.folders)) {
        folderKeys.insert(Text::key(folder.id));
    }
    // Parents' folders as they came from the snapshot, before any repair below.
    QHash<QString, std::optional<QString>> topLevelFolders;
    topLevelFolders.reserve(workspace.tasks.size());
    for (const TaskItem &task : std::as_const(workspace.tasks)) {
        if (!task.parentID) {
            // Only top-level tasks can act as parents, so a task whose parent is itself a subtask
            // loses its parent below.
            topLevelFolders.insert(Text::key(task.id), task.folderID);
        }
    }
    // Edits merged from different devices can leave links that the workspace rules refuse.
    for (TaskItem &task : workspace.tasks) {
        if (task.parentID) {
            const auto parent = topLevelFolders.constFind(Text::key(*task.parentID));
            if (parent != topLevelFolders.cend()) {
                // A subtask takes its parent's folder from the snapshot, so a parent moved on one
                // device carries its subtasks along with it.
                task.folderID = *parent;
            } else {
                // The parent is missing, a tombstone or a subtask, so the task becomes top-level
                // and keeps its folder unless the next check drops it.
                task.parentID.reset();
            }
        }
        if (task.folderID && !folderKeys.contains(Text::key(*task.folderID))) {
            // A folder that did not survive the merge is cleared instead of left dangling.
            task.folderID.reset();
        }
    }
    workspace.validate();
    return workspace;
}

QList<TaskFolder> SyncSnapshot::orderFolders(const SyncRecordMap<TaskFolder> &records, const QList<TaskFolder> &previous)
{
    return orderRecords(records, previous);
}

QList<TaskItem> SyncSnapshot::orderTasks(const SyncRecordMap<TaskItem> &records, const QList<TaskItem> &previous)
{
    return orderRecords(records, previous);
}

bool SyncSnapshot::compareFolderIDsByPresence(const SyncRecordMap<TaskFolder> &records, const QString &a, const QString &b)
{
    return compareIDsByPresence(records, a, b);
}

bool SyncSnapshot::compareTaskIDsByPresence(const SyncRecordMap<TaskItem> &records, const QString &a, const QString &b)
{
    return compareIDsByPresence(records, a, b);
}

SyncSnapshot SyncSnapshot::decode(const QJsonObject &object)
{
    SyncSnapshot snapshot;
    snapshot.version = Json::requiredInteger(object, QLatin1StringView("version"));
    snapshot.clock = Json::requiredInteger(object, QLatin1StringView("clock"));
    // Both maps share one flag, which validate turns into invalidData.
    snapshot.folders = decodeRecords<TaskFolder>(object, QLatin1StringView("folders"), snapshot.flawedOnReading);
    snapshot.tasks = decodeRecords<TaskItem>(object, QLatin1StringView("tasks"), snapshot.flawedOnReading);
    return snapshot;
}

QJsonObject SyncSnapshot::encode() const
{
    return QJsonObject {
        { QStringLiteral("version"), version },
        { QStringLiteral("clock"), clock },
        { QStringLiteral("folders"), encodeRecords(folders) },
        { QStringLiteral("tasks"), encodeRecords(tasks) },
    };
}

void SyncSnapshot::write(JsonWriter &writer, SyncRecordJsonCache *taskCache) const
{
    // A generic lambda, so one body serves both record maps.
    const auto writeRecords = [&writer](const auto &records) {
        writer.beginObject();
        for (const auto &entry : records) {
            writer.key(entry.id);
            entry.record.write(writer);
        }
        writer.endObject();
    };
    writer.beginObject();
    // Keys are written in alphabetical order: clock, folders, tasks, version.
    writer.key(u"clock");
    writer.value(clock);
    writer.key(u"folders");
    writeRecords(folders);
    writer.key(u"tasks");
    // With a cache, unchanged task records reuse the bytes they had at the last save. The cache
    // writes only members, so the braces are written here.
    if (taskCache) {
        writer.beginObject();
        taskCache->write(writer, tasks);
        writer.endObject();
    } else {
        writeRecords(tasks);
    }
    writer.key(u"version");
    writer.value(version);
    writer.endObject();
}

QByteArray SyncSnapshot::toJson() const
{
    JsonWriter writer(JsonWriter::Format::Compact);
    write(writer);
    return writer.take();
}

SyncSnapshot SyncSnapshot::fromJson(const QByteArray &json)
{
    // integerPaths gives the parser the key paths of the members that are read as integers.
    return decode(Json::parseObject(json, integerPaths()));
}

QList<Json::KeyPath> SyncSnapshot::integerPaths()
{
    const QLatin1StringView any("*");
    const QLatin1StringView tick("tick");
    QList<Json::KeyPath> paths { { QLatin1StringView("version") }, { QLatin1StringView("clock") } };
    for (const QLatin1StringView records : { QLatin1StringView("folders"), QLatin1StringView("tasks") }) {
        paths.append({ records, any, QLatin1StringView("presence"), tick });
        paths.append({ records, any, QLatin1StringView("edits"), any, tick });
    }
    // priority is the only member inside a value that is listed as an integer.
    paths.append({ QLatin1StringView("tasks"), any, QLatin1StringView("value"), QLatin1StringView("priority") });
    return paths;
}

void SyncSnapshot::ensureStorable() const
{
    // Tombstones are never dropped, so a long-used replica can reach the record limits; an edit
    // past them is refused rather than saved as a file that no launch could read again.
    if (folders.size() > kMaxFolderRecords || tasks.size() > kMaxTaskRecords) {
        // Checked before validate, so an over-limit replica raises DataIssue instead of the
        // SyncIssue that validate would throw for the same limits.
        throw DataIssue(QStringLiteral("备份内容超过支持数量"));
    }
    validate();
}
