#include "onlineupdatecontroller.h"

#include "signedfeedupdater.h"
#include "updateconfiguration.h"
#include "updateinstallprompt.h"
#include "updatesettings.h"

#include "shell/userdefaults.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>

namespace {

// Waits for this process to end, so the new one does not meet the old one's instance lock,
// then runs the new program. Both values are arguments of the script, never part of its text.
void relaunch(const QString &launcherPath)
{
    const QString script = QStringLiteral("while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"");
    QProcess::startDetached(
        QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), script, QStringLiteral("tamsel-relaunch"), QString::number(QCoreApplication::applicationPid()), launcherPath });
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}

} // namespace

OnlineUpdateController &OnlineUpdateController::shared()
{
    // Owned by the application object, so it goes before Qt's own teardown.
    static OnlineUpdateController *const controller = [] {
        const UpdateSettings &settings = UpdateSettings::bundled();
        const std::optional<VersionedInstall> install = VersionedInstall::locate(QCoreApplication::applicationFilePath());
        QVariantMap information = settings.information();
        // A copy installed by the system's package manager, or a build run in place, has no
        // tree of its own to update: its settings then say so, and the check reports it.
        if (!install) {
            information.insert(QLatin1String(UpdateConfiguration::kUseInstallerService), false);
        }
        auto makeEngine = [install, &settings](UpdateEngineDelegate &delegate) -> std::unique_ptr<UpdateEngine> {
            SignedFeedUpdater::Options options;
            options.publicKey = settings.builtInPublicKey();
            options.currentBuild = settings.buildNumber();
            options.architecture = QSysInfo::buildCpuArchitecture();
            options.stagingDirectory = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/tamsel-updates");
            options.install = install;
            options.userAgent = QStringLiteral("Tamsel/") + settings.shortVersion();
            options.confirmInstall = &UpdateInstallPrompt::ask;
            options.relaunch = &relaunch;
            return std::make_unique<SignedFeedUpdater>(delegate, UserDefaults::standard(), std::move(options));
        };
        return new OnlineUpdateController(information, settings.builtInFeedAddress(), settings.builtInPublicKey(), makeEngine, QCoreApplication::instance());
    }();
    return *controller;
}
