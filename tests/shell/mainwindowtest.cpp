/*
 * Builds a MainWindow over a temporary store and checks its size limits, menu layout, command
 * enabled states and keyboard shortcuts. init opens a fresh StoreFixture and fake backup dialogs
 * for each test. makeWindow then adds an AppDelegate and the window on top of them, with a fake
 * update controller only when asked. Tests find commands by their visible menu text through
 * MainWindow::command. They change the store directly and read back what the window's actions
 * show. cleanup releases objects in the reverse of construction, window first, so the window never
 * outlives the store, delegate or dialogs it was built from.
 */
#include "shell/mainwindow.h"

#include "builders.h"
#include "fakebackupdialogs.h"
#include "fakeshellcontrollers.h"
#include "storefixture.h"

#include "shell/appdelegate.h"

#include "data/store/store.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Each menu's items as "text|shortcut", separators as "—".
QStringList menuItems(QMenu *menu)
{
    QStringList items;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        // PortableText gives the same shortcut spelling on every platform, such as "Ctrl+Q", so
        // the expected lists compare as plain strings. An item without a shortcut ends in a bare
        // '|'.
        items << (action->isSeparator() ? QStringLiteral("—") : action->text() + u'|' + action->shortcut().toString(QKeySequence::PortableText));
    }
    return items;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary store; m_store points into it and is only valid between init and cleanup.
    std::unique_ptr<StoreFixture> m_fixture;
    Store *m_store = nullptr;
    std::unique_ptr<FakeBackupDialogs> m_backups;
    // Stays null unless makeWindow is asked for updates, so the delegate and the window's services
    // get nullptr as their update controller in every other test.
    std::unique_ptr<FakeUpdateController> m_updates;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MainWindow> m_window;

    // The controller has to exist before the delegate and services read m_updates.get().
    // services.now reads the fixture clock, so the window sees the test's time instead of the wall
    // clock.
    void makeWindow(bool withUpdates = false)
    {
        if (withUpdates) {
            m_updates = std::make_unique<FakeUpdateController>();
        }
        m_delegate = std::make_unique<AppDelegate>(*m_store, m_updates.get());
        RootView::Services services;
        services.now = [this] { return m_fixture->clock.now(); };
        services.updates = m_updates.get();
        m_window = std::make_unique<MainWindow>(*m_store, *m_delegate, *m_backups, std::move(services));
    }

    // Window-context shortcuts only fire in the active window, so every test that sends key
    // sequences calls this first. The wait fails the test if activation never arrives.
    void showActive()
    {
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    // Tests dereference the result at once, so each text passed must exactly match a menu item,
    // including the trailing ellipsis where there is one.
    QAction *command(const char *text) { return m_window->command(QString::fromUtf8(text)); }

    // Seeds tasks with mutate(false, ...). Unlike the mutate(true, ...) call later, this leaves
    // the undo command disabled at the start of enabledStatesFollowSelectionAndHistory.
    void setTasks(const QList<TaskItem> &tasks)
    {
        m_store->mutate(false, [&tasks](Workspace &workspace) { workspace.tasks = tasks; });
        QCOMPARE(m_store->error(), QString());
    }

private Q_SLOTS:
    // Runs before each test function and each data row, so every case starts from an empty store
    // and fresh fake dialogs.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        m_store = &m_fixture->open();
        m_backups = std::make_unique<FakeBackupDialogs>();
    }

    void cleanup()
    {
        m_window.reset();
        m_delegate.reset();
        m_updates.reset();
        m_backups.reset();
        m_fixture.reset();
    }

    // The default size is checked on the central widget, so the menu bar's height is not counted
    // in the 1200 by 780.
    void windowIsMainTamselAtItsDefaultSize()
    {
        makeWindow();

        QCOMPARE(m_window->objectName(), QStringLiteral("main"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Tamsel"));
        showActive();
        QCOMPARE(m_window->centralWidget()->size(), QSize(1200, 780));
    }

    void windowCannotShrinkBelowTheContentMinimum()
    {
        makeWindow();
        showActive();

        // 600 by 400 is below both limits; the content must stay at least 1000 by 680, the same
        // minimum RootViewTest reads from the root view.
        m_window->resize(600, 400);

        QVERIFY(m_window->centralWidget()->width() >= 1000);
        QVERIFY(m_window->centralWidget()->height() >= 680);
    }

    void menusAndTheirCommands()
    {
        makeWindow();

        QStringList menus;
        const QList<QAction *> bar = m_window->menuBar()->actions();
        for (QAction *action : bar) {
            menus << action->text();
        }
        // Exactly four menus, in this order; the bar.at(0) to bar.at(3) lookups below depend on
        // it.
        QCOMPARE(menus, (QStringList { QStringLiteral("Tamsel"), QStringLiteral("文件"), QStringLiteral("任务"), QStringLiteral("视图") }));
        // Items without a shortcut, such as the update check and the two backup items, are
        // expected as their text followed by a bare '|'.
        QCOMPARE(
            menuItems(bar.at(0)->menu()),
            (QStringList { QStringLiteral("检查更新…|"), QStringLiteral("设置与备份…|Ctrl+,"), QStringLiteral("—"), QStringLiteral("退出Tamsel|Ctrl+Q") }));
        QCOMPARE(menuItems(bar.at(1)->menu()),
                 (QStringList { QStringLiteral("新建任务|Ctrl+N"), QStringLiteral("—"), QStringLiteral("导出备份…|"), QStringLiteral("恢复备份…|") }));
        QCOMPARE(menuItems(bar.at(2)->menu()),
                 (QStringList { QStringLiteral("完成 / 重新打开|Ctrl+Shift+K"), QStringLiteral("复制所选任务|Ctrl+Shift+D"),
                                QStringLiteral("撤销最近数据操作|Ctrl+Alt+Z") }));
        QCOMPARE(menuItems(bar.at(3)->menu()), (QStringList { QStringLiteral("任务|Ctrl+1"), QStringLiteral("日历|Ctrl+2") }));
    }

    // Walks every item of every menu. A separator is the only item allowed an empty objectName,
    // and a failure reports the offending item's text.
    void everyCommandHasAName()
    {
        makeWindow();

        const QList<QAction *> bar = m_window->menuBar()->actions();
        for (QAction *menu : bar) {
            const QList<QAction *> actions = menu->menu()->actions();
            for (QAction *action : actions) {
                QVERIFY2(action->isSeparator() || !action->objectName().isEmpty(), qPrintable(action->text()));
            }
        }
    }

    // Task commands need a selected task that exists, and undo needs recorded history. Seeding
    // before makeWindow means the window starts with one task and nothing selected.
    void enabledStatesFollowSelectionAndHistory()
    {
        setTasks({ Builders::makeTask(QStringLiteral("A")) });
        makeWindow();
        // Always available.
        for (const char *text : { "新建任务", "导出备份…", "恢复备份…", "设置与备份…", "任务", "日历", "退出Tamsel" }) {
            QVERIFY2(command(text)->isEnabled(), text);
        }
        QVERIFY(!command("完成 / 重新打开")->isEnabled());
        QVERIFY(!command("复制所选任务")->isEnabled());
        QVERIFY(!command("撤销最近数据操作")->isEnabled());

        // Selecting A enables both task commands straight away, with no event loop pass in
        // between.
        m_store->setSelection(QStringLiteral("A"));
        QVERIFY(command("完成 / 重新打开")->isEnabled());
        QVERIFY(command("复制所选任务")->isEnabled());

        // The folder is added with mutate(true, ...), which leaves history behind, and that alone
        // is what enables undo here.
        m_store->mutate(true, [](Workspace &workspace) { workspace.folders.append(Builders::makeFolder(QStringLiteral("F"))); });
        QVERIFY(command("撤销最近数据操作")->isEnabled());

        // The selected task leaving the workspace disables the task commands at once.
        setTasks({});
        QVERIFY(!command("完成 / 重新打开")->isEnabled());
        QVERIFY(!command("复制所选任务")->isEnabled());
    }

    void checkForUpdatesFollowsTheController_data()
    {
        QTest::addColumn<bool>("withController");
        QTest::addColumn<bool>("canCheck");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("no controller") << false << false << false;
        QTest::newRow("controller can check") << true << true << true;
        QTest::newRow("controller cannot check") << true << false << false;
    }

    // No controller and a controller that cannot check both leave the command disabled. Only in
    // the enabled row is it triggered, and checkCount must then read exactly 1.
    void checkForUpdatesFollowsTheController()
    {
        QFETCH(bool, withController);
        QFETCH(bool, canCheck);
        QFETCH(bool, enabled);
        makeWindow(withController);
        // m_updates is null in the no-controller row, so setCanCheck is only reached when a
        // controller exists.
        if (m_updates) {
            m_updates->setCanCheck(canCheck);
        }

        QCOMPARE(command("检查更新…")->isEnabled(), enabled);
        if (enabled) {
            command("检查更新…")->trigger();
            QCOMPARE(m_updates->checkCount, 1);
        }
    }

    // From the calendar, Ctrl+N switches the module back to tasks and emits createSignalChanged
    // once. In a fresh store the counter then reads 1.
    void newTaskShortcutFromTheCalendar()
    {
        makeWindow();
        showActive();
        m_store->setModule(QStringLiteral("calendar"));
        QSignalSpy created(m_store, &Store::createSignalChanged);

        QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_N));

        QCOMPARE(m_store->module(), QStringLiteral("tasks"));
        QCOMPARE(created.count(), 1);
        QCOMPARE(m_store->createSignal(), 1);
    }

    // Each shortcut changes both the store's module and the root view's content widget, which is
    // told apart by object name.
    void controlOneAndTwoSwitchBetweenTasksAndCalendar()
    {
        makeWindow();
        showActive();

        QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_2));
        QCOMPARE(m_store->module(), QStringLiteral("calendar"));
        QCOMPARE(m_window->rootView()->content()->objectName(), QStringLiteral("calendarPane"));

        QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::Key_1));
        QCOMPARE(m_store->module(), QStringLiteral("tasks"));
        QCOMPARE(m_window->rootView()->content()->objectName(), QStringLiteral("taskSplit"));
    }

    // Ctrl+Shift+K completes A and Ctrl+Alt+Z undoes that. After A is selected again, Ctrl+Shift+D
    // duplicates it, giving two tasks.
    void taskShortcutsActOnTheSelection()
    {
        setTasks({ Builders::makeTask(QStringLiteral("A")) });
        makeWindow();
        showActive();
        m_store->setSelection(QStringLiteral("A"));

        QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
        QVERIFY(m_store->data().task(QStringLiteral("A"))->isCompleted());

        QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));
        QVERIFY(!m_store->data().task(QStringLiteral("A"))->isCompleted());

        // Undo drops the selection, and with it the task commands.
        QCOMPARE(m_store->selection(), QString());
        QVERIFY(!command("复制所选任务")->isEnabled());

        // The selection is restored by hand because undo cleared it; without it the duplicate
        // command is disabled and the count would stay at 1.
        m_store->setSelection(QStringLiteral("A"));
        QTest::keySequence(m_window.get(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
        QCOMPARE(m_store->data().tasks.size(), 2);
    }

    // The command raises showPreferences. The flag may then drop back on its own, so either one
    // change, or a second change that has left it false, passes.
    void preferencesCommandAsksForTheSheet()
    {
        makeWindow();
        QSignalSpy spy(m_store, &Store::showPreferencesChanged);

        command("设置与备份…")->trigger();

        QVERIFY(spy.count() >= 1);
        QVERIFY(spy.count() < 2 || !m_store->showPreferences());
        QVERIFY(m_window->isVisible());
    }

    // The fake dialogs answer the export prompt with a path inside the fixture folder. The status
    // is polled because export may finish after trigger() returns.
    void backupCommandsRunTheStoreWithTheDialogs()
    {
        makeWindow();
        m_backups->exportLocation = m_fixture->path(QStringLiteral("exported.json"));

        command("导出备份…")->trigger();

        QTRY_COMPARE(m_store->status(), QStringLiteral("备份已导出"));
        QVERIFY(m_fixture->exists(QStringLiteral("exported.json")));
    }

    // Without a status item from the delegate, close() must return true, meaning the close event
    // was accepted instead of being ignored.
    void closingWithoutATrayQuits()
    {
        makeWindow();
        showActive();
        QVERIFY(!m_delegate->hasStatusItem());

        QVERIFY(m_window->close());
    }
};

QTEST_MAIN(MainWindowTest)
#include "mainwindowtest.moc"
