#pragma once

#include "data/model/taskjsoncache.h"
#include "data/model/workspace.h"
#include "data/store/filestore.h"
#include "data/sync/localsyncreplica.h"
#include "data/sync/syncrecordjsoncache.h"

#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>

// A snapshot from other devices merged into the store's replica and workspace away from the
// window's thread: Store::beginRemoteMerge takes what the merge starts from, without copying it,
// Store::computeRemoteMerge does the work on any thread, and Store::finishRemoteMerge swaps the
// result in unless the store changed meanwhile. The store's data is shared, never changed in
// place; the computation lets go of it as soon as it can, since an edit made while it is shared
// copies it.
struct RemoteMerge
{
    // What the store held when the merge began. Every local change of the replica comes with a
    // change of the workspace and moves the replica's clock, so these tell whether it still holds.
    QString path;
    quint64 dataVersion = 0;
    QUuid device;
    qint64 clock = 0;
    // The store's data version as it moves on: a merge that an edit overtook gives up early.
    std::shared_ptr<const std::atomic<quint64>> liveVersion;
    std::optional<LocalSyncReplica> base;
    std::optional<Workspace> baseWorkspace;
    // The store's encodings of its last save, brought up to the result by its encoding.
    TaskJsonCache taskCache;
    SyncRecordJsonCache recordCache;

    // Given up because the store changed meanwhile: nothing below was made.
    bool overtaken = false;
    // The result. Once swapped in, the store's previous replica and workspace take their place,
    // so whoever drops this object frees them.
    LocalSyncReplica replica;
    Workspace workspace;
    bool replicaChanged = false;
    bool workspaceChanged = false;
    // The workspaces differ in tasks' updatedAt alone.
    bool onlyUpdatedAt = false;
    // "workspace.json" of the result, written beside the old one and on disk, when anything
    // changed.
    std::unique_ptr<FileStore::PendingWrite> file;
};
