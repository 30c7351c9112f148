/*
 * Implements the sync controller: the settings file's JSON form, reading it at construction, and
 * the operations that switch sync on, pause it or forget it. Every operation that must start or
 * stop a cycle goes through restart. restart cancels the current SyncLoop and raises the
 * generation, then starts a new loop only while active and either enabled or connecting, handing
 * it the previous loop. saveConnection and forgetConnection change the file first and the
 * in-memory state only after that. The set* helpers emit their change signal only when the value
 * really changes.
 */
#include "sync/cloudsync.h"

#include "sync/cloudsyncfolder.h"
#include "sync/cloudsynctransport.h"
#include "sync/syncfolderfiles.h"
#include "sync/syncloop.h"
#include "sync/synctexts.h"
#include "sync/systemerror.h"

#include "data/core/decodingerror.h"
#include "data/core/json.h"
#include "data/core/jsonwriter.h"
#include "data/store/continuoustimer.h"
#include "data/store/store.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cerrno>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcCloudSync, "tamsel.sync")

namespace {
const QString kWaiting = QStringLiteral("等待同步");
const QString kPaused = QStringLiteral("已暂停同步");
const QString kUnreadableSettings = QStringLiteral("无法读取同步设置。本机任务已保留。");
const QString kPauseFailedPrefix = QStringLiteral("无法暂停同步。\n");
// Passed to readFile as the size limit for the settings file: 1 << 20 bytes, that is 1 MiB.
constexpr qint64 kSettingsSizeLimit = 1 << 20;

void sleepOnBootClock(QObject *owner, double seconds, std::function<void()> wake)
{
    // CLOCK_BOOTTIME: precise and unaffected by changes of the wall clock.
    auto *timer = new ContinuousTimer(owner);
    // The timer is deleted after its first timeout, and the connection's context is owner, so wake
    // runs at most once and not after owner is destroyed.
    QObject::connect(timer, &ContinuousTimer::timeout, owner, [timer, wake = std::move(wake)] {
        timer->deleteLater();
        wake();
    });
    timer->start(seconds);
}
} // namespace

// --- Connection ---

CloudSync::Connection CloudSync::Connection::decode(const QByteArray &json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Both malformed JSON and a document that is not an object become DecodingError with reason
    // Malformed; missing or mistyped keys throw from the Json helpers.
    if (parseError.error != QJsonParseError::NoError) {
        throw DecodingError(DecodingError::Reason::Malformed, parseError.errorString());
    }
    if (!document.isObject()) {
        throw DecodingError(DecodingError::Reason::Malformed, QStringLiteral("不是 JSON 对象"));
    }
    const QJsonObject object = document.object();
    Connection connection;
    connection.account = Json::requiredString(object, QLatin1StringView("account"));
    connection.enabled = Json::requiredBool(object, QLatin1StringView("enabled"));
    connection.migrated = Json::requiredBool(object, QLatin1StringView("migrated"));
    connection.lastSync = Json::optionalInstant(object, QLatin1StringView("lastSync"));
    return connection;
}

QByteArray CloudSync::Connection::encode() const
{
    JsonWriter writer(JsonWriter::Format::Compact);
    writer.beginObject();
    writer.key(u"account");
    writer.value(QStringView(account));
    writer.key(u"enabled");
    writer.value(enabled);
    writer.key(u"migrated");
    writer.value(migrated);
    // The key is left out when no sync has happened, which matches decode's optional read.
    if (lastSync) {
        writer.key(u"lastSync");
        writer.value(*lastSync, u"lastSync");
    }
    writer.endObject();
    return writer.take();
}

// --- CloudSync ---

QString CloudSync::settingsFileName()
{
    return QStringLiteral("icloud-documents-sync.json");
}

QString CloudSync::legacySettingsFileName()
{
    return QStringLiteral("icloud-sync.json");
}

CloudSync::CloudSync(Store &store, CloudSyncTransport &transport, QObject *parent)
    : SyncController(parent)
    , m_store(store)
    , m_transport(transport)
    , m_folder(new CloudSyncFolder(this))
    , m_sleeper(sleepOnBootClock)
    , m_status(SyncTexts::notSetUp())
{
    connect(&m_transport, &CloudSyncTransport::identityChanged, this, &CloudSync::onIdentityChanged);
    // Only reads the file; no loop starts until restart is called while the controller is active.
    readSettings();
}

CloudSync::~CloudSync()
{
    // Loops first: they refer to the folder worker, which may wait for a stuck job.
    const auto loops = findChildren<SyncLoop *>(Qt::FindDirectChildrenOnly);
    // Without this, QObject would delete the children in creation order, which would destroy
    // m_folder, created in the constructor, before any loop.
    qDeleteAll(loops);
}

void CloudSync::setSleeper(Sleeper sleeper)
{
    m_sleeper = std::move(sleeper);
}

QString CloudSync::filePath(const QString &name) const
{
    return QDir(m_store.directory()).filePath(name);
}

void CloudSync::readSettings()
{
    const QString path = filePath(settingsFileName());
    // A dangling symlink fails exists() but is still read, so its error is reported. When there is
    // neither a file nor a link, the constructor's defaults stay and sync counts as not set up.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        return;
    }
    try {
        const Connection connection = Connection::decode(SyncFolderFiles::readFile(path, kSettingsSizeLimit));
        m_state = connection;
        m_enabled = connection.enabled;
        m_lastSync = connection.lastSync;
        m_status = connection.enabled ? kWaiting : kPaused;
    } catch (const Error &error) {
        qCWarning(lcCloudSync) << path << error.message();
        // m_state stays empty here, so the controller behaves as not set up, while the status
        // tells the user the settings could not be read.
        m_status = kUnreadableSettings;
    }
}

void CloudSync::setActive(bool active)
{
    m_active = active;
}

bool CloudSync::hasLegacySettings() const
{
    if (!QFileInfo::exists(filePath(legacySettingsFileName()))) {
        return false;
    }
    // With no connection yet, or with one not marked as migrated, the legacy file still counts.
    return !m_state || !m_state->migrated;
}

bool CloudSync::canForgetConnection() const
{
    return m_state && !m_enabled && !m_syncing && !m_connecting;
}

void CloudSync::restart()
{
    // previous is kept and handed to the new loop, so the new loop can wait for the cancelled one
    // to end.
    SyncLoop *previous = m_loop;
    if (previous) {
        previous->cancel();
    }
    // The generation is raised even when no new loop starts, so the cancelled loop always sees
    // that it has been overtaken.
    ++m_generation;
    setSyncing(false);
    // When inactive, or when neither enabled nor connecting, the cancelled loop is not replaced
    // and syncing stays false.
    if (!m_active || !(m_enabled || m_connecting)) {
        return;
    }
    setSyncing(true);
    auto *loop = new SyncLoop(*this, m_generation, previous);
    m_loop = loop;
    loop->start();
}

void CloudSync::enable()
{
    if (m_enabled || m_syncing) {
        return;
    }
    // Connecting lets restart start a loop while m_enabled is still false.
    setConnecting(true);
    setStatus(SyncTexts::connecting());
    restart();
}

void CloudSync::syncNow()
{
    // Ignored while sync is off or while a cycle already runs, so repeated clicks never stack
    // cycles.
    if (m_enabled && !m_syncing) {
        restart();
    }
}

void CloudSync::pause()
{
    // There is nothing to pause without a stored connection that is switched on.
    if (!m_state || !m_state->enabled) {
        return;
    }
    Connection paused = *m_state;
    paused.enabled = false;
    try {
        // If the write fails, the state, the running loop and the connecting flag are left as they
        // were, and only the status reports the failure.
        saveConnection(paused);
    } catch (const Error &error) {
        setStatus(kPauseFailedPrefix + error.message());
        return;
    }
    // A pause during the first connection ends the connecting state too; otherwise the restart
    // would start a loop whose cycle switches sync back on.
    setConnecting(false);
    restart();
    setStatus(kPaused);
}

void CloudSync::saveConnection(const Connection &connection)
{
    // The file is written before m_state changes, so a throw here leaves the whole in-memory state
    // as it was.
    SyncFolderFiles::writeAtomically(m_store.directory(), settingsFileName(), connection.encode());
    m_state = connection;
    setEnabled(connection.enabled);
    setLastSync(connection.lastSync);
    Q_EMIT connectionChanged();
}

void CloudSync::forgetConnection()
{
    if (!canForgetConnection()) {
        return;
    }
    // A file that is already gone (ENOENT) counts as forgotten; any other unlink error throws
    // before the state changes.
    if (::unlink(QFile::encodeName(filePath(settingsFileName())).constData()) != 0 && errno != ENOENT) {
        throw SystemError(errno);
    }
    m_state.reset();
    setEnabled(false);
    setLastSync(std::nullopt);
    setStatus(SyncTexts::notSetUp());
    Q_EMIT connectionChanged();
}

void CloudSync::onIdentityChanged()
{
    // A new folder identity only restarts the loop while sync is on or still connecting.
    if (m_enabled || m_connecting) {
        restart();
    }
}

void CloudSync::setStatus(const QString &status)
{
    // Each setter compares first, so an equal value emits no signal and causes no refresh of the
    // panel.
    if (status != m_status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void CloudSync::setEnabled(bool enabled)
{
    if (enabled != m_enabled) {
        m_enabled = enabled;
        Q_EMIT enabledChanged();
    }
}

void CloudSync::setSyncing(bool syncing)
{
    if (syncing != m_syncing) {
        m_syncing = syncing;
        Q_EMIT isSyncingChanged();
    }
}

void CloudSync::setConnecting(bool connecting)
{
    if (connecting != m_connecting) {
        m_connecting = connecting;
        Q_EMIT connectingChanged();
    }
}

void CloudSync::setLastSync(const std::optional<Instant> &lastSync)
{
    if (lastSync != m_lastSync) {
        m_lastSync = lastSync;
        Q_EMIT lastSyncChanged();
    }
}
