#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QAction;

// What the shell needs of the update controller: the two hooks it consults before it installs
// (save the workspace first, and is anything running that must finish first), starting it,
// checking on request and resuming an installation that waited. The update module implements
// it; without one the shell offers no update check.
class UpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    // Throws when the data could not be saved; the installation then keeps waiting.
    using RelaunchPreparation = std::function<void()>;
    // A text means "not now" and is shown as the controller's status.
    using ActivityIssue = std::function<std::optional<QString>()>;

    using QObject::QObject;
    ~UpdateController() override;

    [[nodiscard]] const RelaunchPreparation &prepareToRelaunch() const { return m_prepareToRelaunch; }
    void setPrepareToRelaunch(RelaunchPreparation hook) { m_prepareToRelaunch = std::move(hook); }
    [[nodiscard]] const ActivityIssue &activityIssue() const { return m_activityIssue; }
    void setActivityIssue(ActivityIssue hook) { m_activityIssue = std::move(hook); }

    [[nodiscard]] virtual bool canCheckForUpdates() const = 0;
    // Once at launch, after prepareToRelaunch is set.
    virtual void start() = 0;
    virtual void checkForUpdates() = 0;
    virtual void resumePendingInstallation() = 0;

    // A "检查更新…" command anywhere (menu bar, tray) enabled exactly while `controller` can
    // check and running its check; without a controller it stays disabled.
    static void bindCheckCommand(QAction *command, UpdateController *controller);

Q_SIGNALS:
    void canCheckForUpdatesChanged();

private:
    RelaunchPreparation m_prepareToRelaunch;
    ActivityIssue m_activityIssue;
};
