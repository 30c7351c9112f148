#include "app/appviews.h"
#include "data/store/datadirectory.h"
#include "data/store/store.h"
#include "preferences/preferencesview.h"
#include "shell/appdelegate.h"
#include "shell/appearanceportal.h"
#include "shell/appscene.h"
#include "shell/daychangemonitor.h"
#include "shell/mainwindow.h"
#include "shell/singleinstance.h"
#include "shell/startup.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "shell/voicesetting.h"
#include "shell/widgetbackupdialogs.h"
#include "sync/cloudsync.h"
#include "sync/cloudsyncpanel.h"
#include "sync/foldersynctransport.h"
#include "tasks/taskpane.h"
#include "updates/onlineupdatecontroller.h"
#include "voice/capture/voicecapturewiring.h"
#include "voice/capture/voicetaskcapture.h"
#include "voice/capture/voicetaskcaptureview.h"
#include "voice/service/speechkeystore.h"
#include "voice/service/voicekeyringbackend.h"
#include "voice/service/voicekeystore.h"
#include "voice/ui/voicecapturepanel.h"
#include "voice/ui/voicecapturescope.h"
#include "voice/ui/voiceentrybutton.h"
#include "voice/ui/voicereviewpanel.h"
#include "voice/ui/voicesettingsform.h"

#include <QApplication>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>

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
    // The desktop's wish for less motion reaches the only animated views, the voice panels.
    QObject::connect(&portal, &AppearancePortal::reducesMotionChanged, &app, [&portal] { VoiceCaptureMotion::setReduceMotion(portal.reducesMotion()); });
    portal.start();
    theme.followDefaults(UserDefaults::standard());

    SingleInstance instance(DataDirectory::path());
    switch (instance.start()) {
    case SingleInstance::Role::Secondary:
        return 0;
    case SingleInstance::Role::Blocked:
        QMessageBox::critical(nullptr, QStringLiteral("Tamsel无法启动"), instance.problem());
        return 1;
    case SingleInstance::Role::Primary:
        // Only while the lock is held is no other process writing beside them.
        DataDirectory::removeLeftovers(DataDirectory::path());
        break;
    case SingleInstance::Role::Unguarded:
        break;
    }

    Store &store = Store::shared();
    // One key store for the app; the seeding reads it on a thread of its own.
    auto keyring = std::make_shared<VoiceKeyringBackend>();
    auto keys = std::make_shared<VoiceKeyStore>(keyring);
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
    QNetworkAccessManager network;
    VoiceCaptureWiring voiceWiring;
    voiceWiring.chatKeys = keys;
    voiceWiring.speechKey = [keyring] { return SpeechKeyStore(keyring).readKey(); };
    voiceWiring.defaults = &UserDefaults::standard();
    voiceWiring.network = &network;
    voiceWiring.clock = &store.clock();
    auto capture = std::make_unique<VoiceTaskCapture>(makeVoiceCaptureEffects(voiceWiring));
    // The panels read the controller through this view; it outlives the window that owns both.
    VoiceTaskCaptureView voiceView(*capture, store);
    services.voice = std::move(capture);
    QPointer<VoiceCaptureScope> voiceScope;
    services.views = AppViews::make(store);
    services.views.taskPane = [&store, &voiceView, &voiceScope](QWidget *parent) {
        auto *pane = new TaskPane(store, UserDefaults::standard(), parent);
        auto *entry = new VoiceEntryButton(&voiceView, true);
        pane->setVoiceInput(entry);
        if (voiceScope) {
            voiceScope->setEntryButton(entry);
        }
        return pane;
    };
    // The sheet asks for each pane's content afresh on every pane change.
    PreferencesView::Panes preferencePanes;
    preferencePanes.voice = [keyring, &network](QWidget *parent) -> QWidget * {
        return new VoiceSettingsForm({ &UserDefaults::standard(), keyring, nullptr, &network, {} }, true, parent);
    };
    preferencePanes.sync
        = [&sync, &syncFolder](QWidget *parent) -> QWidget * { return new CloudSyncPanel(sync, syncFolder, CloudSyncPanel::systemDialogs(), parent); };
    services.views.preferences = [&store, &backups, preferencePanes](QWidget *parent) -> QDialog * {
        return new PreferencesView(store, OnlineUpdateController::shared(),
                                   PreferencesView::Services::bundled(UserDefaults::standard(), backups, preferencePanes), parent);
    };
    MainWindow window(store, delegate, backups, std::move(services));
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate, &AppDelegate::showMain);
    // The capture panels lie over the whole window content, with a hole around the entry button.
    voiceScope = new VoiceCaptureScope(&voiceView, window.rootView(), &UserDefaults::standard());
    voiceScope->watchStore(&store);
    voiceScope->setReviewPanel(new VoiceReviewPanel(&voiceView));
    voiceScope->setEntryButton(window.rootView()->findChild<VoiceEntryButton *>());

    delegate.applicationDidFinishLaunching();
    scene.startCloudSync();
    return app.exec();
}
