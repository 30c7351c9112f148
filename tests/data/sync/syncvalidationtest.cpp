/*
 * Table-driven checks that SyncSnapshot::validate accepts a sound snapshot and rejects each broken
 * rule with the expected SyncIssue case. Each row starts from base(), a small valid snapshot, and
 * changed() applies one lambda edit to a fresh copy, so a row breaks a single rule unless it
 * deliberately combines faults. withRecords() builds snapshots of a chosen size for the
 * record-count limits. The data function stores the expected Outcome as an int. The test function
 * then calls validate() and matches either a clean return or the thrown issue's case against that
 * Outcome.
 */
#include "builders.h"
#include "data/sync/syncissue.h"
#include "data/sync/syncsnapshot.h"
#include "syncbuilders.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace SyncBuilders;
using Builders::makeFolder;
using Builders::makeTask;

// Lets SyncSnapshot serve as a QTest data column and pass through QFETCH; addColumn<SyncSnapshot>
// needs the type registered.
Q_DECLARE_METATYPE(SyncSnapshot)

// SyncSnapshot::validate and SyncRecord::checkRevisions: one row per rule, limits at their
// boundary pairs.
class SyncValidationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validationNamesTheFirstBrokenSnapshotRule_data();
    void validationNamesTheFirstBrokenSnapshotRule();
};

namespace {
// Expected result of a row, stored in the int column. The test maps IncompatibleVersion to
// SyncIssue::Case::incompatibleVersion and every other failing row to invalidData.
enum Outcome { Valid, InvalidData, IncompatibleVersion };

// A valid snapshot with one live folder, one live task and a tombstone of each kind.
SyncSnapshot base()
{
    SyncSnapshot snapshot;
    // Clock 100 sits above every tick used below (0, 10, 20, 50, 60), so the base is valid. A row
    // can break the tick rule by raising one tick to 101, while 100 still passes.
    snapshot.clock = 100;
    snapshot.folders.insert(QStringLiteral("F"), folderRecord(makeFolder(QStringLiteral("F")), revision(0, deviceX())));
    // Tombstones carry only a presence revision; G here and U below give the tick and edit rules a
    // dead record of each kind to probe.
    snapshot.folders.insert(QStringLiteral("G"), tombstone<TaskFolder>(revision(50, deviceY())));
    TaskItem task = makeTask(QStringLiteral("T"));
    task.folderID = QStringLiteral("F");
    // The live task points at folder F and carries one field edit, on title, at tick 20, so
    // edit-table rows add beside an existing entry.
    snapshot.tasks.insert(QStringLiteral("T"), taskRecord(task, revision(10, deviceX()), { { QStringLiteral("title"), revision(20, deviceY()) } }));
    snapshot.tasks.insert(QStringLiteral("U"), tombstone<TaskItem>(revision(60, deviceY())));
    return snapshot;
}

// Copies base() fresh on each call, so one row's edit never reaches another row's snapshot.
SyncSnapshot changed(const std::function<void(SyncSnapshot &)> &change)
{
    SyncSnapshot snapshot = base();
    change(snapshot);
    return snapshot;
}

TaskItem &liveTask(SyncSnapshot &snapshot)
{
    // Dereferences the value of record T with no checks, so it is valid only on snapshots built
    // from base(), where T exists and is live.
    return *snapshot.tasks.find(QStringLiteral("T"))->value;
}

// Keys f0, f1, … are distinct, so each map's size equals its argument. Every record is a tick-0
// tombstone and the clock is left as constructed, so only the count limits are in play.
SyncSnapshot withRecords(qsizetype folders, qsizetype tasks)
{
    SyncSnapshot snapshot;
    for (qsizetype i = 0; i < folders; ++i) {
        snapshot.folders.insert(QStringLiteral("f%1").arg(i), tombstone<TaskFolder>(revision(0, deviceX())));
    }
    for (qsizetype i = 0; i < tasks; ++i) {
        snapshot.tasks.insert(QStringLiteral("t%1").arg(i), tombstone<TaskItem>(revision(0, deviceX())));
    }
    return snapshot;
}
} // namespace

void SyncValidationTest::validationNamesTheFirstBrokenSnapshotRule_data()
{
    QTest::addColumn<SyncSnapshot>("snapshot");
    QTest::addColumn<int>("outcome");

    const qint64 maxClock = std::numeric_limits<qint64>::max() - 1000001;
    // Pins the exported limit to the locally computed value, so the clock rows below probe the
    // real bound.
    QCOMPARE(SyncSnapshot::kMaxClock, maxClock);

    QTest::newRow("sound snapshot") << base() << int(Valid);
    QTest::newRow("empty snapshot") << SyncSnapshot() << int(Valid);

    QTest::newRow("version 2") << changed([](SyncSnapshot &s) { s.version = 2; }) << int(IncompatibleVersion);
    QTest::newRow("version 0") << changed([](SyncSnapshot &s) { s.version = 0; }) << int(IncompatibleVersion);
    // Combines a bad version with a negative clock and an empty key. Expecting IncompatibleVersion
    // means the version check must come before the data rules.
    QTest::newRow("version 2 wins over other faults") << changed([](SyncSnapshot &s) {
        s.version = 2;
        s.clock = -1;
        s.folders.insert(QString(), tombstone<TaskFolder>(revision(0, deviceX())));
    }) << int(IncompatibleVersion);

    QTest::newRow("clock at its bound") << changed([&](SyncSnapshot &s) { s.clock = maxClock; }) << int(Valid);
    QTest::newRow("clock one past its bound") << changed([&](SyncSnapshot &s) { s.clock = maxClock + 1; }) << int(InvalidData);
    QTest::newRow("clock at the qint64 maximum") << changed([](SyncSnapshot &s) { s.clock = std::numeric_limits<qint64>::max(); }) << int(InvalidData);
    // One tombstone of each kind at tick 0 with the clock left as constructed: a tick equal to the
    // clock passes at the bottom of the range.
    QTest::newRow("clock 0 with all ticks 0") << withRecords(1, 1) << int(Valid);
    QTest::newRow("negative clock") << changed([](SyncSnapshot &s) { s.clock = -1; }) << int(InvalidData);

    // Each limit is tested as a pair: exactly the maximum passes and one more record fails.
    QTest::newRow("20000 folder records") << withRecords(SyncSnapshot::kMaxFolderRecords, 0) << int(Valid);
    QTest::newRow("20001 folder records") << withRecords(SyncSnapshot::kMaxFolderRecords + 1, 0) << int(InvalidData);
    QTest::newRow("200000 task records") << withRecords(0, SyncSnapshot::kMaxTaskRecords) << int(Valid);
    QTest::newRow("200001 task records") << withRecords(0, SyncSnapshot::kMaxTaskRecords + 1) << int(InvalidData);

    // A tick may equal the clock but not exceed it: 100 passes and 101 fails against the base
    // clock of 100. A negative tick fails on either record kind.
    QTest::newRow("presence tick equal to the clock") << changed([](SyncSnapshot &s) { s.tasks.find(QStringLiteral("U"))->presence.tick = 100; }) << int(Valid);
    QTest::newRow("presence tick above the clock") << changed([](SyncSnapshot &s) { s.tasks.find(QStringLiteral("U"))->presence.tick = 101; })
                                                   << int(InvalidData);
    QTest::newRow("negative presence tick") << changed([](SyncSnapshot &s) { s.folders.find(QStringLiteral("F"))->presence.tick = -1; }) << int(InvalidData);
    QTest::newRow("edit tick equal to the clock") << changed([](SyncSnapshot &s) {
        s.tasks.find(QStringLiteral("T"))->edits.insert(QStringLiteral("notes"), revision(100, deviceX()));
    }) << int(Valid);
    QTest::newRow("edit tick above the clock") << changed([](SyncSnapshot &s) {
        s.tasks.find(QStringLiteral("T"))->edits.insert(QStringLiteral("notes"), revision(101, deviceX()));
    }) << int(InvalidData);
    QTest::newRow("negative edit tick") << changed([](SyncSnapshot &s) {
        s.folders.find(QStringLiteral("F"))->edits.insert(QStringLiteral("color"), revision(-5, deviceX()));
    }) << int(InvalidData);
    // A tombstone may hold no field edits at all, even when the edit's tick is below the clock.
    QTest::newRow("tombstone with an edit") << changed([](SyncSnapshot &s) {
        s.tasks.find(QStringLiteral("U"))->edits.insert(QStringLiteral("title"), revision(70, deviceX()));
    }) << int(InvalidData);
    // Each record kind has its own table of editable fields. Name and color pass on a folder while
    // title does not, and a task rejects a folder field as well as updatedAt.
    QTest::newRow("folder edits name and color") << changed([](SyncSnapshot &s) {
        s.folders.find(QStringLiteral("F"))->edits
            = { { QStringLiteral("name"), revision(1, deviceX()) }, { QStringLiteral("color"), revision(2, deviceX()) } };
    }) << int(Valid);
    QTest::newRow("folder edit outside its table") << changed([](SyncSnapshot &s) {
        s.folders.find(QStringLiteral("F"))->edits.insert(QStringLiteral("title"), revision(1, deviceX()));
    }) << int(InvalidData);
    QTest::newRow("task edit of a folder field") << changed([](SyncSnapshot &s) {
        s.tasks.find(QStringLiteral("T"))->edits.insert(QStringLiteral("name"), revision(1, deviceX()));
    }) << int(InvalidData);
    QTest::newRow("task edit of updatedAt") << changed([](SyncSnapshot &s) {
        s.tasks.find(QStringLiteral("T"))->edits.insert(QStringLiteral("updatedAt"), revision(1, deviceX()));
    }) << int(InvalidData);

    QTest::newRow("empty folder key") << changed([](SyncSnapshot &s) { s.folders.insert(QString(), tombstone<TaskFolder>(revision(1, deviceX()))); })
                                      << int(InvalidData);
    QTest::newRow("empty task key") << changed([](SyncSnapshot &s) { s.tasks.insert(QString(), tombstone<TaskItem>(revision(1, deviceX()))); })
                                    << int(InvalidData);
    QTest::newRow("folder key differs from its id") << changed([](SyncSnapshot &s) {
        s.folders.insert(QStringLiteral("H"), folderRecord(makeFolder(QStringLiteral("F")), revision(1, deviceX())));
    }) << int(InvalidData);
    QTest::newRow("task key differs from its id") << changed([](SyncSnapshot &s) {
        s.tasks.insert(QStringLiteral("V"), taskRecord(makeTask(QStringLiteral("T")), revision(1, deviceX())));
    }) << int(InvalidData);
    // The key uses the precomposed é and the id uses e plus a combining acute. The Valid
    // expectation means key and id are compared under canonical equivalence.
    QTest::newRow("key and id canonically equivalent") << changed([](SyncSnapshot &s) {
        s.folders.insert(QStringLiteral("caf\u00E9"), folderRecord(makeFolder(QStringLiteral("cafe\u0301")), revision(1, deviceX())));
    }) << int(Valid);
    // A name made only of spaces, tabs and line breaks is rejected. The next row shows an unknown
    // colour string is accepted.
    QTest::newRow("folder named with spaces and line breaks")
        << changed([](SyncSnapshot &s) { s.folders.find(QStringLiteral("F"))->value->name = QStringLiteral(" \n\t "); }) << int(InvalidData);
    QTest::newRow("folder colour outside the palette")
        << changed([](SyncSnapshot &s) { s.folders.find(QStringLiteral("F"))->value->color = QStringLiteral("no-such-colour"); }) << int(Valid);

    // End may equal start but not come before it, even by a fraction of a second. An end with no
    // start is rejected as well.
    QTest::newRow("task end equal to start") << changed([](SyncSnapshot &s) {
        liveTask(s).start = Instant::fromSecondsSinceReference(5);
        liveTask(s).end = Instant::fromSecondsSinceReference(5);
    }) << int(Valid);
    QTest::newRow("task end before start") << changed([](SyncSnapshot &s) {
        liveTask(s).start = Instant::fromSecondsSinceReference(5);
        liveTask(s).end = Instant::fromSecondsSinceReference(4.999);
    }) << int(InvalidData);
    QTest::newRow("task end without start") << changed([](SyncSnapshot &s) { liveTask(s).end = Instant::fromSecondsSinceReference(5); }) << int(InvalidData);
    // 3 is accepted while 4 and -1 fail, so the accepted priority range ends at 3 and excludes
    // negatives.
    QTest::newRow("priority 3") << changed([](SyncSnapshot &s) { liveTask(s).priority = 3; }) << int(Valid);
    QTest::newRow("priority 4") << changed([](SyncSnapshot &s) { liveTask(s).priority = 4; }) << int(InvalidData);
    QTest::newRow("priority -1") << changed([](SyncSnapshot &s) { liveTask(s).priority = -1; }) << int(InvalidData);
    // Order must be finite: infinity and NaN are both rejected.
    QTest::newRow("infinite order") << changed([](SyncSnapshot &s) { liveTask(s).order = std::numeric_limits<double>::infinity(); }) << int(InvalidData);
    QTest::newRow("NaN order") << changed([](SyncSnapshot &s) { liveTask(s).order = std::nan(""); }) << int(InvalidData);
    // Dangling folder and parent ids still pass, so validate checks each record on its own and not
    // the links between records.
    QTest::newRow("folder and parent links are not examined") << changed([](SyncSnapshot &s) {
        liveTask(s).folderID = QStringLiteral("nowhere");
        liveTask(s).parentID = QStringLiteral("nobody");
    }) << int(Valid);
}

void SyncValidationTest::validationNamesTheFirstBrokenSnapshotRule()
{
    QFETCH(SyncSnapshot, snapshot);
    QFETCH(int, outcome);

    try {
        // A clean return must belong to a Valid row; a thrown SyncIssue must carry the case the
        // row expects.
        snapshot.validate();
        QCOMPARE(outcome, int(Valid));
    } catch (const SyncIssue &issue) {
        // The case is compared first. A Valid row that throws expects invalidData here: an
        // incompatibleVersion issue fails this compare, and an invalidData issue fails the QVERIFY
        // below.
        QCOMPARE(issue.issueCase(), outcome == IncompatibleVersion ? SyncIssue::Case::incompatibleVersion : SyncIssue::Case::invalidData);
        QVERIFY(outcome != Valid);
    }
}

QTEST_GUILESS_MAIN(SyncValidationTest)
#include "syncvalidationtest.moc"
