#pragma once

#include "data/core/jsonwriter.h"

#include "data/sync/syncsnapshot.h"

#include <QJsonObject>
#include <QUuid>

// This installation's identity in every revision it makes, with its snapshot.
struct LocalSyncReplica
{
    QUuid device;
    SyncSnapshot snapshot;

    friend bool operator==(const LocalSyncReplica &a, const LocalSyncReplica &b) = default;

    // "device" (strict UUID text, either case) and "snapshot", both required. Throws
    // DecodingError, or SyncIssue for a snapshot map with equivalent keys; validate the snapshot
    // before use.
    [[nodiscard]] static LocalSyncReplica decode(const QJsonObject &object);
    // The device in upper case. Throws EncodingError.
    [[nodiscard]] QJsonObject encode() const;
    // The same object streamed, keys sorted.
    void write(JsonWriter &writer, SyncRecordJsonCache *taskCache = nullptr) const;
};
