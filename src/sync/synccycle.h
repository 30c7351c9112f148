#pragma once

#include "sync/cancelflag.h"
#include "sync/cloudpull.h"
#include "sync/cloudsync.h"

#include "data/sync/localsyncreplica.h"

#include <QObject>

#include <exception>
#include <optional>

// One sync cycle: checks the folder identity, records the connection before touching the
// folder, pulls every device file on the folder worker (and, until a cycle has completed, the
// legacy folder), merges through the store, publishes our file when the folder's copy differs
// and ends with one status text, or silently when cancelled. Steps run on the main thread
// between trips to the worker, so the checks and the store calls see one consistent state.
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
    // The pull read nothing new and no legacy folder was merged.
    bool m_quietPossible = false;
    std::optional<CloudSync::Settled> m_settled;
    bool m_finished = false;
};
