/*
 * Checks that LocalEditStamp's targeted stamping leaves a sync snapshot exactly as
 * SyncSnapshot::recordLocalEdits does when it compares whole workspaces. Each case seeds a
 * snapshot from the before workspace on deviceX. It then stamps one copy the whole way and one
 * copy the targeted way, both on deviceY at the same instant, and compares the two. A second set
 * of rows feeds edits that must be refused, and checks both the error message and that the
 * snapshot was left untouched.
 */
#include "data/sync/localeditstamp.h"

#include "builders.h"
#include "syncbuilders.h"

#include "data/core/error.h"
#include "data/sync/syncissue.h"

#include <QTest>

#include <algorithm>
#include <limits>

using namespace SyncBuilders;
using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;

namespace {

Instant at2024()
{
    // One fixed instant used for both stampings, so the whole and the targeted path stamp the same
    // time and their snapshots can be compared for equality.
    return Instant::fromSecondsSince1970(1704067200.0);
}

// The positions below both lists' ends that hold different tasks.
QList<qsizetype> changedPositions(const Workspace &before, const Workspace &after)
{
    QList<qsizetype> changed;
    // Only the common prefix is scanned. With three tasks before and four after, an appended
    // fourth task is never listed, so recordChangedTasks has to find tasks past the shorter list's
    // end on its own for the appended row to pass.
    for (qsizetype i = 0; i < std::min(before.tasks.size(), after.tasks.size()); ++i) {
        if (!(before.tasks.at(i) == after.tasks.at(i))) {
            changed.append(i);
        }
    }
    return changed;
}

} // namespace

class LocalEditStampTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stampsAsTheWholeComparisonDoes_data();
    void stampsAsTheWholeComparisonDoes();
    void oneTaskStampsAsTheWholeComparisonDoes();
    void refusedEditChangesNothing_data();
    void refusedEditChangesNothing();
};

void LocalEditStampTest::stampsAsTheWholeComparisonDoes_data()
{
    QTest::addColumn<Workspace>("before");
    QTest::addColumn<Workspace>("after");

    const Workspace base = makeWorkspace({ makeFolder(QStringLiteral("F1")), makeFolder(QStringLiteral("F2")) },
                                         { makeTask(QStringLiteral("T1"), QStringLiteral("一")), makeTask(QStringLiteral("T2"), QStringLiteral("二")),
                                           makeTask(QStringLiteral("T3"), QStringLiteral("三")) });
    Workspace retitled = base;
    // Title and updatedAt change at index 1 only, so changedPositions yields {1}.
    retitled.tasks[1].title = QStringLiteral("改");
    retitled.tasks[1].updatedAt = Instant::fromSecondsSinceReference(900);
    QTest::newRow("one task retitled") << base << retitled;
    Workspace appended = base;
    // Nothing below the old end changes, so the positions list is empty and only the tail differs.
    appended.tasks.append(makeTask(QStringLiteral("T4"), QStringLiteral("新")));
    QTest::newRow("task appended") << base << appended;
    Workspace swapped = base;
    // Swapping T1 and T3 changes positions 0 and 2, so {0, 2} is passed; the priority change rides
    // on the task now at position 0.
    swapped.tasks.swapItemsAt(0, 2);
    swapped.tasks[0].priority = 2;
    QTest::newRow("tasks moved, one of them changed") << base << swapped;
    Workspace replaced = base;
    // Position 1 now holds another id, so the targeted path sees T2 go and T9 arrive at one
    // position, as the whole comparison does.
    replaced.tasks[1] = makeTask(QStringLiteral("T9"), QStringLiteral("顶替"));
    QTest::newRow("one task replaced by another at its place") << base << replaced;
    Workspace refiled = base;
    // Only position 2 is listed; the folder rename sits in no task position, so it has to be found
    // from the two workspaces' folders.
    refiled.folders[0].name = QStringLiteral("生活");
    refiled.tasks[2].folderID = QStringLiteral("F2");
    QTest::newRow("folder renamed and a task refiled") << base << refiled;
    Workspace folderGone = base;
    // No task changes, so the positions list is empty and only the folder lists differ.
    folderGone.folders.removeFirst();
    QTest::newRow("folder deleted") << base << folderGone;
    Workspace older = base;
    // Only updatedAt changes, and to an earlier value; both paths must treat that alike.
    older.tasks[0].updatedAt = Instant::fromSecondsSinceReference(-50);
    QTest::newRow("older updatedAt only") << base << older;
}

void LocalEditStampTest::stampsAsTheWholeComparisonDoes()
{
    QFETCH(Workspace, before);
    QFETCH(Workspace, after);
    // Both copies start from the same seeded snapshot, so any difference comes only from how the
    // changes were found.
    const SyncSnapshot seeded = SyncSnapshot::seed(before, deviceX());

    SyncSnapshot whole = seeded;
    whole.recordLocalEdits(before, after, deviceY(), at2024());
    SyncSnapshot changed = seeded;
    LocalEditStamp::recordChangedTasks(changed, before, after, changedPositions(before, after), deviceY(), at2024());
    QCOMPARE(changed, whole);
}

void LocalEditStampTest::oneTaskStampsAsTheWholeComparisonDoes()
{
    const Workspace before = makeWorkspace({}, { makeTask(QStringLiteral("T1"), QStringLiteral("一")), makeTask(QStringLiteral("T2"), QStringLiteral("二")) });
    Workspace after = before;
    after.tasks[1].title = QStringLiteral("改");
    after.tasks[1].priority = 3;
    const SyncSnapshot seeded = SyncSnapshot::seed(before, deviceX());

    SyncSnapshot whole = seeded;
    whole.recordLocalEdits(before, after, deviceY(), at2024());
    SyncSnapshot one = seeded;
    // Only the two versions of the edited task are passed; the workspace has no folders, so the
    // whole comparison has nothing else to find either.
    LocalEditStamp::recordTaskEdit(one, before.tasks.at(1), after.tasks.at(1), deviceY(), at2024());
    QCOMPARE(one, whole);
}

void LocalEditStampTest::refusedEditChangesNothing_data()
{
    QTest::addColumn<SyncSnapshot>("snapshot");
    QTest::addColumn<Workspace>("after");
    QTest::addColumn<QString>("message");

    const Workspace oneTask = makeWorkspace({}, { makeTask(QStringLiteral("new")) });
    const QString invalid = SyncIssue::messageFor(SyncIssue::Case::invalidData);

    SyncSnapshot atBound;
    atBound.clock = SyncSnapshot::kMaxClock;
    QTest::newRow("clock at its bound") << atBound << oneTask << invalid;
    SyncSnapshot atMaximum;
    atMaximum.clock = std::numeric_limits<qint64>::max();
    QTest::newRow("clock at the qint64 maximum") << atMaximum << oneTask << invalid;
    SyncSnapshot fullTasks;
    // Fills the task records up to kMaxTaskRecords with tombstones, so one new live task would be
    // one record past the limit.
    for (qsizetype i = 0; i < SyncSnapshot::kMaxTaskRecords; ++i) {
        fullTasks.tasks.insert(QStringLiteral("gone-%1").arg(i), tombstone<TaskItem>(revision(0, deviceX())));
    }
    // This row expects the record-limit message rather than the invalid-data one.
    QTest::newRow("task records at their limit") << fullTasks << oneTask << QStringLiteral("备份内容超过支持数量");
    Workspace infiniteOrder = oneTask;
    // The order is not finite, so the new task itself is refused even though the snapshot is
    // empty.
    infiniteOrder.tasks[0].order = std::numeric_limits<double>::infinity();
    QTest::newRow("non-finite order") << SyncSnapshot() << infiniteOrder << invalid;
}

void LocalEditStampTest::refusedEditChangesNothing()
{
    QFETCH(SyncSnapshot, snapshot);
    QFETCH(Workspace, after);
    QFETCH(QString, message);

    const SyncSnapshot original = snapshot;
    try {
        // Before is an empty workspace and the positions list is empty, so the single task sits
        // past the common prefix and counts as added.
        LocalEditStamp::recordChangedTasks(snapshot, Workspace(), after, {}, deviceX(), at2024());
        QFAIL("the edit was stamped");
    } catch (const Error &error) {
        QCOMPARE(error.message(), message);
    }
    // Checked after the catch: a refused edit must leave the snapshot equal to its copy, with no
    // partial stamp.
    QCOMPARE(snapshot, original);
}

QTEST_GUILESS_MAIN(LocalEditStampTest)
#include "localeditstamptest.moc"
