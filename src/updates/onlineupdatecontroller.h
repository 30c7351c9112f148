#pragma once

#include "updateengine.h"

#include "shell/updatecontroller.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The one object through which the app checks for and installs new versions of itself. It
// checks the bundled update settings strictly before the updater may run, keeps a Chinese
// status line, refuses every check while voice or sync is busy, and holds a downloaded update
// until the app is idle and the workspace saved.
class OnlineUpdateController final
    : public UpdateController
    , private UpdateEngineDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool available READ isAvailable NOTIFY availableChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates NOTIFY
                   automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(bool installationPaused READ isInstallationPaused NOTIFY installationPausedChanged)

public:
    // `information` holds the update settings; `feedAddress` and `publicKey` are the values
    // they must equal; `makeEngine` builds the updater on start, once the settings passed.
    OnlineUpdateController(QVariantMap information, QString feedAddress, QString publicKey, UpdateEngineFactory makeEngine, QObject *parent = nullptr);
    ~OnlineUpdateController() override;

    // The process's controller over this build's settings and the signed-feed updater, made
    // on first use (a QApplication must exist; it owns the controller).
    [[nodiscard]] static OnlineUpdateController &shared();

    // The updater started successfully.
    [[nodiscard]] bool isAvailable() const { return m_available; }
    [[nodiscard]] bool canCheckForUpdates() const override { return m_canCheckForUpdates; }
    // The updater's daily check is on.
    [[nodiscard]] bool automaticallyChecksForUpdates() const { return m_automaticallyChecksForUpdates; }
    [[nodiscard]] QString statusText() const { return m_statusText; }
    // A downloaded update waits for resumePendingInstallation.
    [[nodiscard]] bool isInstallationPaused() const { return m_installationPaused; }
    [[nodiscard]] bool isStarted() const { return m_started; }
    [[nodiscard]] const QVariantMap &information() const { return m_information; }

    // Once; a failure shows only in the status text and is never retried in this process.
    void start() override;
    // Nothing while no check may start; the activity text while busy; otherwise a user check.
    void checkForUpdates() override;
    // Nothing without a waiting installation; otherwise installs unless busy or the save fails.
    void resumePendingInstallation() override;
    // Reads the updater's flags into canCheckForUpdates and automaticallyChecksForUpdates.
    void refreshFlags();
    // The daily-check switch: nothing until the updater runs; sets its flag and reads it back,
    // so the switch always shows the updater's own value.
    void setAutomaticallyChecksForUpdates(bool enabled);

Q_SIGNALS:
    void availableChanged();
    void automaticallyChecksForUpdatesChanged();
    void statusTextChanged();
    void installationPausedChanged();

private:
    // The updater's callbacks.
    [[nodiscard]] std::optional<QString> feedAddress() const override;
    [[nodiscard]] QList<std::pair<QString, QString>> feedParameters(bool sendingSystemProfile) const override;
    [[nodiscard]] std::optional<UpdateError> mayPerformCheck(UpdateCheckKind kind) override;
    void didFindValidUpdate(const UpdateItem &item) override;
    void didNotFindUpdate(const UpdateError &error) override;
    bool shouldPostponeRelaunch(const UpdateItem &item, std::function<void()> installation) override;
    void didFinishUpdateCycle(UpdateCheckKind kind, const std::optional<UpdateError> &error) override;

    [[nodiscard]] std::optional<QString> currentActivityIssue() const;
    // Observation handlers: they may run on any thread, so they only queue a refresh here.
    void onUpdaterFlagChanged();

    void setAvailable(bool available);
    void setCanCheck(bool canCheck);
    void setAutomaticFlag(bool enabled);
    void setStatusText(const QString &text);
    void setInstallationPaused(bool paused);

    bool m_available = false;
    bool m_canCheckForUpdates = false;
    bool m_automaticallyChecksForUpdates = false;
    QString m_statusText;
    bool m_installationPaused = false;
    bool m_started = false;
    std::function<void()> m_pendingInstallation;
    const QVariantMap m_information;
    const QString m_feedAddress;
    const QString m_publicKey;
    const UpdateEngineFactory m_makeEngine;
    std::unique_ptr<UpdateEngine> m_controller;
    QList<QMetaObject::Connection> m_observations;
};
