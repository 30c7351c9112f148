#pragma once

#include "shell/synccontroller.h"

#include "data/core/instant.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class CloudSyncFolder;
class CloudSyncTransport;
class Store;
class SyncLoop;

// The one controller of sync: owns the sync settings file "icloud-documents-sync.json",
// publishes what the panel and the shell show, and runs the loop: one cycle, then a 12-second
// sleep, for as long as sync is switched on. Everything here runs on the main thread; file work
// goes to the folder worker. A generation counter raised by every restart keeps an overtaken
// loop from touching the state, and each new loop waits for the previous one to end, so two
// cycles never run at once.
class CloudSync : public SyncController
{
    Q_OBJECT
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<Instant> lastSync READ lastSync NOTIFY lastSyncChanged)
    Q_PROPERTY(bool connecting READ isConnecting NOTIFY connectingChanged)

public:
    // The settings as stored: the account (here the folder identity) first connected with.
    struct Connection
    {
        QString account;
        bool enabled = false;
        bool migrated = false;
        std::optional<Instant> lastSync;

        friend bool operator==(const Connection &a, const Connection &b) = default;

        // "account", "enabled" and "migrated" required, "lastSync" optional; other keys are
        // ignored. Throws DecodingError.
        [[nodiscard]] static Connection decode(const QByteArray &json);
        // Compact, members in the stored order. Throws EncodingError.
        [[nodiscard]] QByteArray encode() const;
    };

    // Starts a sleep of `seconds` owned by `owner`: `wake` runs once when it ends and never
    // after `owner` is gone. Production counts on CLOCK_BOOTTIME; tests fire it by hand.
    using Sleeper = std::function<void(QObject *owner, double seconds, std::function<void()> wake)>;

    static constexpr double kSleepSeconds = 12;
    static QString settingsFileName();
    static QString legacySettingsFileName();

    // Reads the settings file; starts no loop.
    CloudSync(Store &store, CloudSyncTransport &transport, QObject *parent = nullptr);
    ~CloudSync() override;

    void setSleeper(Sleeper sleeper);

    // --- State ---
    [[nodiscard]] bool isEnabled() const override { return m_enabled; }
    [[nodiscard]] bool isSyncing() const override { return m_syncing; }
    [[nodiscard]] bool isConnecting() const override { return m_connecting; }
    [[nodiscard]] bool isActive() const override { return m_active; }
    void setActive(bool active) override;
    [[nodiscard]] const QString &status() const { return m_status; }
    [[nodiscard]] const std::optional<Instant> &lastSync() const { return m_lastSync; }
    [[nodiscard]] const std::optional<Connection> &state() const { return m_state; }
    [[nodiscard]] qint64 generation() const { return m_generation; }
    [[nodiscard]] Store &store() const { return m_store; }
    [[nodiscard]] CloudSyncTransport &transport() const { return m_transport; }
    [[nodiscard]] CloudSyncFolder &folder() const { return *m_folder; }
    // The legacy settings file exists and no cycle has completed a migration yet.
    [[nodiscard]] bool hasLegacySettings() const;
    // Whether a connection can be forgotten now: one exists, sync is off and no cycle runs.
    [[nodiscard]] bool canForgetConnection() const;

    // --- Operations ---
    void restart() override;
    // The panel's switch: does nothing while on or while a cycle runs.
    void enable();
    // Runs a cycle now when on and idle.
    void syncNow();
    // Switches sync off, keeping the account, the migration flag and the last sync.
    void pause();
    // Writes the settings, then takes them as the state. Throws the encoder's or the file's
    // error and changes nothing then.
    void saveConnection(const Connection &connection);
    // Back to "not set up" before another sync folder is chosen: removes the settings file,
    // keeping the store's replica and device. Throws SystemError; does nothing unless
    // canForgetConnection().
    void forgetConnection();

    // For the cycle.
    void setStatus(const QString &status);
    // The store as the last cycle that completed its merge and publish left it, with its folder
    // and device: a cycle that finds them so, and every device file as it was, merges and
    // publishes nothing. Every change of the replica but a merge's comes with a change of the
    // workspace, and every stamp moves the replica's clock.
    struct Settled
    {
        QString folder;
        QUuid device;
        quint64 dataVersion = 0;
        qint64 clock = 0;

        friend bool operator==(const Settled &, const Settled &) = default;
    };
    [[nodiscard]] const std::optional<Settled> &settled() const { return m_settled; }
    void setSettled(const std::optional<Settled> &settled) { m_settled = settled; }

Q_SIGNALS:
    void statusChanged();
    void lastSyncChanged();
    void connectingChanged();
    // state() changed (written, read or forgotten).
    void connectionChanged();

private:
    friend class SyncLoop;

    void readSettings();
    void setEnabled(bool enabled);
    void setSyncing(bool syncing);
    void setConnecting(bool connecting);
    void setLastSync(const std::optional<Instant> &lastSync);
    void onIdentityChanged();
    [[nodiscard]] QString filePath(const QString &name) const;

    Store &m_store;
    CloudSyncTransport &m_transport;
    CloudSyncFolder *m_folder = nullptr;
    Sleeper m_sleeper;

    bool m_enabled = false;
    QString m_status;
    std::optional<Instant> m_lastSync;
    bool m_syncing = false;
    std::optional<Connection> m_state;
    QPointer<SyncLoop> m_loop;
    qint64 m_generation = 0;
    bool m_active = false;
    bool m_connecting = false;
    std::optional<Settled> m_settled;
};
