#pragma once

#include "data/core/jsonwriter.h"

#include "data/sync/syncrecordmap.h"

class SyncRecordJsonCache;
#include "data/model/workspace.h"

#include <QByteArray>
#include <QJsonObject>
#include <QUuid>

#include <limits>

// What devices exchange: every folder and task ever known, live or deleted, with revisions.
// A plain value, safe to use on any thread; the merge gives the same result on every device.
struct SyncSnapshot
{
    static constexpr qint64 kVersion = 1;
    // Keeps clock + 1 and every successor of a received clock far from overflow.
    static constexpr qint64 kMaxClock = std::numeric_limits<qint64>::max() - 1'000'001;
    static constexpr qsizetype kMaxFolderRecords = 20000;
    static constexpr qsizetype kMaxTaskRecords = 200000;

    qint64 version = kVersion;
    qint64 clock = 0; // the highest tick used; no tick in the snapshot is greater
    SyncRecordMap<TaskFolder> folders;
    SyncRecordMap<TaskItem> tasks;
    // Set by decode() when the text broke a rule that reading only notes: a task value without
    // "id", "createdAt", "updatedAt" or "order", or two canonically equivalent keys in one map
    // (edit names included). validate() refuses such a snapshot, after the version rule.
    bool flawedOnReading = false;

    friend bool operator==(const SyncSnapshot &a, const SyncSnapshot &b) = default;

    // --- Local changes ---

    // The whole workspace as made by `device`: folders at tick 0, each task at the tick of its
    // latest update, completion or trashing. Throws like recordLocalEdits when the result would
    // not pass validate().
    [[nodiscard]] static SyncSnapshot seed(const Workspace &workspace, const QUuid &device);
    // max(clock + 1, syncTick(now)) for `device`; saturates instead of overflowing.
    [[nodiscard]] SyncRevision nextRevision(const QUuid &device, Instant now) const;
    // Stamps the change from `before` to `after` with one fresh revision. The snapshot is never
    // left in a state that validate() refuses: such an edit throws and changes nothing —
    // DataIssue "备份内容超过支持数量" when the records would exceed their limits, otherwise the
    // SyncIssue of validate() (a clock past kMaxClock, a non-finite order, …).
    void recordLocalEdits(const Workspace &before, const Workspace &after, const QUuid &device, Instant now);
    static void stampFolders(SyncRecordMap<TaskFolder> &records, const QList<TaskFolder> &before, const QList<TaskFolder> &after,
                             const QList<SyncField<TaskFolder>> &fields, const SyncRevision &revision);
    static void stampTasks(SyncRecordMap<TaskItem> &records, const QList<TaskItem> &before, const QList<TaskItem> &after,
                           const QList<SyncField<TaskItem>> &fields, const SyncRevision &revision);

    // --- Merge ---

    // This snapshot (the receiver: the local or accumulated one) merged with `other`. Validates
    // `other` first and the result last; throws their SyncIssue and changes neither input.
    [[nodiscard]] SyncSnapshot merging(const SyncSnapshot &other) const;
    [[nodiscard]] static SyncRecordMap<TaskFolder> mergeFolders(const SyncRecordMap<TaskFolder> &mine, const SyncRecordMap<TaskFolder> &theirs);
    [[nodiscard]] static SyncRecordMap<TaskItem> mergeTasks(const SyncRecordMap<TaskItem> &mine, const SyncRecordMap<TaskItem> &theirs);

    // --- Validation and materialisation ---

    // Throws SyncIssue: incompatibleVersion for a version other than 1, invalidData for the rest.
    void validate() const;
    // The workspace this snapshot describes, in the order of `previous` with new items after it,
    // broken sub-task and folder links repaired. Throws the DataIssue of Workspace::validate.
    [[nodiscard]] Workspace materialize(const Workspace &previous) const;
    [[nodiscard]] static QList<TaskFolder> orderFolders(const SyncRecordMap<TaskFolder> &records, const QList<TaskFolder> &previous);
    [[nodiscard]] static QList<TaskItem> orderTasks(const SyncRecordMap<TaskItem> &records, const QList<TaskItem> &previous);
    // Order of new items: by presence revision, equal revisions by id (Unicode scalar values).
    [[nodiscard]] static bool compareFolderIDsByPresence(const SyncRecordMap<TaskFolder> &records, const QString &a, const QString &b);
    [[nodiscard]] static bool compareTaskIDsByPresence(const SyncRecordMap<TaskItem> &records, const QString &a, const QString &b);

    // --- JSON ---

    // Checks JSON types only (DecodingError); what else is wrong is noted in flawedOnReading.
    // Validate before use.
    [[nodiscard]] static SyncSnapshot decode(const QJsonObject &object);
    // Where a snapshot document holds integers ("version", "clock", every "tick", each task's
    // "priority"), for Json::parseObject: written with a fraction or an exponent they fail to decode.
    [[nodiscard]] static QList<Json::KeyPath> integerPaths();
    // Throws EncodingError for a non-finite number.
    [[nodiscard]] QJsonObject encode() const;
    // The same object streamed, keys sorted; the files are written this way (every edit
    // rewrites the replica, so building QJsonObjects first was the cost of a save).
    void write(JsonWriter &writer, SyncRecordJsonCache *taskCache = nullptr) const;
    // The compact document of a per-device file, and its reading (DecodingError when not JSON).
    [[nodiscard]] QByteArray toJson() const;
    [[nodiscard]] static SyncSnapshot fromJson(const QByteArray &json);

private:
    void ensureStorable() const;
};
