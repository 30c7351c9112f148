/*
 * Widget tests for the preferences sheet, built over a sample store, a real OnlineUpdateController
 * driving a FakeUpdateEngine, and fake backup dialogs. init() gives every test fresh fixtures.
 * services() copies the current member values and adds pane factories that count builds, so tests
 * change members before calling makeSheet(). Controls are found by object name and driven through
 * their first accessibility action, and choose() waits for the sheet to report the chosen pane.
 * The tests cover pane switching, the data, about and update controls, the feedback address, theme
 * switches while open, closing, and opening from RootView.
 */
#include "preferences/preferencesview.h"

#include "accessibility.h"
#include "builders.h"
#include "fakebackupdialogs.h"
#include "fakeshellcontrollers.h"
#include "fakeupdateengine.h"
#include "lookcomparison.h"
#include "preferences/feedbackcontactview.h"
#include "preferences/privacypolicyview.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "windowframe.h"

#include "data/model/tasktiming.h"
#include "shell/moduleviews.h"
#include "shell/rootview.h"
#include "shell/themecolors.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "updates/onlineupdatecontroller.h"
#include "updates/updateconfiguration.h"
#include "updates/updatetexts.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Feed address and key, passed both inside the settings map and to the controller constructor.
const QString kFeed = QStringLiteral("https://updates.example.org/tamsel/appcast.xml");
const QString kKey = QStringLiteral("AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=");
const QString kAddress = QStringLiteral("feedback@tamsel.example");

// The feed parameter lets a test change the address while every other setting stays as given here.
QVariantMap updateSettings(const QString &feed = kFeed)
{
    using namespace UpdateConfiguration;
    return {
        { QLatin1String(kFeedAddress), feed },           { QLatin1String(kPublicKey), kKey },
        { QLatin1String(kRequireSignedFeed), true },     { QLatin1String(kVerifyBeforeExtraction), true },
        { QLatin1String(kSignedFeedFailureExpiry), 0 },  { QLatin1String(kAllowAutomaticInstall), false },
        { QLatin1String(kInstallAutomatically), false }, { QLatin1String(kSendSystemProfile), false },
        { QLatin1String(kUseInstallerService), true },
    };
}

// A real update controller over a fake updater.
struct Updates
{
    explicit Updates(QVariantMap settings = updateSettings())
    {
        // The factory records the engine the controller creates, while the controller keeps
        // ownership through the returned unique_ptr; engine is a borrowed pointer valid while
        // controller lives. The lambdas capture this, so an Updates must stay where it was built,
        // as holding it in a unique_ptr keeps it.
        controller = std::make_unique<OnlineUpdateController>(std::move(settings), kFeed, kKey, [this](UpdateEngineDelegate &delegate) {
            auto made = std::make_unique<FakeUpdateEngine>(delegate);
            engine = made.get();
            return made;
        });
        // The controller reads activity through this callback when it asks, so a test can set or
        // clear it at any point to hold back or free an installation.
        controller->setActivityIssue([this] { return activity; });
        controller->setPrepareToRelaunch([] {});
    }

    void start()
    {
        controller->start();
        // Lets the queued work from start() run before the test continues.
        QCoreApplication::processEvents();
    }

    std::unique_ptr<OnlineUpdateController> controller;
    // Set by the factory above; null until the controller builds its engine.
    FakeUpdateEngine *engine = nullptr;
    std::optional<QString> activity;
};

// Runs a control's first accessibility action, as a screen reader does.
void activate(QWidget *widget)
{
    QAccessibleActionInterface *actions = Accessibility::interfaceOf(widget)->actionInterface();
    QVERIFY(actions);
    // Uses the first listed action name rather than press, so the same helper drives buttons,
    // checkboxes and pane rows; fails if the control exposes no action.
    QVERIFY(!actions->actionNames().isEmpty());
    actions->doAction(actions->actionNames().constFirst());
}

} // namespace

class PreferencesViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StoreFixture> m_fixture;
    Store *m_store = nullptr;
    // Rebuilt in init() and replaceable by a test before makeSheet(), since the sheet takes the
    // controller by reference.
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<UserDefaults> m_defaults;
    FakeBackupDialogs m_backups;
    QStringList m_opened;
    // Calls to the voice and sync pane factories; each rise means that pane's content was built
    // again.
    int m_voiceBuilds = 0;
    int m_syncBuilds = 0;
    QString m_shortVersion = QStringLiteral("0.1.0");
    QString m_buildVersion = QStringLiteral("42");
    QString m_feedbackAddress = kAddress;
    // cleanup() resets this first, so the sheet never outlives the store or controller it
    // references.
    std::unique_ptr<PreferencesView> m_sheet;
    // Application palette at start, restored after each test because the theme tests switch it.
    QPalette m_startPalette;

    PreferencesView::Services services()
    {
        // Built anew on each call from the current member values, so tests that change the version
        // strings or feedback address must do so before makeSheet().
        PreferencesView::Services services;
        services.defaults = m_defaults.get();
        services.backups = &m_backups;
        services.openDirectory = [this](const QString &directory) { m_opened << directory; };
        services.shortVersion = m_shortVersion;
        services.buildVersion = m_buildVersion;
        services.feedbackAddress = m_feedbackAddress;
        // Stand-ins for the voice settings form and the sync panel.
        services.panes.voice = [this](QWidget *parent) {
            // Counting here lets everyPaneChangeBuildsFreshContent see each rebuild. The label's
            // object name is what eachRowShowsItsPane looks for inside the pane.
            ++m_voiceBuilds;
            auto *form = new QLabel(QStringLiteral("语音设置"), parent);
            form->setObjectName(QStringLiteral("voiceStandIn"));
            return form;
        };
        services.panes.sync = [this](QWidget *parent) {
            ++m_syncBuilds;
            auto *panel = new QLabel(QStringLiteral("同步设置"), parent);
            panel->setObjectName(QStringLiteral("syncStandIn"));
            return panel;
        };
        return services;
    }

    PreferencesView &makeSheet()
    {
        // Assigning m_sheet destroys any earlier sheet first; show() is needed for the visibility
        // and accessibility state checks.
        m_sheet = std::make_unique<PreferencesView>(*m_store, *m_updates->controller, services());
        m_sheet->show();
        return *m_sheet;
    }

    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        T *found = m_sheet->findChild<T *>(name);
        if (!found) {
            // Logs the missing name, so a failing check that follows can be traced to the object
            // that was not found.
            qWarning("no %s", qPrintable(name));
        }
        return found;
    }

    QString labelText(const QString &name) const
    {
        auto *label = find<QLabel>(name);
        return label ? label->text() : QString();
    }

    void choose(PreferencePane pane)
    {
        // Finds the row by its pane identifier; QTRY_COMPARE allows the switch to settle after the
        // action returns.
        QWidget *row = find(PreferencePanes::identifier(pane));
        QVERIFY(row);
        activate(row);
        QTRY_COMPARE(m_sheet->shownPane(), pane);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        // UserDefaults is made once for the whole run; init() does not recreate it.
        m_defaults = std::make_unique<UserDefaults>();
        m_startPalette = QApplication::palette();
    }

    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        // Opens the sample workspace through the fixture. The data pane rows expect it to hold six
        // tasks and two folders.
        m_store = &SampleWorkspace::open(*m_fixture);
        m_updates = std::make_unique<Updates>();
        // Clears the proposed names, confirmations and chosen files recorded by the previous test.
        m_backups = FakeBackupDialogs();
        m_opened.clear();
        m_voiceBuilds = 0;
        m_syncBuilds = 0;
        m_shortVersion = QStringLiteral("0.1.0");
        m_buildVersion = QStringLiteral("42");
        m_feedbackAddress = kAddress;
    }

    void cleanup()
    {
        // Order matters: palette first, then the sheet, then the controller it references, then
        // the store and its fixture.
        QApplication::setPalette(m_startPalette);
        m_sheet.reset();
        m_updates.reset();
        m_store = nullptr;
        m_fixture.reset();
    }

    void opensOnTheGeneralPaneWithFiveRows()
    {
        PreferencesView &sheet = makeSheet();

        // 760×560 is the sheet's opening size; an empty problem string means the dialog frame
        // check passed.
        QCOMPARE(sheet.size(), QSize(760, 560));
        QCOMPARE(WindowFrame::dialogFrameProblem(&sheet), QString());
        QCOMPARE(sheet.shownPane(), PreferencePane::General);
        QCOMPARE(labelText(QStringLiteral("preferencesPaneTitle")), QStringLiteral("通用"));
        QCOMPARE(sheet.content()->objectName(), QStringLiteral("settingsContent-general"));
        const QStringList titles
            = { QStringLiteral("通用"), QStringLiteral("AI语音输入"), QStringLiteral("文件夹同步"), QStringLiteral("数据与备份"), QStringLiteral("关于") };
        const QList<PreferencePane> panes = PreferencePanes::all();
        QCOMPARE(panes.size(), titles.size());
        // Rows follow PreferencePanes::all() order. Each row is a PageTab named with its localized
        // title, and only the first, General, is selected.
        for (qsizetype i = 0; i < panes.size(); ++i) {
            QWidget *row = find(QStringLiteral("settingsPane-") + PreferencePanes::rawValue(panes[i]));
            QVERIFY(row);
            QCOMPARE(Accessibility::interfaceOf(row)->role(), QAccessible::PageTab);
            QCOMPARE(Accessibility::interfaceOf(row)->text(QAccessible::Name), titles[i]);
            QCOMPARE(Accessibility::interfaceOf(row)->state().selected, i == 0);
        }
        QCOMPARE(labelText(QStringLiteral("preferencesFooterVersion")), QStringLiteral("Tamsel 0.1.0"));
    }

    void rawValuesReadBackAndOthersGiveNone_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("known");

        QTest::newRow("general") << QStringLiteral("general") << true;
        QTest::newRow("about") << QStringLiteral("about") << true;
        // Raw values match exactly: a capitalised form, an empty string and an unknown value all
        // give nullopt, and known values round-trip through rawValue.
        QTest::newRow("capitalised") << QStringLiteral("About") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("icloud") << QStringLiteral("icloud") << false;
    }

    void rawValuesReadBackAndOthersGiveNone()
    {
        QFETCH(QString, raw);
        QFETCH(bool, known);

        const std::optional<PreferencePane> pane = PreferencePanes::fromRawValue(raw);

        QCOMPARE(pane.has_value(), known);
        if (known) {
            QCOMPARE(PreferencePanes::rawValue(*pane), raw);
        }
    }

    void eachRowShowsItsPane_data()
    {
        QTest::addColumn<PreferencePane>("pane");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("inside"); // a control only that pane holds

        QTest::newRow("voice") << PreferencePane::Voice << QStringLiteral("AI语音输入") << QStringLiteral("voiceStandIn");
        QTest::newRow("sync") << PreferencePane::Sync << QStringLiteral("文件夹同步") << QStringLiteral("syncStandIn");
        QTest::newRow("data") << PreferencePane::Data << QStringLiteral("数据与备份") << QStringLiteral("exportBackup");
        QTest::newRow("about") << PreferencePane::About << QStringLiteral("关于") << QStringLiteral("copyFeedbackEmail");
        QTest::newRow("general") << PreferencePane::General << QStringLiteral("通用") << QStringLiteral("appThemePicker");
    }

    void eachRowShowsItsPane()
    {
        QFETCH(PreferencePane, pane);
        QFETCH(QString, title);
        QFETCH(QString, inside);
        PreferencesView &sheet = makeSheet();
        // The sheet opens on General, so the General row first moves away to About. Without that,
        // choose() would pass with no switch happening.
        if (pane == PreferencePane::General) {
            choose(PreferencePane::About);
        }

        choose(pane);

        QCOMPARE(labelText(QStringLiteral("preferencesPaneTitle")), title);
        QCOMPARE(sheet.content()->objectName(), QStringLiteral("settingsContent-") + PreferencePanes::rawValue(pane));
        QVERIFY(sheet.content()->findChild<QWidget *>(inside));
        QVERIFY(sheet.content()->findChild<QWidget *>(inside)->isVisible());
        // Only one pane's content exists at a time.
        QCOMPARE(sheet.findChildren<QWidget *>(QRegularExpression(QStringLiteral("^settingsContent-"))).size(), 1);
        // The chosen row's accessible state must read selected as well.
        QVERIFY(Accessibility::interfaceOf(find(PreferencePanes::identifier(pane)))->state().selected);
    }

    void choosingTheShownRowAgainKeepsIt()
    {
        PreferencesView &sheet = makeSheet();
        choose(PreferencePane::Data);
        QWidget *content = sheet.content();

        // A real mouse click on the row already shown. The unchanged content pointer afterwards
        // shows no rebuild took place.
        QTest::mouseClick(find(QStringLiteral("settingsPane-data")), Qt::LeftButton);

        QCOMPARE(sheet.selection(), std::optional(PreferencePane::Data));
        QVERIFY(Accessibility::interfaceOf(find(QStringLiteral("settingsPane-data")))->state().selected);
        QCOMPARE(sheet.content(), content);
    }

    void withoutSelectionTheGeneralPaneShows()
    {
        PreferencesView &sheet = makeSheet();
        choose(PreferencePane::About);

        // Clearing the selection still shows General content but leaves every row unselected, so
        // the shown pane and the selection are separate states.
        sheet.setSelection(std::nullopt);

        QCOMPARE(labelText(QStringLiteral("preferencesPaneTitle")), QStringLiteral("通用"));
        QCOMPARE(sheet.content()->objectName(), QStringLiteral("settingsContent-general"));
        for (PreferencePane pane : PreferencePanes::all()) {
            QVERIFY(!Accessibility::interfaceOf(find(PreferencePanes::identifier(pane)))->state().selected);
        }
    }

    void everyPaneChangeBuildsFreshContent()
    {
        PreferencesView &sheet = makeSheet();
        choose(PreferencePane::About);
        // Puts the copy button into its copied state, so the later return to About shows whether
        // the old content was kept.
        activate(find(QStringLiteral("copyFeedbackEmail")));
        QTRY_COMPARE(Accessibility::interfaceOf(find(QStringLiteral("copyFeedbackEmail")))->text(QAccessible::Name), QStringLiteral("已复制邮箱"));

        choose(PreferencePane::Voice);
        choose(PreferencePane::About);
        choose(PreferencePane::Voice);

        // Two visits to Voice give two factory calls, so pane content is not cached between
        // visits.
        QCOMPARE(m_voiceBuilds, 2);
        choose(PreferencePane::About);
        // About came back with a new contact block: its button reads 复制邮箱 again and isCopied is
        // false.
        QCOMPARE(Accessibility::interfaceOf(find(QStringLiteral("copyFeedbackEmail")))->text(QAccessible::Name), QStringLiteral("复制邮箱"));
        QVERIFY(!sheet.content()->findChild<FeedbackContactView *>()->isCopied());
    }

    void shortcutRowsNameTheKeysOfThisDesktop_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("keys");

        QTest::newRow("new task") << QStringLiteral("添加任务") << QStringLiteral("Ctrl+N");
        QTest::newRow("tasks") << QStringLiteral("任务视图") << QStringLiteral("Ctrl+1");
        QTest::newRow("calendar") << QStringLiteral("日历视图") << QStringLiteral("Ctrl+2");
        QTest::newRow("settings") << QStringLiteral("打开设置") << QStringLiteral("Ctrl+,");
    }

    void shortcutRowsNameTheKeysOfThisDesktop()
    {
        QFETCH(QString, title);
        QFETCH(QString, keys);
        PreferencesView &sheet = makeSheet();

        QStringList shown;
        for (QLabel *label : sheet.content()->findChildren<QLabel *>()) {
            shown << label->text();
        }
        // Relies on each shortcut's title label being followed directly by its key label in
        // findChildren order. QVERIFY2 prints every shown text joined by | when the title is
        // missing.
        const qsizetype at = shown.indexOf(title);
        QVERIFY2(at >= 0, qPrintable(shown.join(QLatin1Char('|'))));
        QCOMPARE(shown.value(at + 1), keys);
    }

    void dataPaneCountsEveryTask_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("tasks");
        QTest::addColumn<QString>("folders");

        // Sub-tasks, a completed and a trashed one count as well.
        QTest::newRow("sample") << false << QStringLiteral("6 项") << QStringLiteral("2 个");
        QTest::newRow("empty workspace") << true << QStringLiteral("0 项") << QStringLiteral("0 个");
    }

    void dataPaneCountsEveryTask()
    {
        QFETCH(bool, empty);
        QFETCH(QString, tasks);
        QFETCH(QString, folders);
        if (empty) {
            // Reopens the store in the same fixture on an empty workspace, replacing the one
            // init() opened, before the sheet is made.
            m_store = &SampleWorkspace::open(*m_fixture, Builders::makeWorkspace({}, {}));
        }
        makeSheet();
        choose(PreferencePane::Data);

        QCOMPARE(labelText(QStringLiteral("dataTaskCount")), tasks);
        QCOMPARE(labelText(QStringLiteral("dataFolderCount")), folders);
        // The count label's accessible name adds the 任务 prefix, so a screen reader states what is
        // counted.
        QCOMPARE(Accessibility::interfaceOf(find(QStringLiteral("dataTaskCount")))->text(QAccessible::Name), QStringLiteral("任务 ") + tasks);
        QCOMPARE(labelText(QStringLiteral("dataDirectoryPath")), m_store->directory());
    }

    void countsAndUndoFollowTheStoreWhileShown()
    {
        makeSheet();
        choose(PreferencePane::Data);
        QWidget *undo = find(QStringLiteral("undoDataOperation"));
        QCOMPARE(Accessibility::interfaceOf(undo)->text(QAccessible::Name), QStringLiteral("撤销最近数据操作"));
        QVERIFY(!undo->isEnabled());

        // Creating a task while the Data pane is shown must update the count and enable undo at
        // once, with no waiting.
        QVERIFY(m_store->createTask(QStringLiteral("新任务"), TaskTiming::unscheduled(), std::nullopt, QString()));

        QCOMPARE(labelText(QStringLiteral("dataTaskCount")), QStringLiteral("7 项"));
        QVERIFY(undo->isEnabled());

        activate(undo);

        // Undo reverts the only recorded operation. The count returns to 6, and both the store and
        // the button report nothing left to undo.
        QTRY_COMPARE(labelText(QStringLiteral("dataTaskCount")), QStringLiteral("6 项"));
        QVERIFY(!m_store->canUndo());
        QVERIFY(!undo->isEnabled());
    }

    void backupButtonsRunTheStoreOperations()
    {
        QTemporaryDir target;
        // Export target inside a temporary directory that is removed when the test ends.
        const QString exported = target.filePath(QStringLiteral("备份.json"));
        m_backups.exportLocation = exported;
        makeSheet();
        choose(PreferencePane::Data);

        activate(find(QStringLiteral("exportBackup")));

        // The store's status text confirms the export. The file must exist, and the first name
        // proposed to the dialog carries the backup prefix.
        QTRY_COMPARE(m_store->status(), QStringLiteral("备份已导出"));
        QVERIFY(QFile::exists(exported));
        QVERIFY(m_backups.proposedNames.value(0).startsWith(QStringLiteral("Tamsel备份-")));

        // Restoring that backup after a change asks first and brings the six tasks back.
        QVERIFY(m_store->createTask(QStringLiteral("新任务"), TaskTiming::unscheduled(), std::nullopt, QString()));
        // Restoring the just-exported file must ask for confirmation once and bring the count back
        // from 7 to 6 with no store error.
        m_backups.restoreFile = exported;
        activate(find(QStringLiteral("restoreBackup")));

        QTRY_COMPARE(m_backups.confirmations, 1);
        QTRY_COMPARE(labelText(QStringLiteral("dataTaskCount")), QStringLiteral("6 项"));
        QCOMPARE(m_store->error(), QString());
    }

    void openDataDirectoryOpensTheStoreDirectory()
    {
        makeSheet();
        choose(PreferencePane::Data);
        QWidget *open = find(QStringLiteral("openDataDirectory"));
        QCOMPARE(Accessibility::interfaceOf(open)->text(QAccessible::Name), QStringLiteral("打开数据目录"));

        activate(open);

        // The directory callback must receive the store's directory exactly once.
        QTRY_COMPARE(m_opened, QStringList { m_store->directory() });
    }

    void versionRowShowsTheVersionsThatAreKnown_data()
    {
        QTest::addColumn<QString>("shortVersion");
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("footer");
        QTest::addColumn<QString>("version");

        // The footer shows only the short version after a fixed prefix. The About row joins short
        // version and build with full-width parentheses, and a missing part leaves its place
        // empty: no build gives 0.1.0（）.
        QTest::newRow("both") << QStringLiteral("0.1.0") << QStringLiteral("42") << QStringLiteral("Tamsel 0.1.0") << QStringLiteral("0.1.0（42）");
        QTest::newRow("no short version") << QString() << QStringLiteral("42") << QStringLiteral("Tamsel ") << QStringLiteral("（42）");
        QTest::newRow("no build") << QStringLiteral("0.1.0") << QString() << QStringLiteral("Tamsel 0.1.0") << QStringLiteral("0.1.0（）");
    }

    void versionRowShowsTheVersionsThatAreKnown()
    {
        QFETCH(QString, shortVersion);
        QFETCH(QString, build);
        QFETCH(QString, footer);
        QFETCH(QString, version);
        m_shortVersion = shortVersion;
        m_buildVersion = build;
        makeSheet();
        choose(PreferencePane::About);

        QCOMPARE(labelText(QStringLiteral("preferencesFooterVersion")), footer);
        QCOMPARE(labelText(QStringLiteral("appVersion")), version);
    }

    void updateControlsWaitForAStartedUpdater_data()
    {
        QTest::addColumn<bool>("goodSettings");
        QTest::addColumn<bool>("started");

        // Two ways the update controls stay disabled: a controller that was never started, and one
        // started with settings it refuses.
        QTest::newRow("not started") << true << false;
        QTest::newRow("settings refused") << false << true;
    }

    void updateControlsWaitForAStartedUpdater()
    {
        QFETCH(bool, goodSettings);
        QFETCH(bool, started);
        // replace(0, 5, "http") swaps the https scheme at the start of the feed for http; the
        // refused row then expects the configuration's address issue as its status.
        m_updates = std::make_unique<Updates>(goodSettings ? updateSettings() : updateSettings(QString(kFeed).replace(0, 5, QStringLiteral("http"))));
        if (started) {
            m_updates->start();
        }
        makeSheet();
        choose(PreferencePane::About);

        auto *automatic = find<QCheckBox>(QStringLiteral("automaticallyCheckForUpdates"));
        QVERIFY(!automatic->isEnabled());
        QVERIFY(!find(QStringLiteral("checkForUpdates"))->isEnabled());
        // A good but unstarted controller shows the not-checked-yet text; refused settings show
        // the address issue.
        QCOMPARE(labelText(QStringLiteral("onlineUpdateStatus")), goodSettings ? UpdateTexts::notCheckedYet() : UpdateConfiguration::addressIssue());
        QVERIFY(!find(QStringLiteral("resumeUpdateInstallation"))->isVisible());

        // Flipping it anyway changes nothing.
        automatic->click();
        // click() does nothing on a disabled button, so neither the box nor the controller's flag
        // turns on.
        QVERIFY(!automatic->isChecked());
        QVERIFY(!m_updates->controller->automaticallyChecksForUpdates());
    }

    void dailySwitchShowsTheUpdatersFlag()
    {
        m_updates->start();
        makeSheet();
        choose(PreferencePane::About);
        auto *automatic = find<QCheckBox>(QStringLiteral("automaticallyCheckForUpdates"));
        QCOMPARE(Accessibility::interfaceOf(automatic)->role(), QAccessible::CheckBox);
        QCOMPARE(Accessibility::interfaceOf(automatic)->text(QAccessible::Name), QStringLiteral("每天自动检查更新"));
        QVERIFY(automatic->isEnabled());
        QVERIFY(find(QStringLiteral("checkForUpdates"))->isEnabled());
        // Once the updater has started with these settings the switch is enabled and checked.
        QVERIFY(automatic->isChecked());

        activate(automatic);

        // Toggling through accessibility reaches the engine: its automatic flag turns off and the
        // box unchecks.
        QTRY_VERIFY(!m_updates->engine->automatic);
        QVERIFY(!automatic->isChecked());

        // The updater changes its own flag: the switch follows.
        m_updates->engine->setAutomaticallyChecksForUpdates(true);

        QTRY_VERIFY(automatic->isChecked());
    }

    void resumeButtonShowsOnlyWhileAnInstallationWaits()
    {
        m_updates->start();
        // A non-empty activity issue makes the controller hold back an installation that wants to
        // relaunch.
        m_updates->activity = QStringLiteral("请先完成或取消当前语音操作。");
        int installs = 0;
        makeSheet();
        choose(PreferencePane::About);
        QWidget *resume = find(QStringLiteral("resumeUpdateInstallation"));
        QVERIFY(!resume->isVisible());

        // The engine asks whether to postpone relaunching for version 0.2.0. The callback counts
        // the installs that actually go ahead.
        m_updates->engine->delegate.shouldPostponeRelaunch(UpdateItem { QStringLiteral("0.2.0"), 2 }, [&installs] { ++installs; });

        // The pause is recorded at once. The button appears when the sheet catches up, and the
        // status label mirrors the controller's status text.
        QVERIFY(m_updates->controller->isInstallationPaused());
        QTRY_VERIFY(resume->isVisible());
        QCOMPARE(Accessibility::interfaceOf(resume)->text(QAccessible::Name), QStringLiteral("继续安装更新"));
        QCOMPARE(labelText(QStringLiteral("onlineUpdateStatus")), m_updates->controller->statusText());

        // Clears the blocking activity before resuming, so the resume runs the postponed callback
        // once and the button hides again.
        m_updates->activity.reset();
        activate(resume);

        QTRY_COMPARE(installs, 1);
        QTRY_VERIFY(!resume->isVisible());
    }

    void privacyPageClosesAloneBackToTheAboutPane()
    {
        PreferencesView &sheet = makeSheet();
        choose(PreferencePane::About);
        QWidget *button = find(QStringLiteral("showPrivacyPolicy"));
        QCOMPARE(Accessibility::interfaceOf(button)->text(QAccessible::Name), QStringLiteral("隐私政策"));

        activate(button);

        // The privacy page opens as its own 520×420 dialog with a sound frame and the configured
        // address.
        QTRY_VERIFY(sheet.privacyPage() && sheet.privacyPage()->isVisible());
        QCOMPARE(sheet.privacyPage()->size(), QSize(520, 420));
        QCOMPARE(WindowFrame::dialogFrameProblem(sheet.privacyPage()), QString());
        QCOMPARE(sheet.privacyPage()->findChild<QLabel *>(QStringLiteral("privacyFeedbackEmail"))->text(), kAddress);

        activate(sheet.privacyPage()->findChild<QWidget *>(QStringLiteral("privacyPolicyDone")));

        // Done destroys the page, so privacyPage() returns null, while the sheet stays open on
        // About.
        QTRY_VERIFY(!sheet.privacyPage());
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.shownPane(), PreferencePane::About);
    }

    void feedbackAddressShowsOnlyWhenTheBuildHasOne_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("shown");

        QTest::newRow("address") << kAddress << true;
        QTest::newRow("none") << QString() << false;
        // An address of only spaces counts as none.
        QTest::newRow("blank") << QStringLiteral("  ") << false;
    }

    // Without an address the about pane once showed an empty row and a copy button that copied
    // nothing yet read "已复制邮箱"; the privacy page showed an empty line.
    void feedbackAddressShowsOnlyWhenTheBuildHasOne()
    {
        QFETCH(QString, address);
        QFETCH(bool, shown);
        m_feedbackAddress = address;
        PreferencesView &sheet = makeSheet();
        choose(PreferencePane::About);

        // The contact block, the address label, the copy button and its accessible button appear
        // together or not at all.
        QCOMPARE(m_sheet->findChild<QWidget *>(QStringLiteral("feedbackContact")) != nullptr, shown);
        QCOMPARE(m_sheet->findChild<QWidget *>(QStringLiteral("feedbackEmail")) != nullptr, shown);
        QCOMPARE(m_sheet->findChild<QWidget *>(QStringLiteral("copyFeedbackEmail")) != nullptr, shown);
        QCOMPARE(Accessibility::find(m_sheet.get(), QAccessible::Button, QStringLiteral("复制邮箱")) != nullptr, shown);
        // The rest of the pane stays.
        QVERIFY(find(QStringLiteral("showPrivacyPolicy")));

        // showPrivacy() opens the page directly. Its address line follows the same rule, while the
        // feedback section itself always stays.
        sheet.showPrivacy();
        QTRY_VERIFY(sheet.privacyPage() && sheet.privacyPage()->isVisible());
        auto *email = sheet.privacyPage()->findChild<QLabel *>(QStringLiteral("privacyFeedbackEmail"));
        QCOMPARE(email != nullptr, shown);
        if (email) {
            QCOMPARE(email->text(), address);
        }
        QVERIFY(sheet.privacyPage()->findChild<QLabel *>(QStringLiteral("privacyFeedback")));
    }

    void everyColourFollowsAThemeSwitchWhileOpen_data()
    {
        QTest::addColumn<int>("pane");
        QTest::addColumn<bool>("toDark");

        // Six rows: each of three panes, switched both light to dark and dark to light, with the
        // pane stored as an int.
        for (const bool toDark : { true, false }) {
            const char *direction = toDark ? "浅色 → 深色" : "深色 → 浅色";
            for (const PreferencePane pane : { PreferencePane::General, PreferencePane::Data, PreferencePane::About }) {
                QTest::addRow("%s, %s", qPrintable(PreferencePanes::title(pane)), direction) << int(pane) << toDark;
            }
        }
    }

    // The section titles, shortcut keys, hint line and version once kept the colours of the look
    // the sheet was opened in.
    void everyColourFollowsAThemeSwitchWhileOpen()
    {
        QFETCH(int, pane);
        QFETCH(bool, toDark);
        const QPalette before = toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette();
        const QPalette after = toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette();
        // The sheet is built while the starting look is in force, so its colours come from the old
        // palette.
        LookComparison::switchTo(before);
        makeSheet();
        choose(PreferencePane(pane));

        // WHEN the look changes with the sheet open
        LookComparison::switchTo(after);

        // THEN it looks as a sheet opened in the new look does
        PreferencesView fresh(*m_store, *m_updates->controller, services());
        // fresh lives on the stack and is destroyed when the test ends, before cleanup() resets
        // m_sheet.
        fresh.show();
        fresh.setSelection(PreferencePane(pane));
        const auto secondary = [](QWidget *root, const QString &name) {
            auto *label = root->findChild<QLabel *>(name);
            return label ? label->palette().color(QPalette::WindowText) : QColor();
        };
        const QColor expected = secondary(&fresh, QStringLiteral("preferencesFooterVersion"));
        // The reference footer colour must itself equal the new palette's secondary text, so both
        // sheets are checked against the theme and not only against each other.
        QCOMPARE(expected, ThemeColors::forPalette(after).secondaryText);
        QCOMPARE(secondary(m_sheet.get(), QStringLiteral("preferencesFooterVersion")), expected);
        if (PreferencePane(pane) == PreferencePane::General) {
            // General also carries the newTaskNote label, which must take the same secondary
            // colour.
            QCOMPARE(secondary(m_sheet.get(), QStringLiteral("newTaskNote")), expected);
        }
        // LookComparison lists every remaining visual difference between the two sheets; the
        // failure message prints them one per line.
        const QStringList differences = LookComparison::differences(m_sheet.get(), &fresh);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    void doneAndEscapeCloseTheSheet_data()
    {
        QTest::addColumn<bool>("escape");

        QTest::newRow("done") << false;
        QTest::newRow("escape") << true;
    }

    void doneAndEscapeCloseTheSheet()
    {
        PreferencesView &sheet = makeSheet();
        // Spying on QDialog::finished shows that both paths end the dialog exactly once, not
        // merely hide it.
        QSignalSpy finished(&sheet, &QDialog::finished);
        QWidget *done = find(QStringLiteral("preferencesDone"));
        QCOMPARE(Accessibility::interfaceOf(done)->text(QAccessible::Name), QStringLiteral("完成"));
        QFETCH(bool, escape);

        if (escape) {
            QTest::keyClick(&sheet, Qt::Key_Escape);
        } else {
            activate(done);
        }

        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!sheet.isVisible());
    }

    void rootViewShowsTheSheetAndCancelsAShownVoicePanel()
    {
        RootView::Services services;
        // Placeholder module views except preferences, whose factory builds a real sheet parented
        // to the RootView.
        services.views = ModuleViews::placeholders();
        services.views.preferences
            = [this](QWidget *parent) -> QDialog * { return new PreferencesView(*m_store, *m_updates->controller, this->services(), parent); };
        auto voice = std::make_unique<FakeVoiceController>();
        FakeVoiceController *fakeVoice = voice.get();
        services.voice = std::move(voice);
        services.syncIsBusy = [] { return false; };
        services.now = [this] { return m_fixture->clock.now(); };
        RootView root(*m_store, std::move(services));
        root.resize(1200, 780);
        root.show();
        // The voice panel is recording and presented when preferences open, so opening must cancel
        // it.
        fakeVoice->setPhase(VoiceController::Phase::Recording);
        fakeVoice->setPresented(true);

        m_store->setShowPreferences(true);

        // The cancel happens within setShowPreferences(true) itself, so no waiting is needed.
        QCOMPARE(fakeVoice->cancelCount, 1);
        auto *sheet = qobject_cast<PreferencesView *>(root.preferencesSheet());
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QCOMPARE(sheet->shownPane(), PreferencePane::General);

        // Closing starts the next opening on the general pane again.
        sheet->setSelection(PreferencePane::About);
        // Done clears the store's flag and RootView drops the sheet. Reopening builds a new sheet
        // that starts on General, although About was selected before closing, and the voice is not
        // cancelled a second time.
        sheet->findChild<QPushButton *>(QStringLiteral("preferencesDone"))->click();
        QTRY_VERIFY(!m_store->showPreferences());
        QTRY_VERIFY(!root.preferencesSheet());
        m_store->setShowPreferences(true);
        QTRY_VERIFY(root.preferencesSheet());
        QCOMPARE(qobject_cast<PreferencesView *>(root.preferencesSheet())->shownPane(), PreferencePane::General);
        QCOMPARE(fakeVoice->cancelCount, 1);
        // reject() closes the reopened sheet the same way, leaving no sheet behind.
        root.preferencesSheet()->reject();
        QTRY_VERIFY(!root.preferencesSheet());
    }
};

QTEST_MAIN(PreferencesViewTest)
#include "preferencesviewtest.moc"
