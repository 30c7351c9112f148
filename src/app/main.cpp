#include "data/store/datadirectory.h"
#include "data/store/store.h"
#include "shell/appdelegate.h"
#include "shell/appearanceportal.h"
#include "shell/appscene.h"
#include "shell/daychangemonitor.h"
#include "shell/mainwindow.h"
#include "shell/sidebar.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "shell/voicesetting.h"
#include "shell/widgetbackupdialogs.h"
#include "tasks/taskdetail.h"
#include "tasks/taskpane.h"
#include "updates/onlineupdatecontroller.h"
#include "voice/voicekeyringbackend.h"
#include "voice/voicekeystore.h"

#include <QApplication>

#include <chrono>
#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Startup::setNames(app);
    // Closing the window hides it while a tray can reopen it; quitting is always explicit.
    QApplication::setQuitOnLastWindowClosed(false);
    Startup::installChinese(app);
    Startup::installFonts(app);

    ThemeProvider theme;
    AppearancePortal portal;
    QObject::connect(&portal, &AppearancePortal::colorSchemeChanged, &theme, [&theme, &portal] { theme.setSystemPreference(portal.colorScheme()); });
    portal.start();
    theme.followDefaults(UserDefaults::standard());

    SingleInstance instance(DataDirectory::path());
    if (instance.start() == SingleInstance::Role::Secondary) {
        return 0;
    }

    Store &store = Store::shared();
    // One key store for the app; the seeding reads it on a thread of its own.
    auto keys = std::make_shared<VoiceKeyStore>(std::make_shared<VoiceKeyringBackend>());
    seedVoiceAIEnabled(
        UserDefaults::standard(), [keys] { return keys->readKey(); }, std::chrono::seconds(3));

    // The sync and voice controllers are wired here once their modules exist; until then there
    // are none and the shell offers nothing of them.
    SyncController *sync = nullptr;
    UpdateController *updates = &OnlineUpdateController::shared();
    AppScene scene(sync, updates);
    DayChangeMonitor dayChanges;
    WidgetBackupDialogs backups;
    AppDelegate delegate(store, updates);
    RootView::Services services;
    services.syncIsBusy = scene.syncIsBusy();
    services.now = [&store] { return store.now(); };
    services.updates = updates;
    services.dayChanges = &dayChanges;
    services.views.sidebar = [&store](QWidget *parent) { return new Sidebar(store, parent); };
    services.views.taskPane = [&store](QWidget *parent) { return new TaskPane(store, UserDefaults::standard(), parent); };
    services.views.taskDetail = [&store](QWidget *parent) { return new TaskDetail(store, parent); };
    MainWindow window(store, delegate, backups, std::move(services));
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::showMain);

    delegate.applicationDidFinishLaunching();
    scene.startCloudSync();
    return app.exec();
}
