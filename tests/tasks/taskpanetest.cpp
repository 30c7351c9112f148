/*
 * Tests the task pane by building it over a fixture store, opened with the sample workspace or one
 * built from tasks, and driving it through store calls, menu actions, mouse clicks and
 * accessibility actions. Each test then checks what the pane shows: header texts, empty states,
 * the priority chip, sort menus, focus, scroll position and colours after a theme switch. Two
 * helpers support them: one finds a menu action by its data within a separator-delimited section,
 * and one builds a long ordered list. Before each test the voice setting is cleared, so a value
 * stored by one test never reaches another pane.
 */
#include "tasks/taskpane.h"
#include "accessibility.h"
#include "builders.h"
#include "data/model/tasktiming.h"
#include "data/store/store.h"
#include "lookcomparison.h"
#include "sampleworkspace.h"
#include "shell/emptyworkspace.h"
#include "shell/rootview.h"
#include "shell/symbolbutton.h"
#include "shell/themeprovider.h"
#include "shell/userdefaults.h"
#include "storecalls.h"
#include "storefixture.h"
#include "tasks/taskcomposer.h"
#include "tasks/tasklistmodel.h"
#include "tasks/tasklistview.h"
#include "tasks/taskrowdelegate.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using Builders::makeTask;
using Builders::makeWorkspace;

namespace {

// Counts separators while walking the menu, starting at -1, so actions before the first separator
// belong to no section and are never returned. For [separator, A, B, separator, C], A and B are
// section 0 and C is section 1. Returns the first match or nullptr, and callers dereference the
// result at once, so a missing action crashes the test instead of failing it.
QAction *actionWithData(QMenu *menu, const QVariant &data, int sectionIndex)
{
    int section = -1;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            ++section;
        } else if (section == sectionIndex && action->data() == data) {
            return action;
        }
    }
    return nullptr;
}

// Ids are zero-padded to four digits, so task 150 is "T0150", the id the scroll test edits. Order
// equals the index, so the list shows the tasks in creation order.
Workspace manyTasks(int count)
{
    QList<TaskItem> tasks;
    for (int i = 0; i < count; ++i) {
        TaskItem task = makeTask(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("任务 %1").arg(i));
        task.order = i;
        tasks.append(task);
    }
    return makeWorkspace({}, tasks);
}

} // namespace

class TaskPaneTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function; the voice test sets this key, and without the removal a
    // later pane would be built with voice enabled.
    void init() { UserDefaults().remove(QStringLiteral("voiceAIEnabled")); }

    void emptyStateNamesTheFilterOrTheList_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");

        // Built from the pane's own shortcut text, so the expected detail follows whatever
        // shortcut the platform reports.
        const QString newTask = QStringLiteral("写下第一件事，或按 ") + TaskPane::newTaskShortcutText() + QStringLiteral(" 快速添加。");
        // A priority filter takes precedence over the list's own empty text, even in the trash.
        QTest::newRow("filter wins in the trash") << QStringLiteral("trash") << 3 << QStringLiteral("没有符合条件的任务")
                                                  << QStringLiteral("调整上方筛选，查看其他任务。");
        QTest::newRow("filter in all") << QStringLiteral("all") << 3 << QStringLiteral("没有符合条件的任务") << QStringLiteral("调整上方筛选，查看其他任务。");
        QTest::newRow("completed") << QStringLiteral("completed") << -1 << QStringLiteral("完成的任务，会留在这里")
                                   << QStringLiteral("每一个完成，都是向前的一步。");
        QTest::newRow("trash") << QStringLiteral("trash") << -1 << QStringLiteral("垃圾桶是空的") << QStringLiteral("删除的任务可以在这里找回。");
        QTest::newRow("today") << QStringLiteral("today") << -1 << QStringLiteral("给重要的事，留出空间") << newTask;
    }

    void emptyStateNamesTheFilterOrTheList()
    {
        QFETCH(QString, view);
        QFETCH(int, filter);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        StoreFixture fixture;
        // One task, A, that none of these rows' lists is expected to show, so the pane must fall
        // back to its empty state.
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { makeTask(QStringLiteral("A")) }));
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        store.setView(view);
        pane.setFilterPriority(filter);

        QVERIFY(pane.emptyState() != nullptr);
        QCOMPARE(pane.emptyState()->title(), title);
        QCOMPARE(pane.emptyState()->detail(), detail);
    }

    void everyColourFollowsAThemeSwitch_data()
    {
        QTest::addColumn<bool>("toDark");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("view");

        QTest::newRow("浅色 → 深色") << true << -1 << QString();
        QTest::newRow("深色 → 浅色") << false << -1 << QString();
        QTest::newRow("浅色 → 深色, priority filter") << true << 3 << QString();
        QTest::newRow("深色 → 浅色, priority filter") << false << 3 << QString();
        QTest::newRow("浅色 → 深色, trash") << true << -1 << QStringLiteral("trash");
        QTest::newRow("深色 → 浅色, trash") << false << -1 << QStringLiteral("trash");
    }

    // The subtitle, the filter chip, the manual-order hint, the composer's symbol and the trash
    // button's symbol kept the colours of the look the pane was built in.
    void everyColourFollowsAThemeSwitch()
    {
        QFETCH(bool, toDark);
        QFETCH(int, filter);
        QFETCH(QString, view);
        // Kept so the application look can be restored before the verdict; QVERIFY2 returns on
        // failure, and restoring after it would leave later rows in the switched look.
        const QPalette start = QApplication::palette();
        // Starts in the look opposite the target, so the first pane is built in the colours it
        // must then leave.
        LookComparison::switchTo(toDark ? ThemeProvider::lightPalette() : ThemeProvider::darkPalette());
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        if (!view.isEmpty()) {
            store.setView(view);
        }
        UserDefaults defaults;
        // Both panes get the same filter, size and visibility, so any difference found comes only
        // from when the theme was applied.
        const auto build = [&store, &defaults, filter] {
            auto pane = std::make_unique<TaskPane>(store, defaults);
            pane->setFilterPriority(filter);
            pane->resize(640, 600);
            pane->show();
            return pane;
        };
        // Built before the switch and compared with one built after it; a colour kept from
        // construction shows up as a difference.
        const std::unique_ptr<TaskPane> switched = build();

        LookComparison::switchTo(toDark ? ThemeProvider::darkPalette() : ThemeProvider::lightPalette());

        const std::unique_ptr<TaskPane> fresh = build();
        const QStringList differences = LookComparison::differences(switched.get(), fresh.get());
        LookComparison::switchTo(start);
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
    }

    void shortcutIsThePlatformsOwn() { QCOMPARE(TaskPane::newTaskShortcutText(), QStringLiteral("Ctrl+N")); }

    void headerNamesTheListAndTheTrashOffersEmptying()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        // Looked up by object name and used without a null check, so renaming the button in the
        // pane crashes this test.
        auto *emptyTrash = pane.findChild<QPushButton *>(QStringLiteral("emptyTrashButton"));

        QCOMPARE(pane.title(), QStringLiteral("全部任务"));
        // The sample workspace has three open tasks in the "all" list.
        QCOMPARE(pane.subtitle(), QStringLiteral("3 项待办任务"));
        QVERIFY(emptyTrash->isHidden());

        store.setView(QStringLiteral("trash"));
        QCOMPARE(pane.title(), QStringLiteral("垃圾桶"));
        QVERIFY(!emptyTrash->isHidden());
        QVERIFY(emptyTrash->isEnabled());
        // The composer's container is hidden in the trash, not the composer itself.
        QVERIFY(pane.composer()->parentWidget()->isHidden());
        // Clicking does not delete: it files a deletion request in the store, and a request
        // without a task title is what the test expects for emptying the whole trash.
        emptyTrash->click();
        QVERIFY(store.trashDeletionRequest().has_value());
        QVERIFY(!store.trashDeletionRequest()->taskTitle);
    }

    void emptyTrashDisabledWithoutTrash()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { makeTask(QStringLiteral("A")) }));
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        store.setView(QStringLiteral("trash"));

        // Task A is not in the trash, so there is nothing to empty and the button stays disabled.
        QVERIFY(!pane.findChild<QPushButton *>(QStringLiteral("emptyTrashButton"))->isEnabled());
    }

    void priorityFilterShowsAChipThatStaysAcrossLists()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        auto *chip = pane.findChild<QWidget *>(QStringLiteral("priorityFilterChip"));
        QVERIFY(chip->isHidden());

        // Priority actions sit in the filter menu's first section; value 2 is named 中优先级 on the
        // chip, and none of the sample's open tasks has it.
        actionWithData(pane.filterMenu(), 2, 0)->trigger();
        QCOMPARE(pane.filterPriority(), 2);
        QVERIFY(!chip->isHidden());
        QCOMPARE(pane.findChild<QLabel *>(QStringLiteral("priorityFilterChipText"))->text(), QStringLiteral("中优先级"));
        QCOMPARE(pane.subtitle(), QStringLiteral("0 项待办任务"));

        // The filter stays across lists.
        store.setView(QStringLiteral("completed"));
        QCOMPARE(pane.filterPriority(), 2);

        pane.findChild<SymbolButton *>(QStringLiteral("clearPriorityFilter"))->click();
        // -1 means no priority filter, the same value the data rows use for unfiltered cases.
        QCOMPARE(pane.filterPriority(), -1);
        QVERIFY(chip->isHidden());
    }

    void sortAndGroupMenus()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        // Counts only sort changes; the grouping change below must not add to it, hence one signal
        // after two triggers.
        QSignalSpy sorts(&store, &Store::taskSortChanged);
        auto *banner = pane.findChild<QWidget *>(QStringLiteral("manualSortBanner"));

        // Sort actions are in the menu's section 0 and grouping actions in section 1, both carried
        // as enum values in the action data.
        actionWithData(pane.sortMenu(), QVariant::fromValue(TaskList::Sort::Manual), 0)->trigger();
        actionWithData(pane.sortMenu(), QVariant::fromValue(TaskList::Grouping::None), 1)->trigger();

        QCOMPARE(store.taskSort(), TaskList::Sort::Manual);
        QCOMPARE(store.taskGrouping(), TaskList::Grouping::None);
        QCOMPARE(sorts.count(), 1);
        QVERIFY(!banner->isHidden());
        // The sort button's text names the current sort.
        QCOMPARE(pane.findChild<SymbolButton *>(QStringLiteral("sortMenuButton"))->text(), QStringLiteral("手动排序"));

        // A change from elsewhere only checks the action; nothing is written back.
        store.setTaskSort(TaskList::Sort::Title);
        QVERIFY(actionWithData(pane.sortMenu(), QVariant::fromValue(TaskList::Sort::Title), 0)->isChecked());
        // The only new signal is the store's own; had the pane written the checked action back,
        // the count would be higher.
        QCOMPARE(sorts.count(), 2);
        QVERIFY(banner->isHidden());
    }

    void newTaskCommandLeavesTheArchiveListsForAll_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("after");

        QTest::newRow("completed goes to all") << QStringLiteral("completed") << QStringLiteral("all");
        QTest::newRow("trash goes to all") << QStringLiteral("trash") << QStringLiteral("all");
        QTest::newRow("folder stays") << QStringLiteral("folder:F1") << QStringLiteral("folder:F1");
    }

    void newTaskCommandLeavesTheArchiveListsForAll()
    {
        QFETCH(QString, view);
        QFETCH(QString, after);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        store.setView(view);
        pane.resize(700, 600);
        pane.show();
        // The window must be active, or focus cannot move into the composer's title field.
        pane.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&pane));

        // Raising the create counter is the new-task command; the pane reacts by leaving the
        // completed and trash lists for "all" and focusing the composer.
        store.setCreateSignal(store.createSignal() + 1);

        QCOMPARE(store.view(), after);
        QTRY_VERIFY(pane.composer()->titleField()->hasFocus());
    }

    void rowClicks()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        pane.resize(700, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        TaskListView *list = pane.listView();
        // Maps a task id to its row through the model's rowOf, then asks the delegate for the
        // rectangles of that row's parts, so each click lands where the delegate lays out the
        // text, chevron or status.
        auto geometryOf = [list](const QString &id) {
            const QModelIndex index = list->model()->index(static_cast<TaskListModel *>(list->model())->rowOf(id), 0);
            return list->rowDelegate()->geometry(list->visualRect(index), index);
        };

        // A click on the text selects the task, on the chevron expands it, and on the status
        // circle completes it.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, geometryOf(QStringLiteral("L")).text.center());
        QTRY_COMPARE(store.selection(), QStringLiteral("L"));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, geometryOf(QStringLiteral("P")).chevron.center());
        QTRY_VERIFY(pane.model()->expanded().contains(QStringLiteral("P")));

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, geometryOf(QStringLiteral("N")).status.center());
        QTRY_VERIFY(store.data().task(QStringLiteral("N"))->isCompleted());
    }

    void editKeepsScrollPosition()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, manyTasks(300));
        UserDefaults defaults;
        TaskPane pane(store, defaults);
        pane.resize(700, 600);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QScrollBar *bar = pane.listView()->verticalScrollBar();
        // Waits for the layout: 300 rows are taller than 600 pixels, so the bar only gets a range
        // once the rows are measured.
        QTRY_VERIFY(bar->maximum() > 0);
        bar->setValue(bar->maximum() / 2);
        const int value = bar->value();

        // Edits a row from the middle of the list; processEvents lets the model and view handle
        // the change before the position is compared.
        store.updateTask(false, QStringLiteral("T0150"), [](TaskItem &task) { task.title = QStringLiteral("改过的标题"); });
        QCoreApplication::processEvents();

        QCOMPARE(bar->value(), value);
    }

    // After a save, "清空垃圾桶" and then "取消" in its confirmation: the trash list keeps
    // showing its tasks, as a screen reader reads them (it once stayed blank until another list
    // was chosen).
    void trashKeepsItsRowsWhenEmptyingIsCancelled()
    {
        StoreFixture fixture;
        // Opened as after a save, the state in which the blank trash list was seen.
        Store &store = StoreCalls::openAfterASave(fixture);
        store.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled());
        UserDefaults defaults;
        RootView::Services services;
        // The root view builds its pane through this factory; sync is reported idle and time comes
        // from the fixture clock, so the view needs no real services.
        services.views.taskPane = [&store, &defaults](QWidget *parent) { return new TaskPane(store, defaults, parent); };
        services.syncIsBusy = [] { return false; };
        services.now = [&fixture] { return fixture.clock.now(); };
        RootView root(store, std::move(services));
        root.resize(1200, 780);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        store.setView(QStringLiteral("trash"));
        auto *list = root.findChild<TaskListView *>();
        QVERIFY(list);
        // Read through accessibility, as a screen reader would see the list.
        const QStringList shown = Accessibility::namesOf(list, QAccessible::ListItem);
        QVERIFY2(shown.contains(QStringLiteral("旧任务")), qPrintable(shown.join(u',')));

        Accessibility::doAction(root.findChild<QPushButton *>(QStringLiteral("emptyTrashButton")), QAccessibleActionInterface::pressAction());
        // A pressed button clicks after its animation.
        QTRY_VERIFY(root.deletionDialog());
        // While the confirmation dialog is up, the list still reads the same rows.
        QCOMPARE(Accessibility::namesOf(list, QAccessible::ListItem), shown);
        Accessibility::doAction(root.deletionDialog()->findChild<QPushButton *>(QStringLiteral("cancelDeletionButton")),
                                QAccessibleActionInterface::pressAction());

        // Cancelling clears the deletion request; retried because the press, too, acts after the
        // button's animation.
        QTRY_COMPARE(store.trashDeletionRequest(), std::nullopt);
        QCOMPARE(Accessibility::namesOf(list, QAccessible::ListItem), shown);
        // Task X is still in the data, so cancelling deleted nothing.
        QVERIFY(store.data().task(QStringLiteral("X")));

        // WHEN the next edit saves: the list still reads the trash as it is
        store.addTask(QStringLiteral("再一个任务"), TaskTiming::unscheduled());
        QCOMPARE(Accessibility::namesOf(list, QAccessible::ListItem), shown);
    }

    void voiceStripStaysEmptyWithoutVoiceInput()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        UserDefaults defaults;
        defaults.setValue(QStringLiteral("voiceAIEnabled"), true);
        TaskPane pane(store, defaults);
        auto *strip = pane.findChild<QWidget *>(QStringLiteral("voiceInputStrip"));
        // Enabling voice alone does not show the strip; it also needs a voice input widget.
        QVERIFY(strip->isHidden());

        pane.setVoiceInput(new QWidget);
        QVERIFY(!strip->isHidden());
        store.setView(QStringLiteral("trash"));
        // The trash hides the strip even with voice input present.
        QVERIFY(strip->isHidden());
        defaults.remove(QStringLiteral("voiceAIEnabled"));
    }
};

// Creates the QApplication the widgets need and runs each slot, calling init before every one.
QTEST_MAIN(TaskPaneTest)
#include "taskpanetest.moc"
