/*
 * Tests the store's read-only queries and the TaskQueries functions behind them: per-list counts,
 * filtered and sorted task lists, the sort comparator, selection lookup, sub-task listing and the
 * calendar's current day. Two workspaces are built, one that exercises the counting rule with
 * parents, sub-tasks, completed and trashed tasks, and one with mixed-script titles, priorities,
 * dates and orders for sorting. Counts are kept between changes, so one test compares them with a
 * fresh computation after each kind of edit and undo. The last test checks that the free
 * TaskQueries functions, given only a workspace and a calendar, answer exactly as the store does.
 */
#include "builders.h"
#include "data/store/taskqueries.h"
#include "dates.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include <QTest>
#include <QTimeZone>

namespace {
TaskItem task(const QString &id, const QString &title, qint64 priority, const QString &start, bool allDay, double order)
{
    TaskItem item = Builders::makeTask(id, title);
    item.priority = priority;
    // The undated tasks c, d and g pass an empty start string.
    item.start = Dates::isoOrNone(start);
    item.allDay = allDay;
    item.order = order;
    return item;
}

// Counting rules: a sub-task is counted on its own only where its parent is not in the list.
Workspace countingWorkspace()
{
    Workspace workspace = SampleWorkspace::make();
    // The lambda returns a reference into the workspace so that edits stick; taskIndex assumes the
    // id exists.
    const auto at = [&workspace](const QString &id) -> TaskItem & { return workspace.tasks[workspace.taskIndex(id)]; };
    // P and S1 fall on the day that isToday treats as today; L and N fall on the next day.
    at(QStringLiteral("P")).start = Dates::iso(QStringLiteral("2025-03-05T00:00:00+08:00"));
    at(QStringLiteral("S1")).start = Dates::iso(QStringLiteral("2025-03-05T00:00:00+08:00"));
    at(QStringLiteral("L")).start = Dates::iso(QStringLiteral("2025-03-06T00:00:00+08:00"));
    at(QStringLiteral("N")).start = Dates::iso(QStringLiteral("2025-03-06T00:00:00+08:00"));
    const Instant earlier = SampleWorkspace::earlier();
    // A timed sub-task of L on the previous evening, overdue, whose parent is dated tomorrow, so
    // it counts alone in today.
    const TaskItem overdue = TaskBuilder(QStringLiteral("L1"))
                                 .subtaskOf(QStringLiteral("L"))
                                 .inFolder(QStringLiteral("F2"))
                                 .timed(Dates::iso(QStringLiteral("2025-03-04T18:00:00+08:00")));
    // A trashed parent and child, and below them a completed parent and child, both in F2.
    const TaskItem trashed = TaskBuilder(QStringLiteral("T")).trashed(earlier);
    const TaskItem trashedChild = TaskBuilder(QStringLiteral("T1")).subtaskOf(QStringLiteral("T")).trashed(earlier);
    const TaskItem done = TaskBuilder(QStringLiteral("C")).completed(earlier).inFolder(QStringLiteral("F2"));
    const TaskItem doneChild = TaskBuilder(QStringLiteral("C1")).completed(earlier).inFolder(QStringLiteral("F2")).subtaskOf(QStringLiteral("C"));
    workspace.tasks << overdue << trashed << trashedChild << done << doneChild;
    return workspace;
}

// Titles in Chinese, with numbers and in two cases; "h" is a sub-task of "b" due today.
Workspace sortingWorkspace()
{
    // h is a sub-task of b, so the "all" list shows it under b and not as a row of its own.
    TaskItem child = task(QStringLiteral("h"), QStringLiteral("子任务"), 0, QStringLiteral("2025-03-05T00:00:00+08:00"), true, 0);
    child.parentID = QStringLiteral("b");
    return Builders::makeWorkspace({},
                                   {
                                       task(QStringLiteral("a"), QStringLiteral("上海"), 1, QStringLiteral("2025-03-07T00:00:00+08:00"), true, 5),
                                       task(QStringLiteral("b"), QStringLiteral("北京"), 3, QStringLiteral("2025-03-06T10:00:00+08:00"), false, 4),
                                       task(QStringLiteral("c"), QStringLiteral("任务10"), 0, QString(), true, 3),
                                       task(QStringLiteral("d"), QStringLiteral("任务2"), 3, QString(), true, 2),
                                       task(QStringLiteral("e"), QStringLiteral("apple"), 1, QStringLiteral("2025-03-06T00:00:00+08:00"), true, 1),
                                       task(QStringLiteral("f"), QStringLiteral("Apple"), 0, QStringLiteral("2025-03-06T09:00:00+08:00"), false, 6),
                                       task(QStringLiteral("g"), QStringLiteral("apple"), 1, QString(), true, 1),
                                       child,
                                   });
}

QString ids(const QList<TaskItem> &tasks)
{
    QString result;
    for (const TaskItem &task : tasks) {
        result += task.id;
    }
    return result;
}
} // namespace

class StoreQueriesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listCountsLeaveOutSubtasksWhoseParentIsListed_data();
    void listCountsLeaveOutSubtasksWhoseParentIsListed();
    void countsFollowTheDateGiven();
    void countsFollowEveryChange();
    void queryTasksFiltersByPriorityAndSortsByMode_data();
    void queryTasksFiltersByPriorityAndSortsByMode();
    void compareTasksAgreesWithQuery();
    void selectedTaskResolvesTrashedTasksAndNothingForUnknownIds();
    void subtasksComeByOrderThenStoredOrderWithoutTheTrash();
    void isTodayFollowsThePlannerCalendarsDay_data();
    void isTodayFollowsThePlannerCalendarsDay();
    void queriesAnswerFromTheWorkspaceAlone();
};

void StoreQueriesTest::listCountsLeaveOutSubtasksWhoseParentIsListed_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("count");

    QTest::newRow("all: sub-tasks under their parents") << QStringLiteral("all") << 3;
    QTest::newRow("today: a parent's sub-task once, an overdue sub-task alone") << QStringLiteral("today") << 2;
    QTest::newRow("folder F1") << QStringLiteral("folder:F1") << 1;
    QTest::newRow("folder F2: open tasks only") << QStringLiteral("folder:F2") << 1;
    QTest::newRow("completed") << QStringLiteral("completed") << 2;
    QTest::newRow("trash: a trashed group counts once") << QStringLiteral("trash") << 2;
    QTest::newRow("unknown folder") << QStringLiteral("folder:X") << 0;
    QTest::newRow("unknown list") << QStringLiteral("later") << 0;
}

void StoreQueriesTest::listCountsLeaveOutSubtasksWhoseParentIsListed()
{
    QFETCH(QString, list);
    QFETCH(int, count);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, countingWorkspace());
    const Instant date = store.dateReference();

    // tasksMatching and the matching listCounts field must agree for every list name, unknown
    // names included.
    QCOMPARE(store.tasksMatching(list, date), count);
    QCOMPARE(store.listCounts(date).list(list), count);
    // trashCount counts each trashed task on its own (S3, T, T1), whereas the trash list counts
    // the T group once.
    QCOMPARE(store.trashCount(), 3);
}

void StoreQueriesTest::countsFollowTheDateGiven()
{
    // The status bar counts with the current time while the sidebar still uses dateReference.
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, countingWorkspace());
    // One second into the next day, so today's count depends on the instant passed and not on
    // dateReference.
    const Instant tomorrow = Dates::iso(QStringLiteral("2025-03-06T00:00:01+08:00"));

    QCOMPARE(store.tasksMatching(QStringLiteral("today"), tomorrow), 3);
    QCOMPARE(store.listCounts(tomorrow).today, 3);
    QCOMPARE(store.listCounts(store.dateReference()).today, 2);
}

// Counts are kept between changes: each kind of change must show in the next answer.
void StoreQueriesTest::countsFollowEveryChange()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, countingWorkspace());
    const Instant date = store.dateReference();
    // Compares the counts the store keeps with a fresh computation over the same data, date and
    // calendar.
    const auto agree = [&store, date] { return store.listCounts(date) == TaskQueries::listCounts(store.data(), date, store.calendar()); };
    const ListCounts before = store.listCounts(date);

    // In place: completing a task keeps its folder.
    store.updateTask(true, QStringLiteral("N"), [&](TaskItem &task) { task.completedAt = date; });
    QVERIFY(agree());
    QCOMPARE(store.listCounts(date).completed, before.completed + 1);
    // In place, a lone task: into the trash, and dated today.
    store.updateTask(true, QStringLiteral("N"), [&](TaskItem &task) { task.deletedAt = date; });
    QVERIFY(agree());
    store.updateTask(true, QStringLiteral("L"), [&](TaskItem &task) { task.start = date; });
    QVERIFY(agree());
    // In place, a parent and a sub-task: their counts depend on each other.
    store.updateTask(true, QStringLiteral("P"), [&](TaskItem &task) { task.completedAt = date; });
    QVERIFY(agree());
    store.updateTask(true, QStringLiteral("L1"), [&](TaskItem &task) { task.completedAt = date; });
    QVERIFY(agree());
    // Through the general path: a move to another folder.
    store.updateTask(true, QStringLiteral("L"), [](TaskItem &task) { task.folderID = QStringLiteral("F1"); });
    QVERIFY(agree());
    // A new task.
    const qsizetype openBefore = store.listCounts(date).all;
    // A raw mutate must also refresh the counts.
    store.mutate(true, [](Workspace &workspace) { workspace.tasks.append(TaskBuilder(QStringLiteral("X")).inFolder(QStringLiteral("F1"))); });
    QVERIFY(agree());
    QCOMPARE(store.listCounts(date).all, openBefore + 1);
    // Undo, all the way back.
    while (store.canUndo()) {
        store.undo();
        QVERIFY(agree());
    }
    // After the last undo the counts are back to their opening values.
    QCOMPARE(store.listCounts(date).all, before.all);
    QCOMPARE(store.listCounts(date).completed, before.completed);
}

void StoreQueriesTest::queryTasksFiltersByPriorityAndSortsByMode_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<TaskList::Sort>("sort");
    QTest::addColumn<int>("priority"); // -1 for no filter
    QTest::addColumn<QString>("expected");

    // Timed before all-day on a day; undated last, then by order and id.
    QTest::newRow("date") << QStringLiteral("all") << TaskList::Sort::Date << -1 << QStringLiteral("fbeagdc");
    // Priority 3 holds d and b, priority 1 holds e, g, a, priority 0 holds c, f; ties go by order,
    // then id, so e before g on equal order 1.
    QTest::newRow("priority") << QStringLiteral("all") << TaskList::Sort::Priority << -1 << QStringLiteral("dbegacf");
    // zh_CN puts Han first, by pinyin (bei, ren, shang), then Latin; numbers by value, lower case
    // before upper, equal titles by order then id.
    QTest::newRow("title") << QStringLiteral("all") << TaskList::Sort::Title << -1 << QStringLiteral("bdcaegf");
    // Manual mode sorts by order alone: e and g share 1 and fall back to id, then d 2, c 3, b 4, a
    // 5, f 6.
    QTest::newRow("manual") << QStringLiteral("all") << TaskList::Sort::Manual << -1 << QStringLiteral("egdcbaf");
    // An undefined sort value falls back to the manual order.
    QTest::newRow("a value outside the modes sorts by hand") << QStringLiteral("all") << static_cast<TaskList::Sort>(99) << -1 << QStringLiteral("egdcbaf");
    // b has priority 3 and is filtered out, so its sub-task h (priority 0, order 0) lists alone
    // ahead of c and f.
    QTest::newRow("filter 0 lists a sub-task alone") << QStringLiteral("all") << TaskList::Sort::Manual << 0 << QStringLiteral("hcf");
    QTest::newRow("filter 3") << QStringLiteral("all") << TaskList::Sort::Date << 3 << QStringLiteral("bd");
    // Only h falls on today; its parent b, dated the next day, is not in the list.
    QTest::newRow("today: sub-task without its parent") << QStringLiteral("today") << TaskList::Sort::Date << -1 << QStringLiteral("h");
}

void StoreQueriesTest::queryTasksFiltersByPriorityAndSortsByMode()
{
    QFETCH(QString, view);
    QFETCH(TaskList::Sort, sort);
    QFETCH(int, priority);
    QFETCH(QString, expected);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, sortingWorkspace());
    store.setView(view);

    // -1 in the data maps to no priority filter.
    const QList<TaskItem> listed = store.queryTasks(sort, priority < 0 ? std::nullopt : std::optional<qint64>(priority), store.dateReference());

    QCOMPARE(ids(listed), expected);
}

void StoreQueriesTest::compareTasksAgreesWithQuery()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, sortingWorkspace());
    for (const TaskList::Sort sort : { TaskList::Sort::Date, TaskList::Sort::Priority, TaskList::Sort::Title, TaskList::Sort::Manual }) {
        const QList<TaskItem> listed = store.queryTasks(sort, std::nullopt, store.dateReference());
        for (qsizetype i = 1; i < listed.size(); ++i) {
            // Each pair of neighbours must compare as less in one direction and not less in the
            // other, matching the query's order.
            QVERIFY2(store.compareTasks(listed.at(i - 1), listed.at(i), sort), QMetaEnum::fromType<TaskList::Sort>().valueToKey(int(sort)));
            QVERIFY2(!store.compareTasks(listed.at(i), listed.at(i - 1), sort), QMetaEnum::fromType<TaskList::Sort>().valueToKey(int(sort)));
        }
        // The comparator is irreflexive, as a strict ordering used for sorting requires.
        QVERIFY(!store.compareTasks(listed.first(), listed.first(), sort));
    }
}

void StoreQueriesTest::selectedTaskResolvesTrashedTasksAndNothingForUnknownIds()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // A fresh store has no selection.
    QVERIFY(!store.selectedTask());

    store.setSelection(QStringLiteral("L"));
    // Trashing another task must not disturb the selection.
    store.moveToTrash(QStringLiteral("N"));
    QCOMPARE(store.selectedTask()->id, QStringLiteral("L"));
    // A trashed task can still be selected and resolved.
    store.setSelection(QStringLiteral("S3"));
    QCOMPARE(store.selectedTask()->title, QStringLiteral("删除的子任务"));
    store.setSelection(QStringLiteral("X"));
    QVERIFY(!store.selectedTask());
}

void StoreQueriesTest::subtasksComeByOrderThenStoredOrderWithoutTheTrash()
{
    StoreFixture fixture;
    Workspace workspace = SampleWorkspace::make();
    // Order equal to S1's: the stored order decides.
    workspace.tasks.append(TaskBuilder(QStringLiteral("S0")).subtaskOf(QStringLiteral("P")).inFolder(QStringLiteral("F1")).ordered(1));
    workspace.tasks[workspace.taskIndex(QStringLiteral("S2"))].order = 0.5;
    Store &store = SampleWorkspace::open(fixture, workspace);

    // S2 at 0.5 comes first, S1 and S0 tie and keep their stored order, and the trashed S3 is left
    // out.
    QCOMPARE(ids(store.subtasks(QStringLiteral("P"))), QStringLiteral("S2S1S0"));
    QVERIFY(store.subtasks(QStringLiteral("L")).isEmpty());
}

void StoreQueriesTest::isTodayFollowsThePlannerCalendarsDay_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("today");

    QTest::newRow("start of the day") << QStringLiteral("2025-03-05T00:00:00+08:00") << true;
    QTest::newRow("last second") << QStringLiteral("2025-03-05T23:59:59+08:00") << true;
    QTest::newRow("next day") << QStringLiteral("2025-03-06T00:00:00+08:00") << false;
    // 23:00 at +08:00 is 15:00 UTC on the same UTC date as the start of today's local day, yet it
    // belongs to the previous local day.
    QTest::newRow("same UTC day, earlier local day") << QStringLiteral("2025-03-04T23:00:00+08:00") << false;
}

void StoreQueriesTest::isTodayFollowsThePlannerCalendarsDay()
{
    QFETCH(QString, date);
    QFETCH(bool, today);
    StoreFixture fixture;
    Store &store = fixture.open();
    QCOMPARE(store.isToday(Dates::iso(date)), today);
}

void StoreQueriesTest::queriesAnswerFromTheWorkspaceAlone()
{
    // The calendar and the voice rules ask without a store.
    StoreFixture fixture;
    const Workspace workspace = countingWorkspace();
    Store &store = SampleWorkspace::open(fixture, workspace);
    // A calendar built on its own for the zone, which the store's answers must match.
    const PlannerCalendar calendar(QTimeZone("Asia/Shanghai"));
    const Instant date = StoreFixture::defaultNow();
    QVERIFY(TaskQueries::listCounts(workspace, date, calendar) == store.listCounts(date));
    QCOMPARE(TaskQueries::tasksMatching(workspace, QStringLiteral("today"), date, calendar), store.tasksMatching(QStringLiteral("today"), date));
    QCOMPARE(ids(TaskQueries::queryTasks(workspace, QStringLiteral("all"), TaskList::Sort::Title, std::nullopt, date, calendar)),
             ids(store.queryTasks(TaskList::Sort::Title, std::nullopt, date)));
    QCOMPARE(ids(TaskQueries::subtasks(workspace, QStringLiteral("P"))), ids(store.subtasks(QStringLiteral("P"))));
    QCOMPARE(TaskQueries::trashCount(workspace), store.trashCount());
    // Fixed values guard against both paths being wrong in the same way: S3 is trashed and
    // missing, and the trash holds S3, T and T1.
    QCOMPARE(ids(TaskQueries::subtasks(workspace, QStringLiteral("P"))), QStringLiteral("S1S2"));
    QCOMPARE(TaskQueries::trashCount(workspace), 3);
}

QTEST_GUILESS_MAIN(StoreQueriesTest)
#include "storequeriestest.moc"
