/*
 * Drives CloudSyncPanel over a SyncDevice from the sync harness, with stubbed folder and confirm
 * dialogs, and reads what the panel shows through child widgets found by object name. The tests
 * move the controller through its states (new, running, paused, mid-cycle) and press buttons by
 * mouse or by accessibility action. They check the status text, button visibility and enablement,
 * the folder path and the legacy footer. Layout and theme tests compare the panel against the form
 * margins and against a freshly opened panel; the screenshot test runs only when its directory
 * variable is set.
 */
#include "sync/cloudsyncpanel.h"

#include "lookcomparison.h"
#include "syncharness.h"

#include "shell/formsection.h"
#include "shell/themeprovider.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Dialogs that answer what the test set and count how often they were asked.
struct StubDialogs
{
    // The path the folder dialog stub returns.
    QString folder;
    // The answer the confirmation dialog stub gives.
    bool confirm = false;
    // These counters let tests prove that a dialog was, or was not, asked.
    int folderAsked = 0;
    int confirmAsked = 0;

    CloudSyncPanel::Dialogs dialogs()
    {
        // The lambdas capture this, so the stub must outlive the panel that holds them.
        return { [this](QWidget *, const QString &) {
                    ++folderAsked;
                    return folder;
                },
                 [this](QWidget *) {
                     ++confirmAsked;
                     return confirm;
                 } };
    }
};

// Finds a button the way assistive tools do, by accessible role and accessible name; it returns
// null when no button matches.
QAccessibleInterface *accessibleButton(QWidget *panel, const QString &name)
{
    for (QAbstractButton *button : panel->findChildren<QAbstractButton *>()) {
        QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(button);
        if (interface && interface->role() == QAccessible::Button && interface->text(QAccessible::Name) == name) {
            return interface;
        }
    }
    return nullptr;
}

QString textOf(const QWidget *panel, const QString &objectName)
{
    const auto *label = panel->findChild<QLabel *>(objectName);
    // A placeholder instead of null lets QCOMPARE report a missing label as a text mismatch rather
    // than crash.
    return label ? label->text() : QStringLiteral("<missing>");
}

bool shown(const QWidget *panel, const QString &objectName)
{
    const auto *widget = panel->findChild<QWidget *>(objectName);
    // isVisibleTo() checks visibility relative to the panel, so it works even before the panel
    // itself is shown.
    return widget && widget->isVisibleTo(const_cast<QWidget *>(panel));
}

} // namespace

class CloudSyncPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void followsTheControllerStates_data();
    void followsTheControllerStates();
    void showsSyncingOverAnErrorDuringACycle();
    void buttonsWorkThroughAccessibility_data();
    void buttonsWorkThroughAccessibility();
    void pausePressedDuringACycleShowsPausedAtOnce();
    void choosingTheFirstFolderAsksNoConfirmation();
    void choosingAnotherFolderAfterAConnectionAsksFirst_data();
    void choosingAnotherFolderAfterAConnectionAsksFirst();
    void folderCannotBeChangedWhileSyncIsOn();
    void legacyFooterShowsUntilAMigrationCompletes();
    void looksAsTheOtherPanesDo_data();
    void looksAsTheOtherPanesDo();
    void everyColourFollowsAThemeSwitchWhileOpen_data();
    void everyColourFollowsAThemeSwitchWhileOpen();
    void screenshots();
};

void CloudSyncPanelTest::initTestCase()
{
    // The Chinese locale fixes the date format that the last-sync text is compared with.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void CloudSyncPanelTest::followsTheControllerStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("lastSync");
    QTest::addColumn<bool>("enableShown");

    // A never-connected device has no last sync, so the empty lastSync means the label must be
    // hidden.
    QTest::newRow("never set up") << QStringLiteral("new") << QStringLiteral("未开启文件夹同步") << QString() << true;
    // 2025-03-05 10:00 in Shanghai.
    QTest::newRow("running, between cycles") << QStringLiteral("running") << QStringLiteral("已同步") << QStringLiteral("3月5日 上午10:00") << false;
    QTest::newRow("paused") << QStringLiteral("paused") << QStringLiteral("已暂停同步") << QStringLiteral("3月5日 上午10:00") << true;
}

void CloudSyncPanelTest::followsTheControllerStates()
{
    QFETCH(QString, state);
    QFETCH(QString, status);
    QFETCH(QString, lastSync);
    QFETCH(bool, enableShown);

    QTemporaryDir root;
    SyncDevice device(root.path());
    StubDialogs stubs;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    // Every row except new connects first; the paused row then also pauses, so it has a last sync
    // as well.
    if (state != u"new") {
        QVERIFY(device.connect());
    }
    if (state == u"paused") {
        device.sync().pause();
    }
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), status);
    QCOMPARE(shown(&panel, QStringLiteral("syncLastSync")), !lastSync.isEmpty());
    if (!lastSync.isEmpty()) {
        QCOMPARE(textOf(&panel, QStringLiteral("syncLastSync")), lastSync);
    }
    // In each row, exactly one of the two groups is shown: the enable button, or the sync-now and
    // pause buttons.
    QCOMPARE(shown(&panel, QStringLiteral("enable-cloud-sync")), enableShown);
    QCOMPARE(shown(&panel, QStringLiteral("syncNow")), !enableShown);
    QCOMPARE(shown(&panel, QStringLiteral("pauseSync")), !enableShown);
    // The folder path shows the transport's root even before any connection.
    QCOMPARE(textOf(&panel, QStringLiteral("syncFolderPath")), root.path());
}

void CloudSyncPanelTest::showsSyncingOverAnErrorDuringACycle()
{
    QTemporaryDir base;
    // A root that does not exist makes the connection end in an error status, which the test reads
    // back instead of hard-coding it.
    SyncDevice device(base.filePath(QStringLiteral("missing")));
    StubDialogs stubs;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    QVERIFY(device.connect());
    const QString error = device.sync().status();
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), error);

    // Firing the sleeper starts a cycle, and exactly one is expected to fire.
    QCOMPARE(device.sleeper.fire(), 1);
    // While the cycle runs, the syncing text replaces the error, sync now is disabled and pause
    // still works.
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), QStringLiteral("正在同步…"));
    QVERIFY(!panel.findChild<QAbstractButton *>(QStringLiteral("syncNow"))->isEnabled());
    QVERIFY(panel.findChild<QAbstractButton *>(QStringLiteral("pauseSync"))->isEnabled());
    QVERIFY(device.finishCycle());
    // Once the cycle ends, the earlier error returns, because the folder is still missing.
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), error);
}

void CloudSyncPanelTest::buttonsWorkThroughAccessibility_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("after");

    QTest::newRow("switch on") << QStringLiteral("new") << QStringLiteral("开启文件夹同步") << QStringLiteral("enable-cloud-sync") << QStringLiteral("已同步");
    QTest::newRow("sync now") << QStringLiteral("running") << QStringLiteral("立即同步") << QStringLiteral("syncNow") << QStringLiteral("已同步");
    QTest::newRow("pause") << QStringLiteral("running") << QStringLiteral("暂停同步") << QStringLiteral("pauseSync") << QStringLiteral("已暂停同步");
    // An after value of "folder" marks the row that checks the transport root instead of a status.
    QTest::newRow("choose folder") << QStringLiteral("new") << QStringLiteral("选择文件夹…") << QStringLiteral("chooseSyncFolder") << QStringLiteral("folder");
}

void CloudSyncPanelTest::buttonsWorkThroughAccessibility()
{
    QFETCH(QString, before);
    QFETCH(QString, name);
    QFETCH(QString, objectName);
    QFETCH(QString, after);

    QTemporaryDir root;
    QTemporaryDir other;
    SyncDevice device(root.path());
    StubDialogs stubs;
    // The stub answers with another directory, which only the choose-folder row uses.
    stubs.folder = other.path();
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    panel.show();
    if (before == u"running") {
        QVERIFY(device.connect());
        // Moving the clock on lets a manual sync produce a later last-sync time than the
        // connection did.
        device.fixture.clock.advance(60);
    }
    QAccessibleInterface *button = accessibleButton(&panel, name);
    QVERIFY(button);
    // The button found must be the expected widget, not some other button with the same accessible
    // name.
    QCOMPARE(button->object()->objectName(), objectName);
    QVERIFY(button->actionInterface());
    QVERIFY(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // A button's press action clicks it the way a pointer does (Qt animates the click).
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    if (after == u"folder") {
        // QTRY waits because the press completes through the event loop.
        QTRY_COMPARE(device.transport->root(), other.path());
        QCOMPARE(textOf(&panel, QStringLiteral("syncFolderPath")), other.path());
        return;
    }
    if (name == u"立即同步") {
        // Sync now is shown to have worked when lastSync reaches the advanced clock time.
        QTRY_COMPARE(device.sync().lastSync(), device.store().now());
    }
    QTRY_COMPARE(device.sync().status(), after);
    // Finishing the worker's cycle shows the status still holds after the work ends, not only
    // while it runs.
    QVERIFY(device.finishCycle());
    QCOMPARE(device.sync().status(), after);
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), after);
}

void CloudSyncPanelTest::pausePressedDuringACycleShowsPausedAtOnce()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    StubDialogs stubs;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    panel.show();
    QVERIFY(device.connect());
    // A cycle is started and left running when pause is clicked.
    QCOMPARE(device.sleeper.fire(), 1);
    QTest::mouseClick(panel.findChild<QAbstractButton *>(QStringLiteral("pauseSync")), Qt::LeftButton);
    // The paused text shows at once, before the worker finishes.
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), QStringLiteral("已暂停同步"));
    QVERIFY(shown(&panel, QStringLiteral("enable-cloud-sync")));
    // Once the worker drains, the finished cycle must not overwrite the paused status.
    drainWorker(device.sync());
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), QStringLiteral("已暂停同步"));
}

void CloudSyncPanelTest::choosingTheFirstFolderAsksNoConfirmation()
{
    QTemporaryDir data;
    QTemporaryDir chosen;
    StoreFixture fixture;
    fixture.open();
    // A bare store and transport are used instead of SyncDevice, so no connection has ever been
    // made.
    FolderSyncTransport transport(fixture.path());
    CloudSync sync(fixture.store(), transport);
    StubDialogs stubs;
    stubs.folder = chosen.path();
    CloudSyncPanel panel(sync, transport, stubs.dialogs());
    // With no connection yet, the path label shows the not-chosen text.
    QCOMPARE(textOf(&panel, QStringLiteral("syncFolderPath")), QStringLiteral("未选择"));

    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("chooseSyncFolder")), Qt::LeftButton);
    QCOMPARE(stubs.folderAsked, 1);
    // On a first choice the folder dialog is asked but no confirmation is, and the transport takes
    // the new root.
    QCOMPARE(stubs.confirmAsked, 0);
    QCOMPARE(transport.root(), chosen.path());
    QCOMPARE(textOf(&panel, QStringLiteral("syncFolderPath")), chosen.path());
}

void CloudSyncPanelTest::choosingAnotherFolderAfterAConnectionAsksFirst_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void CloudSyncPanelTest::choosingAnotherFolderAfterAConnectionAsksFirst()
{
    QFETCH(bool, confirm);

    QTemporaryDir root;
    QTemporaryDir other;
    SyncDevice device(root.path());
    QVERIFY(device.connect());
    // Pausing enables the folder button, which stays disabled while sync is on.
    device.sync().pause();
    // The device id is recorded to show that changing folder keeps the replica's identity.
    const QUuid deviceID = device.store().syncReplica()->device;
    StubDialogs stubs;
    stubs.folder = other.path();
    stubs.confirm = confirm;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());

    QTest::mouseClick(panel.findChild<QPushButton *>(QStringLiteral("chooseSyncFolder")), Qt::LeftButton);
    QCOMPARE(stubs.confirmAsked, 1);
    QCOMPARE(device.transport->root(), confirm ? other.path() : root.path());
    // Confirming removes the settings file; declining leaves it in place.
    QCOMPARE(QFileInfo::exists(device.settingsPath()), !confirm);
    QCOMPARE(device.store().syncReplica()->device, deviceID);
    // When confirmed, the panel returns to the never-set-up text; when declined, it stays paused
    // at the old root.
    QCOMPARE(textOf(&panel, QStringLiteral("syncStatus")), confirm ? QStringLiteral("未开启文件夹同步") : QStringLiteral("已暂停同步"));
    if (confirm) {
        // The new folder connects as a first connection, not as another account.
        QVERIFY(device.connect());
        QCOMPARE(device.sync().status(), QStringLiteral("已同步"));
    }
}

void CloudSyncPanelTest::folderCannotBeChangedWhileSyncIsOn()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    StubDialogs stubs;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    // The choose button follows the on/off state: enabled before connecting, disabled while
    // running and enabled again after pause.
    QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("chooseSyncFolder"))->isEnabled());
    QVERIFY(device.connect());
    QVERIFY(!panel.findChild<QPushButton *>(QStringLiteral("chooseSyncFolder"))->isEnabled());
    device.sync().pause();
    QVERIFY(panel.findChild<QPushButton *>(QStringLiteral("chooseSyncFolder"))->isEnabled());
}

void CloudSyncPanelTest::legacyFooterShowsUntilAMigrationCompletes()
{
    QTemporaryDir root;
    QTemporaryDir legacy;
    SyncDevice device(root.path());
    // The legacy settings file carries the base64 of a folder path in its data member, and the
    // controller is rebuilt afterwards so it sees the file.
    device.fixture.writeFile(CloudSync::legacySettingsFileName(),
                             QByteArray(R"({"data":")") + legacy.path().toUtf8().toBase64() + R"(","name":"Tamsel","securityScoped":false})");
    device.makeController();
    StubDialogs stubs;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    // The footer shows until a connection completes the migration, and then it hides.
    QVERIFY(shown(&panel, QStringLiteral("syncLegacyFooter")));
    QCOMPARE(textOf(&panel, QStringLiteral("syncLegacyFooter")), QStringLiteral("开启时会合并此前同步到旧版同步文件夹的Tamsel数据。"));
    QVERIFY(device.connect());
    QVERIFY(!shown(&panel, QStringLiteral("syncLegacyFooter")));
}

void CloudSyncPanelTest::looksAsTheOtherPanesDo_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("not set up") << false;
    QTest::newRow("synced") << true;
}

// The pane repeated the sheet's title and started 4 px further left than the other panes.
void CloudSyncPanelTest::looksAsTheOtherPanesDo()
{
    QFETCH(bool, connected);
    QTemporaryDir root;
    SyncDevice device(root.path());
    if (connected) {
        QVERIFY(device.connect());
    }
    StubDialogs stubs;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    // A fixed size keeps the section positions from depending on the default window size.
    panel.resize(520, 460);
    panel.show();

    for (const QLabel *label : panel.findChildren<QLabel *>()) {
        QVERIFY2(label->text() != CloudSyncPanel::title(), "the sheet already shows the title");
    }
    // The panel uses the same form-page margins as the other panes.
    QCOMPARE(panel.layout()->contentsMargins(), FormPage::kMargins);
    const QList<FormSection *> sections = panel.findChildren<FormSection *>();
    // Three sections exist; every one that is visible must start at the left margin.
    QCOMPARE(sections.size(), 3);
    int shownSections = 0;
    for (const FormSection *section : sections) {
        if (section->isVisibleTo(&panel)) {
            ++shownSections;
            // Each visible section's left edge, mapped into panel coordinates, must equal the left
            // margin, so no section sits further left.
            QCOMPARE(section->mapTo(&panel, QPoint(0, 0)).x(), FormPage::kMargins.left());
        }
    }
    // The status section and the buttons for sync on or for sync off.
    QCOMPARE(shownSections, 2);
}

void CloudSyncPanelTest::everyColourFollowsAThemeSwitchWhileOpen_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("toDark");

    // Each direction is tried with the panel both not set up and connected.
    for (const bool toDark : { true, false }) {
        const char *direction = toDark ? "浅色 → 深色" : "深色 → 浅色";
        QTest::addRow("not set up, %s", direction) << false << toDark;
        QTest::addRow("synced, %s", direction) << true << toDark;
    }
}

// The buttons' symbols kept the accent of the look the panel was opened in.
void CloudSyncPanelTest::everyColourFollowsAThemeSwitchWhileOpen()
{
    QFETCH(bool, connected);
    QFETCH(bool, toDark);
    const QPalette start = QApplication::palette();
    // The scope guard restores the starting palette even when a QVERIFY returns early.
    const auto restore = qScopeGuard([&start] { LookComparison::switchTo(start); });
    QTemporaryDir root;
    SyncDevice device(root.path());
    if (connected) {
        QVERIFY(device.connect());
    }
    StubDialogs stubs;
    const auto open = [&device, &stubs] {
        auto panel = std::make_unique<CloudSyncPanel>(device.sync(), *device.transport, stubs.dialogs());
        panel->resize(520, 460);
        panel->show();
        return panel;
    };
    // The panel is first opened in the opposite look, then the look switches while that panel
    // stays open.
    LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
    const std::unique_ptr<CloudSyncPanel> switched = open();

    LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

    // A panel opened after the switch is the reference, so any colour the open panel kept from the
    // first look shows up as a difference.
    const std::unique_ptr<CloudSyncPanel> fresh = open();
    const QStringList differences = LookComparison::differences(switched.get(), fresh.get());
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
}

void CloudSyncPanelTest::screenshots()
{
    // Set TAMSEL_SCREENSHOT_DIR and run under a real display to look at the panel.
    const QString directory = qEnvironmentVariable("TAMSEL_SCREENSHOT_DIR");
    // Without the variable the test is skipped, so ordinary runs write no files.
    if (directory.isEmpty()) {
        QSKIP("TAMSEL_SCREENSHOT_DIR not set");
    }
    QTemporaryDir root;
    QTemporaryDir legacy;
    SyncDevice device(root.path());
    device.fixture.writeFile(CloudSync::legacySettingsFileName(),
                             QByteArray(R"({"data":")") + legacy.path().toUtf8().toBase64() + R"(","name":"Tamsel","securityScoped":false})");
    device.makeController();
    StubDialogs stubs;
    CloudSyncPanel panel(device.sync(), *device.transport, stubs.dialogs());
    panel.resize(520, 460);
    for (const bool dark : { false, true }) {
        // Each palette gets a freshly built controller and panel, pictured in three states.
        QApplication::setPalette(dark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());
        device.makeController();
        CloudSyncPanel fresh(device.sync(), *device.transport, stubs.dialogs());
        fresh.resize(520, 460);
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        fresh.grab().save(directory + (dark ? QStringLiteral("/sync-panel-new-dark.png") : QStringLiteral("/sync-panel-new-light.png")));
        // Enabling sync starts a cycle, which is captured in its syncing state before
        // finishCycle().
        device.sync().enable();
        // Let the layout follow the new texts before the picture.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        fresh.grab().save(directory + (dark ? QStringLiteral("/sync-panel-syncing-dark.png") : QStringLiteral("/sync-panel-syncing-light.png")));
        QVERIFY(device.finishCycle());
        fresh.grab().save(directory + (dark ? QStringLiteral("/sync-panel-synced-dark.png") : QStringLiteral("/sync-panel-synced-light.png")));
        // Pausing and deleting the settings file return the device to not set up for the next
        // palette.
        device.sync().pause();
        QFile::remove(device.settingsPath());
    }
}

QTEST_MAIN(CloudSyncPanelTest)
#include "cloudsyncpaneltest.moc"
