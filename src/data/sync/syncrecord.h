#pragma once

#include "data/core/jsonwriter.h"

#include "data/sync/syncfield.h"
#include "data/sync/syncrevision.h"

#include <QJsonObject>
#include <QMap>
#include <QStringList>

#include <optional>

// Field name → revision of its last change. Keyed by Text::key so equivalent names collide.
using SyncEdits = QMap<QString, SyncRevision>;

// One folder or task of a snapshot: its content (absent for a deleted item, a tombstone that
// keeps the identifier known), the revision of the last whole-record event and one revision
// per field changed since.
template<typename T>
struct SyncRecord
{
    std::optional<T> value;
    SyncRevision presence;
    SyncEdits edits;

    [[nodiscard]] bool isTombstone() const { return !value.has_value(); }

    friend bool operator==(const SyncRecord &a, const SyncRecord &b) = default;

    // Records a local change of the item from `before` to `after` under `revision`.
    void stamp(const std::optional<T> &before, const std::optional<T> &after, const SyncRevision &revision, const QList<SyncField<T>> &fields);
    // This record (the receiver) merged with `theirs`; the greater presence wins whole, equal
    // presence merges field by field.
    [[nodiscard]] SyncRecord merging(const SyncRecord &theirs, const QList<SyncField<T>> &fields) const;
    // Throws SyncIssue invalidData for a tick outside 0 … clock, an edit name outside `names`
    // or a tombstone with edits.
    void checkRevisions(qint64 clock, const QStringList &names) const;

    // A missing or null "value" reads as a tombstone; "presence" and "edits" are required. Throws
    // DecodingError for a missing key or a wrong JSON type. Two rules are only noted here and
    // judged by validation: a task value must carry "id", "createdAt", "updatedAt" and "order"
    // (their reading defaults would make every read of one file differ), and two edit names must
    // not be canonically equivalent. A broken one sets `*flawed`, or without `flawed` throws
    // SyncIssue invalidData.
    [[nodiscard]] static SyncRecord decode(const QJsonObject &object, bool *flawed = nullptr);
    // "value" left out for a tombstone; "edits" always written. Throws EncodingError.
    [[nodiscard]] QJsonObject encode() const;
    // The same object streamed, keys sorted.
    void write(JsonWriter &writer) const;
};

using SyncFolderRecord = SyncRecord<TaskFolder>;
using SyncTaskRecord = SyncRecord<TaskItem>;

extern template struct SyncRecord<TaskFolder>;
extern template struct SyncRecord<TaskItem>;
