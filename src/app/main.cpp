#include "calendar/calendarpane.h"
#include "calendar/calendartaskeditor.h"
#include "calendar/dayagenda.h"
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
#include "sync/cloudsync.h"
#include "sync/foldersynctransport.h"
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

    // Sync goes through the folder the user chooses in the sync settings; the controller lives
    // as long as the application and restarts itself when that folder changes.
    FolderSyncTransport syncFolder(store.directory());
    CloudSync sync(store, syncFolder);
    UpdateController *updates = &OnlineUpdateController::shared();
    AppScene scene(&sync, updates);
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
    services.views.calendarPane = [&store](QWidget *parent) {
        CalendarViews views;
        views.agenda = &DayAgenda::sheet;
        views.editor = &CalendarTaskEditor::sheet;
        return new CalendarPane(store, store.clock(), std::move(views), parent);
    };
    MainWindow window(store, delegate, backups, std::move(services));
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::showMain);

    delegate.applicationDidFinishLaunching();
    scene.startCloudSync();
    return app.exec();
}
