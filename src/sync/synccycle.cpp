/*
 * Drives one sync cycle as a chain of steps on the main thread; each hands blocking work to the
 * folder worker through onWorker and continues in the next step when the result returns. begin
 * checks the account and saves the connection, and onFolder pulls the device files. onPull may add
 * a legacy pull, merge and startMerge compute the merge on the worker, onMerged applies it and may
 * publish, and conclude sets the status. Every exception, from a step or the worker, reaches fail,
 * and each path ends in finish.
 */
#include "sync/synccycle.h"

#include "sync/cloudconnectionissue.h"
#include "sync/cloudsyncfolder.h"
#include "sync/cloudsynctransport.h"
#include "sync/syncfolderfiles.h"
#include "sync/synctexts.h"
#include "sync/systemerror.h"

#include "data/core/decodingerror.h"
#include "data/core/json.h"
#include "data/store/store.h"
#include "data/sync/syncissue.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcSyncCycle, "tamsel.sync.cycle")

namespace {

const QString kSynced = QStringLiteral("已同步");
const QString kFailurePrefix = QStringLiteral("暂时无法同步，本机数据已保留。\n");

// The legacy settings: on this desktop the "bookmark" is the old folder's absolute path as
// UTF-8 bytes.
struct CloudFolderBookmark
{
    QByteArray data;
    QString name;
    bool securityScoped = false;

    static CloudFolderBookmark decode(const QByteArray &json)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            // A parse error and a document that is not an object both count as malformed.
            throw DecodingError(DecodingError::Reason::Malformed, QStringLiteral("icloud-sync.json"));
        }
        const QJsonObject object = document.object();
        CloudFolderBookmark bookmark;
        const auto decoded
            = QByteArray::fromBase64Encoding(Json::requiredString(object, QLatin1StringView("data")).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            throw DecodingError(DecodingError::Reason::WrongType, QStringLiteral("data"));
        }
        bookmark.data = *decoded;
        bookmark.name = Json::requiredString(object, QLatin1StringView("name"));
        bookmark.securityScoped = Json::requiredBool(object, QLatin1StringView("securityScoped"));
        return bookmark;
    }
};

// The old folder of a bookmark: an existing directory, links resolved so that the pull's
// no-link rule applies to the files inside only. Runs on the worker.
QString resolveBookmark(const QByteArray &data)
{
    const QString path = QString::fromUtf8(data);
    // A relative path cannot name the old folder, so it is reported as not found.
    if (!QDir::isAbsolutePath(path)) {
        throw SystemError(ENOENT);
    }
    char resolved[PATH_MAX];
    // realpath needs an existing path and follows every link on it; its errno is passed on
    // unchanged.
    if (!::realpath(QFile::encodeName(path).constData(), resolved)) {
        throw SystemError(errno);
    }
    struct stat info = {};
    if (::stat(resolved, &info) != 0) {
        throw SystemError(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        throw SystemError(ENOTDIR);
    }
    return QFile::decodeName(resolved);
}

template<typename T>
qint64 highestTickOf(const SyncRecordMap<T> &records, const QUuid &device)
{
    // -1 stands for a device that appears nowhere; a presence at tick 4 and an edit at tick 7 give
    // 7.
    qint64 highest = -1;
    for (const auto &entry : records) {
        const SyncRecord<T> &record = entry.record;
        if (record.presence.device == device) {
            highest = std::max(highest, record.presence.tick);
        }
        for (const SyncRevision &revision : record.edits) {
            if (revision.device == device) {
                highest = std::max(highest, revision.tick);
            }
        }
    }
    return highest;
}

} // namespace

SyncCycle::SyncCycle(CloudSync &sync, CancelFlag cancel, QObject *parent)
    : QObject(parent)
    , m_sync(sync)
    , m_cancel(std::move(cancel))
{
}

void SyncCycle::start()
{
    try {
        begin();
    } catch (...) {
        // Exceptions thrown synchronously in begin() reach fail like those of later steps.
        fail(std::current_exception());
    }
}

template<typename R, typename Work, typename Next>
void SyncCycle::onWorker(Work work, Next next)
{
    // A worker error is rethrown here, so it and any exception from the next step take the same
    // path to fail.
    m_sync.folder().run<R>(this, std::function<R()>(std::move(work)), [this, next](const CloudSyncFolder::Result<R> &result) {
        try {
            if (result.error) {
                std::rethrow_exception(result.error);
            }
            (this->*next)(*result.value);
        } catch (...) {
            fail(std::current_exception());
        }
    });
}

void SyncCycle::begin()
{
    // The identity is read once; checkAccount compares against it after each return from the
    // worker.
    m_account = m_sync.transport().accountIdentity();
    checkPoint();
    const QString settings = QDir(m_sync.store().directory()).filePath(CloudSync::settingsFileName());
    if (!m_sync.state() && QFileInfo::exists(settings)) {
        // Settings that could not be read at start are never overwritten.
        throw SyncIssue(SyncIssue::Case::invalidData);
    }
    // Saved state of another account stops the cycle instead of merging that folder into this one.
    if (m_sync.state() && m_sync.state()->account != m_account) {
        throw CloudConnectionIssue(CloudConnectionIssue::Case::changedAccount);
    }
    // Without saved state the cycle uses a fresh connection for the current account.
    m_connection = m_sync.state().value_or(CloudSync::Connection { m_account, true, false, std::nullopt });
    if (!m_sync.isEnabled()) {
        // The first save comes before any access to the folder.
        (void)m_sync.store().ensureSyncReplica();
        m_connection.enabled = true;
        m_sync.saveConnection(m_connection);
    }
    // The folder lookup can block on the file system, so it runs on the worker.
    onWorker<QString>(m_sync.transport().syncFolder(), &SyncCycle::onFolder);
}

void SyncCycle::onFolder(const QString &folder)
{
    m_folder = folder;
    checkPoint();
    checkAccount();
    // The device id is taken after the lookup, once the folder is known to be usable.
    m_device = m_sync.store().ensureSyncReplica().device;
    onWorker<CloudPull>(
        [folder, device = m_device, cancel = m_cancel, memory = m_sync.folder().pullMemory()] {
            SyncFolderFiles::createFolder(folder, cancel);
            return SyncFolderFiles::pull(folder, device, cancel, memory.get());
        },
        &SyncCycle::onPull);
}

void SyncCycle::onPull(const CloudPull &pull)
{
    m_pull = pull;
    // Once a cycle has migrated, or when no legacy settings exist, only the sync folder is merged.
    if (m_connection.migrated || !m_sync.hasLegacySettings()) {
        m_quietPossible = pull.unchanged;
        merge(pull.snapshot);
        return;
    }
    const QString path = QDir(m_sync.store().directory()).filePath(CloudSync::legacySettingsFileName());
    // The legacy settings are read here, capped at 1 << 20 bytes; a decoding error ends the cycle
    // through fail.
    const CloudFolderBookmark bookmark = CloudFolderBookmark::decode(SyncFolderFiles::readFile(path, 1 << 20));
    // Resolving with or without security scope is the same on this desktop: one attempt.
    onWorker<CloudPull>([data = bookmark.data, device = m_device, cancel = m_cancel] { return SyncFolderFiles::pull(resolveBookmark(data), device, cancel); },
                        &SyncCycle::onLegacyPull);
}

void SyncCycle::onLegacyPull(const CloudPull &legacy)
{
    // A legacy merge can bring in data the last settled state never saw, so the quiet path is
    // ruled out.
    m_quietPossible = false;
    if (legacy.pendingFiles) {
        // Merging while legacy files are still pending could drop their data, so the cycle stops
        // with its own status.
        throw CloudConnectionIssue(CloudConnectionIssue::Case::pendingMigration);
    }
    // Both snapshots merge into one remote state before the store merge.
    merge(m_pull.snapshot.merging(legacy.snapshot));
}

CloudSync::Settled SyncCycle::settledNow() const
{
    const Store &store = m_sync.store();
    // A clock of 0 stands for a store without a sync replica yet.
    return CloudSync::Settled { m_folder, m_device, store.dataVersion(), store.syncReplica() ? store.syncReplica()->snapshot.clock : 0 };
}

void SyncCycle::merge(const SyncSnapshot &remote)
{
    checkPoint();
    checkAccount();
    m_settled = settledNow();
    // The quiet path needs both an unchanged pull and the same folder, device, data version and
    // clock as the last settled cycle.
    if (m_quietPossible && m_sync.settled() == m_settled) {
        // Every file as the last completed cycle left it and no change here since: that cycle's
        // merge and publish decision hold as they were.
        conclude();
        return;
    }
    m_remote = remote;
    startMerge();
}

void SyncCycle::startMerge()
{
    // The merge starts from the store as it is now, on the main thread; the worker computes
    // against that copy.
    auto merge = std::make_shared<RemoteMerge>(m_sync.store().beginRemoteMerge());
    onWorker<MergeResult>(
        [merge, remote = m_remote, published = m_pull.published, pendingOwnFile = m_pull.pendingOwnFile, device = m_device] {
            if (published) {
                // Our own file carries changes of our device that our replica never made: this
                // data directory was copied to another machine, and both would overwrite one file.
                if (std::max(highestTickOf(published->folders, device), highestTickOf(published->tasks, device)) > merge->clock) {
                    throw CloudConnectionIssue(CloudConnectionIssue::Case::copiedDevice);
                }
            }
            Store::computeRemoteMerge(*merge, remote);
            // Publish only a real difference, judged by snapshot equality: an idle machine must
            // not rewrite its file every cycle. Never over our own file while it is not downloaded.
            MergeResult result { merge, std::nullopt };
            // Nothing is published when the merge was overtaken, our file is still pending, or the
            // folder already holds an equal snapshot.
            if (!merge->overtaken && !pendingOwnFile && (!published || *published != merge->replica.snapshot)) {
                result.publish = merge->replica.snapshot.toJson();
            }
            return result;
        },
        &SyncCycle::onMerged);
}

void SyncCycle::onMerged(const MergeResult &result)
{
    checkPoint();
    checkAccount();
    RemoteMerge &merge = *result.merge;
    // finishRemoteMerge reports false when the store changed since beginRemoteMerge, and then
    // applies nothing.
    const bool applied = m_sync.store().finishRemoteMerge(merge);
    dispose(merge);
    if (!applied) {
        // Edited meanwhile: merged again against what the store holds now, so the edit is kept.
        startMerge();
        return;
    }
    // Taken again after applying, because the merge moved the data version and clock.
    m_settled = settledNow();
    if (!result.publish) {
        conclude();
        return;
    }
    onWorker<bool>(
        [bytes = *result.publish, device = m_device, folder = m_folder, cancel = m_cancel] {
            SyncFolderFiles::publishEncoded(device, bytes, folder, cancel);
            return true;
        },
        &SyncCycle::onPublished);
}

void SyncCycle::dispose(RemoteMerge &merge)
{
    // At 100,000 tasks a replica and a workspace take tens of milliseconds to free.
    m_sync.folder().run<bool>(
        this, [leftover = std::make_shared<RemoteMerge>(std::move(merge))] { return leftover != nullptr; }, [](const CloudSyncFolder::Result<bool> &) {});
}

void SyncCycle::onPublished(bool)
{
    conclude();
}

void SyncCycle::conclude()
{
    checkPoint();
    // Recorded even when the status below is downloading or uploading, so the next cycle can still
    // take the quiet path.
    m_sync.setSettled(m_settled);
    // These early ends leave migrated and lastSync as they were, so the legacy folder is still
    // pulled next cycle.
    if (m_pull.pendingFiles) {
        m_sync.setStatus(SyncTexts::downloading());
        finish();
        return;
    }
    if (m_sync.transport().needsUpload(m_folder + u'/' + SyncFolderFiles::deviceFileName(m_device))) {
        m_sync.setStatus(SyncTexts::uploading());
        finish();
        return;
    }
    // Only a cycle with nothing pending marks the migration done and stamps the last sync.
    m_connection.migrated = true;
    m_connection.lastSync = m_sync.store().now();
    m_sync.saveConnection(m_connection);
    m_sync.setStatus(kSynced);
    finish();
}

void SyncCycle::checkPoint()
{
    throwIfCancelled(m_cancel);
}

void SyncCycle::checkAccount() const
{
    if (m_sync.transport().accountIdentity() != m_account) {
        throw CloudConnectionIssue(CloudConnectionIssue::Case::changedAccount);
    }
}

void SyncCycle::fail(const std::exception_ptr &error)
{
    // A cancelled cycle ends without a status, whatever exception it carries.
    if (m_cancel->load()) {
        finish();
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const SyncCancelled &) {
    } catch (const CloudConnectionIssue &issue) {
        m_sync.setStatus(issue.message());
    } catch (const Error &issue) {
        qCWarning(lcSyncCycle) << "sync cycle failed:" << issue.message();
        m_sync.setStatus(kFailurePrefix + issue.message());
    } catch (const std::bad_alloc &) {
        m_sync.setStatus(kFailurePrefix + SystemError::describe(ENOMEM));
    } catch (const std::exception &issue) {
        qCWarning(lcSyncCycle) << "sync cycle failed:" << issue.what();
        m_sync.setStatus(kFailurePrefix + SystemError::describe(EIO));
    }
    finish();
}

void SyncCycle::finish()
{
    // Guards against emitting finished twice when one path calls finish more than once.
    if (m_finished) {
        return;
    }
    m_finished = true;
    Q_EMIT finished();
}
