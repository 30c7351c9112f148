/*
 * Qt Test suite for the application delegate: its tray menu and the order of its items, the today
 * count, showing the main window, wiring the update controller, retrying a failed save on quit,
 * and drawing the status icon. Each test gets a freshly opened store from a new StoreFixture in
 * init and drops it in cleanup. setTasks changes data through the store. breakSaving and
 * repairSaving make later saves fail, or work again, by putting a directory where the workspace
 * file is written. Several tests trigger menu items by position, so they depend on the order that
 * statusMenuHoldsItsItemsInOrder checks.
 */
#include "shell/appdelegate.h"

#include "builders.h"
#include "dates.h"
#include "fakeshellcontrollers.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include "data/model/dataissue.h"
#include "data/store/store.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Turns a menu into one text per action, with each separator shown as an em dash, so a single list
// comparison checks both the item order and where the dividers fall.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    return texts;
}

} // namespace

class AppDelegateTest : public QObject
{
    Q_OBJECT

private:
    // Owns the store that m_store points into. Resetting it leaves m_store dangling, so m_store is
    // set again in init and whenever the fixture reopens the store.
    std::unique_ptr<StoreFixture> m_fixture;
    Store *m_store = nullptr;

    // Replaces the whole task list. A failing QCOMPARE here returns only from this helper, so the
    // calling test carries on after the failure is recorded.
    void setTasks(const QList<TaskItem> &tasks)
    {
        m_store->mutate(false, [&tasks](Workspace &workspace) { workspace.tasks = tasks; });
        QCOMPARE(m_store->error(), QString());
    }

    // A later save fails: a directory stands where the file is written.
    void breakSaving()
    {
        // The file is removed first so that mkpath can create a directory at the same path. If no
        // file exists yet, the failed remove is simply ignored.
        QFile::remove(m_fixture->path(QStringLiteral("workspace.json")));
        QVERIFY(QDir().mkpath(m_fixture->path(QStringLiteral("workspace.json"))));
    }

    // Deletes the blocking directory so the next save can write a regular file at that path again.
    void repairSaving() { QVERIFY(QDir(m_fixture->path(QStringLiteral("workspace.json"))).removeRecursively()); }

private Q_SLOTS:
    // Runs before every test function and every data row, so no test sees another test's tasks,
    // clock or files.
    void init()
    {
        m_fixture = std::make_unique<StoreFixture>();
        m_store = &m_fixture->open();
    }

    void cleanup() { m_fixture.reset(); }

    void statusMenuHoldsItsItemsInOrder()
    {
        AppDelegate delegate(*m_store, nullptr);

        // Pins eight positions. Index 0 opens the window, 1 creates a task, 3 is the count, 4
        // opens settings, 5 checks for updates and 7 quits; later tests trigger items by these
        // indexes.
        QCOMPARE(menuTexts(delegate.statusMenu()),
                 (QStringList { QStringLiteral("打开Tamsel"), QStringLiteral("新建任务"), QStringLiteral("—"), QStringLiteral("今天 0 项待办"),
                                QStringLiteral("设置与备份"), QStringLiteral("检查更新…"), QStringLiteral("—"), QStringLiteral("退出Tamsel") }));
        // The count line is display only, so it is expected to be disabled.
        QVERIFY(!delegate.todayCountItem()->isEnabled());
        const QList<QAction *> actions = delegate.statusMenu()->actions();
        for (QAction *action : actions) {
            QVERIFY2(action->shortcut().isEmpty(), qPrintable(action->text()));
        }
    }

    void todayCountLeavesOutSubtasksWhoseParentIsDueToday_data()
    {
        QTest::addColumn<QList<TaskItem>>("tasks");
        QTest::addColumn<int>("count");

        // These rows assume the fixture clock falls on the day given by today. The +08:00 offset
        // puts midnight of each local day at a fixed instant.
        const Instant today = Dates::iso(QStringLiteral("2025-03-05T00:00:00+08:00"));
        const Instant tomorrow = Dates::iso(QStringLiteral("2025-03-06T00:00:00+08:00"));
        const QString parent = QStringLiteral("P");
        QTest::newRow("nothing") << QList<TaskItem> {} << 0;
        QTest::newRow("one due today") << QList<TaskItem> { TaskBuilder(QStringLiteral("A")).dueOn(today) } << 1;
        QTest::newRow("due tomorrow") << QList<TaskItem> { TaskBuilder(QStringLiteral("A")).dueOn(tomorrow) } << 0;
        // The parent counts once and its two sub-tasks add nothing, giving 1 rather than 3.
        QTest::newRow("a parent and two sub-tasks due today")
            << QList<TaskItem> { TaskBuilder(parent).dueOn(today), TaskBuilder(QStringLiteral("S1")).subtaskOf(parent).dueOn(today),
                                 TaskBuilder(QStringLiteral("S2")).subtaskOf(parent).dueOn(today) }
            << 1;
        // The parent is due tomorrow, so the sub-task stands on its own and is counted, giving 1.
        QTest::newRow("only the sub-task due today") << QList<TaskItem> { TaskBuilder(parent).dueOn(tomorrow),
                                                                          TaskBuilder(QStringLiteral("S")).subtaskOf(parent).dueOn(today) }
                                                     << 1;
        // A task finished today no longer counts as open, so the row expects 0.
        QTest::newRow("completed today") << QList<TaskItem> { TaskBuilder(QStringLiteral("D")).dueOn(today).completed(today) } << 0;
    }

    void todayCountLeavesOutSubtasksWhoseParentIsDueToday()
    {
        QFETCH(QList<TaskItem>, tasks);
        QFETCH(int, count);
        // The delegate is built before the tasks are set, so the text can only be right if the
        // delegate reacts to the store changing.
        AppDelegate delegate(*m_store, nullptr);

        // The count follows the data without the menu opening: some tray hosts never say so.
        setTasks(tasks);

        QCOMPARE(delegate.todayCountItem()->text(), QStringLiteral("今天 %1 项待办").arg(count));
    }

    void todayCountUsesTheCurrentTimeNotTheReferenceDate()
    {
        // The task is due on the next day, so the first count is 0.
        setTasks({ TaskBuilder(QStringLiteral("A")).dueOn(Dates::iso(QStringLiteral("2025-03-06T00:00:00+08:00"))) });
        AppDelegate delegate(*m_store, nullptr);
        QCOMPARE(delegate.todayCountItem()->text(), QStringLiteral("今天 0 项待办"));
        const Instant reference = m_store->dateReference();

        // Moving the clock to 08:00 on the due day and sending aboutToShow makes the delegate
        // recount, which now gives 1. The unchanged dateReference shows the count reads the clock,
        // not the store's reference date.
        m_fixture->clock.set(Dates::iso(QStringLiteral("2025-03-06T08:00:00+08:00")));
        Q_EMIT delegate.statusMenu()->aboutToShow();

        QCOMPARE(delegate.todayCountItem()->text(), QStringLiteral("今天 1 项待办"));
        QCOMPARE(m_store->dateReference(), reference);
    }

    void newTaskSwitchesToTasksAsksForATaskAndShowsTheWindow()
    {
        AppDelegate delegate(*m_store, nullptr);
        QWidget window;
        // The window is created after the delegate, so the delegate has to look it up when the
        // item fires, by the object name "main".
        window.setObjectName(QStringLiteral("main"));
        m_store->setModule(QStringLiteral("calendar"));
        QSignalSpy created(m_store, &Store::createSignalChanged);

        delegate.statusMenu()->actions().at(1)->trigger();

        QCOMPARE(m_store->module(), QStringLiteral("tasks"));
        QCOMPARE(created.count(), 1);
        // The request counter goes from 0 to 1 and is announced exactly once.
        QCOMPARE(m_store->createSignal(), 1);
        QVERIFY(window.isVisible());
    }

    void preferencesItemAsksForTheSheetAndShowsTheWindow()
    {
        AppDelegate delegate(*m_store, nullptr);
        QWidget window;
        // Here the window is found by its title instead of by its object name.
        window.setWindowTitle(QStringLiteral("Tamsel"));

        delegate.statusMenu()->actions().at(4)->trigger();

        QVERIFY(m_store->showPreferences());
        QVERIFY(window.isVisible());
    }

    void openItemBringsBackAHiddenWindow()
    {
        AppDelegate delegate(*m_store, nullptr);
        // A second top-level widget with another name must stay hidden, so only the main window is
        // shown.
        QWidget other;
        other.setObjectName(QStringLiteral("other"));
        QWidget window;
        window.setObjectName(QStringLiteral("main"));

        delegate.statusMenu()->actions().at(0)->trigger();

        QVERIFY(window.isVisible());
        QVERIFY(!other.isVisible());
    }

    void launchWiresTheUpdaterAndShowsTheWindowAfterwards()
    {
        FakeUpdateController updates;
        AppDelegate delegate(*m_store, &updates);
        QWidget window;
        window.setObjectName(QStringLiteral("main"));

        delegate.applicationDidFinishLaunching();

        // Launching starts the controller once and installs a relaunch hook, which is checked here
        // as non-null.
        QCOMPARE(updates.startCount, 1);
        QVERIFY(updates.prepareToRelaunch());
        // The window is not shown synchronously. QTRY_VERIFY runs the event loop until it appears
        // or the time limit expires.
        QVERIFY(!window.isVisible());
        QTRY_VERIFY(window.isVisible());

        // Index 5 is the check-for-updates item, and it forwards to the controller.
        delegate.statusMenu()->actions().at(5)->trigger();
        QCOMPARE(updates.checkCount, 1);
    }

    void relaunchHookFailsWhileTheStoreCannotSave()
    {
        // Malformed JSON makes the reopened store read-only, and m_store must point at this new
        // store.
        m_fixture->writeFile(QStringLiteral("workspace.json"), QByteArrayLiteral("{ broken"));
        m_store = &m_fixture->open();
        QVERIFY(m_store->isReadOnly());
        FakeUpdateController updates;
        AppDelegate delegate(*m_store, &updates);

        delegate.applicationDidFinishLaunching();

        // The getter returns the hook and the second call runs it. It must throw DataIssue because
        // the read-only store cannot save before a relaunch.
        QVERIFY_THROWS_EXCEPTION(DataIssue, updates.prepareToRelaunch()());
    }

    void trayCheckForUpdatesFollowsTheController_data()
    {
        QTest::addColumn<bool>("withController");
        QTest::addColumn<bool>("canCheckAtStart");
        QTest::addColumn<bool>("canCheckLater");
        QTest::addColumn<bool>("enabled");

        QTest::newRow("no controller") << false << false << false << false;
        QTest::newRow("can check") << true << true << true << true;
        // A build without an update address: the controller never may check.
        QTest::newRow("cannot check") << true << false << false << false;
        // Disabled at construction. After the controller changes and the item fires, the item is
        // enabled and one check runs.
        QTest::newRow("becomes able to check") << true << false << true << true;
        // Enabled at construction. After the controller stops allowing checks, the item ends up
        // disabled and no check is counted.
        QTest::newRow("stops being able to check") << true << true << false << false;
    }

    void trayCheckForUpdatesFollowsTheController()
    {
        QFETCH(bool, withController);
        QFETCH(bool, canCheckAtStart);
        QFETCH(bool, canCheckLater);
        QFETCH(bool, enabled);
        FakeUpdateController updates;
        updates.setCanCheck(canCheckAtStart);
        AppDelegate delegate(*m_store, withController ? &updates : nullptr);
        QAction *item = delegate.checkForUpdatesItem();
        QCOMPARE(item->text(), QStringLiteral("检查更新…"));
        QCOMPARE(item->isEnabled(), withController && canCheckAtStart);

        updates.setCanCheck(canCheckLater);
        item->trigger();

        QCOMPARE(item->isEnabled(), enabled);
        // A disabled command does nothing; an enabled one runs the controller's own check.
        QCOMPARE(updates.checkCount, enabled ? 1 : 0);
    }

    void quittingRetriesAFailedSaveAndAsksBeforeLosingChanges_data()
    {
        QTest::addColumn<bool>("saveFailed");
        QTest::addColumn<bool>("saveFailsAgain");
        QTest::addColumn<bool>("userQuitsAnyway");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("quits");

        QTest::newRow("everything saved") << false << false << false << false << true;
        // The retry succeeds, so quitting goes ahead without asking.
        QTest::newRow("failed save, second try works") << true << false << false << false << true;
        QTest::newRow("fails again, user stays") << true << true << false << true << false;
        // The retry fails again, the user is asked once and chooses to quit, so quit returns true.
        QTest::newRow("fails again, user quits") << true << true << true << true << true;
    }

    void quittingRetriesAFailedSaveAndAsksBeforeLosingChanges()
    {
        QFETCH(bool, saveFailed);
        QFETCH(bool, saveFailsAgain);
        QFETCH(bool, userQuitsAnyway);
        QFETCH(bool, asked);
        QFETCH(bool, quits);
        AppDelegate delegate(*m_store, nullptr);
        int questions = 0;
        // Stands in for the dialog: it counts how often it is asked and answers with the row's
        // choice.
        delegate.setQuitConfirmation([&questions, userQuitsAnyway] {
            ++questions;
            return userQuitsAnyway;
        });
        if (saveFailed) {
            breakSaving();
            setTasks({});
            // Adding folder F while saving is broken leaves unsaved changes that quitting has to
            // deal with.
            m_store->mutate(true, [](Workspace &workspace) { workspace.folders.append(Builders::makeFolder(QStringLiteral("F"))); });
            QVERIFY(m_store->hasUnsavedChanges());
            // Clears the recorded error so that quit starts from unsaved changes alone, not from
            // an error message.
            m_store->setError(QString());
            if (!saveFailsAgain) {
                repairSaving();
            }
        }

        if (saveFailed && saveFailsAgain) {
            // When the retry fails, the delegate's warning is expected and kept out of the test
            // log.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^save before quitting failed: ")));
        }
        QCOMPARE(delegate.quit(), quits);

        QCOMPARE(questions, asked ? 1 : 0);
        // After a successful retry, nothing is left unsaved and folder F has reached the file on
        // disk.
        if (saveFailed && !saveFailsAgain) {
            QVERIFY(!m_store->hasUnsavedChanges());
            QVERIFY(m_fixture->readFile(QStringLiteral("workspace.json")).contains("\"F\""));
        }
    }

    void statusIconDrawsListLinesAndACheckMark()
    {
        // An 18×18 transparent canvas, so any pixel the icon paints has non-zero alpha.
        QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);

        AppDelegate::drawStatusIcon(painter, Qt::black);
        // Painting is ended before any pixels are read.
        painter.end();

        // y grows downwards here: the long line at y = 4, the short one at y = 8 ending at x = 10,
        // the check mark's corner near (7, 15) rising to (15, 8.5).
        QVERIFY(qAlpha(image.pixel(14, 4)) > 0);
        QVERIFY(qAlpha(image.pixel(5, 8)) > 0);
        // This pixel lies between the two lines, so it must stay empty. Corner (1, 1) is likewise
        // outside every stroke.
        QCOMPARE(qAlpha(image.pixel(14, 6)), 0);
        QVERIFY(qAlpha(image.pixel(7, 15)) > 0);
        QCOMPARE(qAlpha(image.pixel(1, 1)), 0);
    }
};

// Generates main() for the suite. The moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(AppDelegateTest)
#include "appdelegatetest.moc"
