/*
 * Tests Store::reorderTask, which moves a task before or after a sibling by giving it a new order
 * value. Each data row builds top-level siblings, opens them through the fixture, makes one
 * reorder and checks three things: the resulting orders, which tasks took the clock's current time
 * as updatedAt, and that exactly one history entry was recorded. Rows cover midpoints, both ends
 * of the group, renumbering when no double fits between neighbours, and moves that must change
 * nothing. Further tests check that other parents are left alone, that hidden siblings still count
 * as neighbours, and where a new task lands after a renumbering.
 */
#include "builders.h"
#include "data/model/tasktiming.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include <QTest>

#include <cmath>

namespace {
// Top-level tasks "A", "B", … with the given orders; "X" in another folder, completed or in the
// trash, takes part like any sibling.
Workspace siblings(const QList<double> &orders)
{
    // Two folders exist so wholeGroupTakesPart can move one sibling into F2; every task built here
    // starts in F1.
    Workspace workspace = Builders::makeWorkspace({ Builders::makeFolder(QStringLiteral("F1")), Builders::makeFolder(QStringLiteral("F2")) }, {});
    for (qsizetype i = 0; i < orders.size(); ++i) {
        // Ids are consecutive letters from A, so index i of `orders` and of `expected` is the task
        // at index i of workspace.tasks.
        TaskItem task = Builders::makeTask(QString(QChar(char16_t(u'A' + i))));
        task.order = orders.at(i);
        task.folderID = QStringLiteral("F1");
        workspace.tasks.append(task);
    }
    return workspace;
}
} // namespace

class StoreManualOrderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reorderPlacesTheTaskBetweenItsNeighboursAndRenumbersWhenNoRoomIsLeft_data();
    void reorderPlacesTheTaskBetweenItsNeighboursAndRenumbersWhenNoRoomIsLeft();
    void otherParentsAreLeftAlone_data();
    void otherParentsAreLeftAlone();
    void wholeGroupTakesPart();
    void newTaskComesAfterRenumbered();
};

void StoreManualOrderTest::reorderPlacesTheTaskBetweenItsNeighboursAndRenumbersWhenNoRoomIsLeft_data()
{
    QTest::addColumn<QList<double>>("orders");
    QTest::addColumn<QString>("moving");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("after");
    QTest::addColumn<QList<double>>("expected"); // empty: nothing changes
    QTest::addColumn<QString>("touched"); // tasks whose updatedAt becomes now

    const double big = 9007199254740992.0; // 2^53: adding 1 changes nothing
    // C moved before B lands halfway between A (1) and B (2), at 1.5, and only C is re-dated.
    QTest::newRow("midpoint") << QList<double> { 1, 2, 3 } << QStringLiteral("C") << QStringLiteral("B") << false << QList<double> { 1, 2, 1.5 }
                              << QStringLiteral("C");
    // With no predecessor, C placed before A takes A's order less one: 5 - 1 = 4.
    QTest::newRow("front") << QList<double> { 5, 6, 7 } << QStringLiteral("C") << QStringLiteral("A") << false << QList<double> { 5, 6, 4 }
                           << QStringLiteral("C");
    // With no successor, A placed after C takes C's order plus one: 7 + 1 = 8.
    QTest::newRow("end") << QList<double> { 5, 6, 7 } << QStringLiteral("A") << QStringLiteral("C") << true << QList<double> { 8, 6, 7 } << QStringLiteral("A");
    // A after B must fit between B (3) and C (3), so the new sequence B, A, C, D is renumbered 0,
    // 1, 2, 3; A keeps 1, so only B, C and D are re-dated.
    QTest::newRow("equal neighbours renumber the group")
        << QList<double> { 1, 3, 3, 5 } << QStringLiteral("A") << QStringLiteral("B") << true << QList<double> { 1, 0, 2, 3 } << QStringLiteral("BCD");
    // D after B falls between the equal B and C, so A, B, D, C get 0, 1, 2, 3; A and B keep their
    // values and are not re-dated.
    QTest::newRow("renumbering re-dates only changed orders")
        << QList<double> { 0, 1, 1, 9 } << QStringLiteral("D") << QStringLiteral("B") << true << QList<double> { 0, 1, 3, 2 } << QStringLiteral("CD");
    // No double lies between 1 and the next double above it, so A, C, B are renumbered 0, 1, 2,
    // and every order changes.
    QTest::newRow("adjacent doubles renumber") << QList<double> { 1, std::nextafter(1.0, 2.0), 5 } << QStringLiteral("C") << QStringLiteral("A") << true
                                               << QList<double> { 0, 2, 1 } << QStringLiteral("ABC");
    // B is last, and B + 1 rounds back to B at 2^53, so B, A become 0, 1; A keeps 1 and only B is
    // re-dated.
    QTest::newRow("2^53 plus one renumbers") << QList<double> { 1, big } << QStringLiteral("A") << QStringLiteral("B") << true << QList<double> { 1, 0 }
                                             << QStringLiteral("B");
    // The expected midpoint halves each neighbour before adding, because 1.5e308 + 1.7e308 would
    // exceed the double range and become infinite.
    QTest::newRow("huge halves stay finite") << QList<double> { 1, 1.5e308, 1.7e308 } << QStringLiteral("A") << QStringLiteral("B") << true
                                             << QList<double> { 0.5 * 1.5e308 + 0.5 * 1.7e308, 1.5e308, 1.7e308 } << QStringLiteral("A");
    // The rows from here to the last one expect no change and no undo step; an empty `touched` is
    // never read.
    QTest::newRow("already after its predecessor") << QList<double> { 1, 2, 3 } << QStringLiteral("B") << QStringLiteral("A") << true << QList<double>()
                                                   << QString();
    QTest::newRow("already before its successor") << QList<double> { 1, 2, 3 } << QStringLiteral("B") << QStringLiteral("C") << false << QList<double>()
                                                  << QString();
    QTest::newRow("onto itself") << QList<double> { 1, 2, 3 } << QStringLiteral("B") << QStringLiteral("B") << true << QList<double>() << QString();
    QTest::newRow("unknown target") << QList<double> { 1, 2, 3 } << QStringLiteral("B") << QStringLiteral("Z") << true << QList<double>() << QString();
    // Equal orders stand by id, B before C: A after B lands between them and forces a renumbering.
    QTest::newRow("equal orders by id") << QList<double> { 2, 1, 1 } << QStringLiteral("A") << QStringLiteral("B") << true << QList<double> { 1, 0, 2 }
                                        << QStringLiteral("ABC");
}

void StoreManualOrderTest::reorderPlacesTheTaskBetweenItsNeighboursAndRenumbersWhenNoRoomIsLeft()
{
    QFETCH(QList<double>, orders);
    QFETCH(QString, moving);
    QFETCH(QString, target);
    QFETCH(bool, after);
    QFETCH(QList<double>, expected);
    QFETCH(QString, touched);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, siblings(orders));
    // Kept so that a no-op can be compared whole, and so that untouched tasks can be checked
    // against their old updatedAt.
    const Workspace before = store.data();

    store.reorderTask(moving, target, after);

    if (expected.isEmpty()) {
        // A move that changes nothing must leave the data equal and must not push an undo step.
        QVERIFY(store.data() == before);
        QVERIFY(!store.canUndo());
        return;
    }
    // A reorder is a single history entry even when it renumbers several siblings.
    QCOMPARE(store.history().size(), 1);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        // Index i must still be the same task as before.tasks[i], so the reorder must change order
        // values without moving tasks within the list.
        const TaskItem &task = store.data().tasks.at(i);
        QCOMPARE(task.order, expected.at(i));
        // Ids are single letters, so contains() on the `touched` string works as a membership
        // test.
        QCOMPARE(task.updatedAt, touched.contains(task.id) ? fixture.clock.now() : before.tasks.at(i).updatedAt);
    }
}

void StoreManualOrderTest::otherParentsAreLeftAlone_data()
{
    QTest::addColumn<QString>("moving");
    QTest::addColumn<QString>("target");

    // Each row pairs tasks with different parents, and each such reorder must change nothing.
    QTest::newRow("sub-task beside a top-level task") << QStringLiteral("S1") << QStringLiteral("L");
    QTest::newRow("top-level task beside a sub-task") << QStringLiteral("L") << QStringLiteral("S2");
    QTest::newRow("sub-tasks of two parents") << QStringLiteral("S1") << QStringLiteral("Q1");
}

void StoreManualOrderTest::otherParentsAreLeftAlone()
{
    QFETCH(QString, moving);
    QFETCH(QString, target);
    StoreFixture fixture;
    Workspace workspace = SampleWorkspace::make();
    // Q1 under N gives the sample sub-tasks of two different parents for the third row.
    workspace.tasks.append(TaskBuilder(QStringLiteral("Q1")).subtaskOf(QStringLiteral("N")));
    Store &store = SampleWorkspace::open(fixture, workspace);

    store.reorderTask(moving, target, false);

    // The comparison is against the workspace that was passed in, so opening the store must not
    // have altered it either.
    QVERIFY(store.data() == workspace);
    QVERIFY(!store.canUndo());
}

void StoreManualOrderTest::wholeGroupTakesPart()
{
    // A and C are in F1's list; B (another folder) and D (in the trash) stand between them in
    // the group, so C moved before B's neighbour lands between them in the global order.
    StoreFixture fixture;
    Workspace workspace = siblings({ 1, 2, 3, 4 });
    workspace.tasks[1].folderID = QStringLiteral("F2");
    workspace.tasks[3].deletedAt = SampleWorkspace::earlier();
    workspace.tasks[0].completedAt = SampleWorkspace::earlier();
    Store &store = SampleWorkspace::open(fixture, workspace);

    store.reorderTask(QStringLiteral("D"), QStringLiteral("C"), false);
    // D, though trashed, moves before C and lands between B (2, in F2) and C (3), at 2.5, since
    // hidden siblings remain neighbours.
    QCOMPARE(store.data().tasks.at(3).order, 2.5);

    // Sub-tasks form their own group, completed and trashed ones included.
    Store &sample = SampleWorkspace::open(fixture);
    // S3 is in the sample's trash, yet it still serves as the neighbour that S1 is placed after.
    sample.reorderTask(QStringLiteral("S1"), QStringLiteral("S3"), true);
    QCOMPARE(sample.data().task(QStringLiteral("S1"))->order, 4.0);
}

void StoreManualOrderTest::newTaskComesAfterRenumbered()
{
    StoreFixture fixture;
    // Three equal orders tie and are ranked by id as A, B, C, so A after B has no room and forces
    // a renumbering.
    Store &store = SampleWorkspace::open(fixture, siblings({ 3, 3, 3 }));
    store.reorderTask(QStringLiteral("A"), QStringLiteral("B"), true);
    // The renumbered sequence B, A, C gives A the value 1.
    QCOMPARE(store.data().tasks.at(0).order, 1.0);

    // The id is dereferenced below, so this relies on the add succeeding.
    const std::optional<QString> id = store.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled());
    const QList<TaskItem> listed = store.queryTasks(TaskList::Sort::Manual, std::nullopt, fixture.clock.now());
    // The new task must sort after every renumbered sibling in the manual list.
    QCOMPARE(listed.last().id, *id);
}

QTEST_GUILESS_MAIN(StoreManualOrderTest)
#include "storemanualordertest.moc"
