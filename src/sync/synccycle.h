#pragma once

#include "sync/cancelflag.h"
#include "sync/cloudpull.h"
#include "sync/cloudsync.h"

#include "data/store/remotemerge.h"
#include "data/sync/localsyncreplica.h"

#include <QByteArray>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

// One sync cycle: checks the folder identity, records the connection before touching the
// folder, pulls every device file on the folder worker (and, until a cycle has completed, the
// legacy folder), merges through the store, publishes our file when the folder's copy differs
// and ends with one status text, or silently when cancelled. Steps run on the main thread
// between trips to the worker, so the checks and the store calls see one consistent state. The
// merge itself, the new "workspace.json" and our file's encoding are made on the worker against
// the store as it was; the main thread swaps the result in, or merges again when the user
// edited meanwhile.
class SyncCycle : public QObject
{
    Q_OBJECT

public:
    SyncCycle(CloudSync &sync, CancelFlag cancel, QObject *parent);

    void start();

Q_SIGNALS:
    void finished();

private:
    void begin();
    void onFolder(const QString &folder);
    void onPull(const CloudPull &pull);
    void onLegacyPull(const CloudPull &legacy);
    [[nodiscard]] CloudSync::Settled settledNow() const;
    void merge(const SyncSnapshot &remote);
    // What the worker gives back: the merge and, when our file must be published, its bytes.
    struct MergeResult
    {
        std::shared_ptr<RemoteMerge> merge;
        std::optional<QByteArray> publish;
    };
    void startMerge();
    void onMerged(const MergeResult &result);
    // Frees what a finished or overtaken merge still holds on the worker.
    void dispose(RemoteMerge &merge);
    void onPublished(bool);
    void conclude();
    void checkPoint();
    void checkAccount() const;
    void fail(const std::exception_ptr &error);
    void finish();
    template<typename R, typename Work, typename Next>
    void onWorker(Work work, Next next);

    CloudSync &m_sync;
    CancelFlag m_cancel;
    QString m_account;
    CloudSync::Connection m_connection;
    QString m_folder;
    QUuid m_device;
    CloudPull m_pull;
    SyncSnapshot m_remote;
    // The pull read nothing new and no legacy folder was merged.
    bool m_quietPossible = false;
    std::optional<CloudSync::Settled> m_settled;
    bool m_finished = false;
};
