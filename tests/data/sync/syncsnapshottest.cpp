/*
 * Tests SyncSnapshot, which holds a version, a clock and two maps, folders and tasks, from id to
 * record. Each record carries a presence revision, per-field edit revisions and a value that
 * tombstones lack. The tests cover JSON reading and writing, the strict integer rules, validate,
 * nextRevision, recordLocalEdits, seed and merging. Snapshots are built by hand with the Builders
 * and SyncBuilders helpers, or seeded from a Workspace, then changed and compared with == and
 * find. The tests show that fromJson checks only types and shapes; validate and merging judge
 * content, and they report an unsupported version before any other flaw.
 */
#include "data/sync/syncsnapshot.h"
#include "builders.h"
#include "data/core/decodingerror.h"
#include "data/model/dataissue.h"
#include "data/sync/syncissue.h"
#include "syncbuilders.h"

#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace SyncBuilders;
using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;

// Registers SyncSnapshot as a metatype so it can be a QTest column, as in
// refusedEditChangesNothing_data.
Q_DECLARE_METATYPE(SyncSnapshot)

class SyncSnapshotTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void snapshotReadsBackAsWrittenWithTombstonesWithoutValues();
    void mapsBuiltInAnyOrderAreEqual();
    void decodeRejects_data();
    void decodeRejects();
    void integersAboveTwoToTheFiftyThreeReadExactly();
    void equivalentKeysAreInvalid();
    void readingFlawsAreJudgedAfterTheVersion_data();
    void readingFlawsAreJudgedAfterTheVersion();
    void compactFileRoundTrip();
    void nextRevisionIsAfterTheClockAndTheWallClockWithoutOverflow_data();
    void nextRevisionIsAfterTheClockAndTheWallClockWithoutOverflow();
    void localEditsStampTheChangedFieldsWithTheNewRevision_data();
    void localEditsStampTheChangedFieldsWithTheNewRevision();
    void updatedAtOnlyMovesForward();
    void refusedEditChangesNothing_data();
    void refusedEditChangesNothing();
    void seedingStampsEachTaskAtItsLatestChangeAndFoldersAtZero_data();
    void seedingStampsEachTaskAtItsLatestChangeAndFoldersAtZero();
    void mergingRefusesOtherVersion();
    void mergingKeepsRecordsOfOneSide();
    void mergingTakesLaterUpdatedAt();
    void mergingTakesLargerClock();
    void mergingRefusesTooManyRecords();
    void mergingRefusesInvalidReceiver();
};

namespace {
constexpr double kNow2024 = 1704067200.0; // 2024-01-01 00:00:00 UTC, in seconds since 1970
// kNow2024 times 1,000,000. This is the tick syncTick gives for kNow2024, and the revision tick
// expected for edits stamped at that time.
const qint64 kTick2024 = 1704067200000000;

// Shorthand for building an Instant from seconds since 1970, used for wall-clock arguments and
// seed timestamps.
Instant at(double secondsSince1970)
{
    return Instant::fromSecondsSince1970(secondsSince1970);
}

// Builds one of each record kind: a live folder with a "name" edit, a folder tombstone, a live
// task with a "timing" edit, and a task tombstone. The clock of 40 equals the largest tick among
// these revisions. decodeRejects edits this snapshot's written text, so its rows rely on texts
// such as "clock":40, "tick":10 and "T2":{ appearing there.
SyncSnapshot sample()
{
    SyncSnapshot snapshot;
    snapshot.clock = 40;
    TaskItem task = makeTask(QStringLiteral("T1"), QStringLiteral("买牛奶"));
    task.folderID = QStringLiteral("F1");
    task.start = Instant::fromSecondsSinceReference(86400);
    snapshot.folders.insert(QStringLiteral("F1"),
                            folderRecord(makeFolder(QStringLiteral("F1")), revision(0, deviceX()), { { QStringLiteral("name"), revision(30, deviceY()) } }));
    snapshot.folders.insert(QStringLiteral("F2"), tombstone<TaskFolder>(revision(31, deviceX())));
    snapshot.tasks.insert(QStringLiteral("T1"), taskRecord(task, revision(10, deviceX()), { { QStringLiteral("timing"), revision(40, deviceY()) } }));
    snapshot.tasks.insert(QStringLiteral("T2"), tombstone<TaskItem>(revision(12, deviceY())));
    return snapshot;
}

QByteArray replaceOnce(QByteArray text, const QByteArray &from, const QByteArray &to)
{
    // Only the first occurrence is replaced. Where a text such as "tick":10 could appear more than
    // once, the row affects whichever comes first in the written output.
    const qsizetype at = text.indexOf(from);
    // Q_ASSERT is compiled out in release builds. There a missing text would give a negative index
    // to replace instead of stopping.
    Q_ASSERT(at >= 0);
    return text.replace(at, from.size(), to);
}
} // namespace

void SyncSnapshotTest::snapshotReadsBackAsWrittenWithTombstonesWithoutValues()
{
    const SyncSnapshot snapshot = sample();
    const QJsonObject object = snapshot.encode();
    // The written version must be the integer 1.
    QCOMPARE(object.value(QStringLiteral("version")).toInteger(), 1);
    const QJsonObject tombstoneObject = object.value(QStringLiteral("tasks")).toObject().value(QStringLiteral("T2")).toObject();
    // A tombstone is written without a "value" key, but it still carries an "edits" object.
    QVERIFY(!tombstoneObject.contains(QStringLiteral("value")));
    QVERIFY(tombstoneObject.value(QStringLiteral("edits")).isObject());
    QCOMPARE(SyncSnapshot::decode(object), snapshot);
}

// Checks that snapshot equality ignores the order in which ids were inserted. The final check
// shows that equality still compares record contents.
void SyncSnapshotTest::mapsBuiltInAnyOrderAreEqual()
{
    const SyncSnapshot forward = sample();
    SyncSnapshot backward;
    backward.clock = forward.clock;
    QList<QString> ids;
    for (const auto &entry : forward.tasks) {
        // Prepending reverses the iteration order of forward.tasks, so backward receives its tasks
        // in the opposite order.
        ids.prepend(entry.id);
    }
    for (const QString &id : ids) {
        backward.tasks.insert(id, *forward.tasks.find(id));
    }
    for (const auto &entry : forward.folders) {
        backward.folders.insert(entry.id, entry.record);
    }
    QCOMPARE(backward, forward);
    // A single changed updatedAt inside a record must be enough to make the snapshots unequal.
    backward.tasks.find(QStringLiteral("T1"))->value->updatedAt = Instant::fromSecondsSinceReference(1);
    QVERIFY(!(backward == forward));
}

void SyncSnapshotTest::decodeRejects_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");

    QTest::newRow("clock 1e19") << QByteArray("\"clock\":40") << QByteArray("\"clock\":1e19");
    QTest::newRow("clock 5.5") << QByteArray("\"clock\":40") << QByteArray("\"clock\":5.5");
    QTest::newRow("clock as text") << QByteArray("\"clock\":40") << QByteArray("\"clock\":\"40\"");
    // Removing the trailing comma along with the member keeps the surrounding JSON valid.
    QTest::newRow("clock missing") << QByteArray("\"clock\":40,") << QByteArray();
    QTest::newRow("version 1.5") << QByteArray("\"version\":1") << QByteArray("\"version\":1.5");
    QTest::newRow("version missing") << QByteArray(",\"version\":1") << QByteArray();
    // Renaming the original object's key to "x" keeps the text balanced while "tasks" becomes an
    // array.
    QTest::newRow("tasks not an object") << QByteArray("\"tasks\":{") << QByteArray("\"tasks\":[],\"x\":{");
    QTest::newRow("folders missing") << QByteArray("\"folders\":{") << QByteArray("\"other\":{");
    QTest::newRow("presence tick 1e19") << QByteArray("\"tick\":10") << QByteArray("\"tick\":1e19");
    // The T2 record becomes the number 5, and its original object moves under the new id T3.
    QTest::newRow("record not an object") << QByteArray("\"T2\":{") << QByteArray("\"T2\":5,\"T3\":{");
    // Integers written with a fraction or an exponent: Qt's parser would hand them over as
    // integers, the first one rounded to 2^53.
    QTest::newRow("clock 9007199254740993.0") << QByteArray("\"clock\":40") << QByteArray("\"clock\":9007199254740993.0");
    QTest::newRow("clock 40.0") << QByteArray("\"clock\":40") << QByteArray("\"clock\":40.0");
    QTest::newRow("clock 4e1") << QByteArray("\"clock\":40") << QByteArray("\"clock\":4e1");
    QTest::newRow("version 1.0") << QByteArray("\"version\":1") << QByteArray("\"version\":1.0");
    QTest::newRow("version 1E0") << QByteArray("\"version\":1") << QByteArray("\"version\":1E0");
    QTest::newRow("presence tick 10.0") << QByteArray("\"tick\":10") << QByteArray("\"tick\":10.0");
    QTest::newRow("edit tick 3e1") << QByteArray("\"tick\":30") << QByteArray("\"tick\":3e1");
    QTest::newRow("escaped key of a tick 10.0") << QByteArray("\"tick\":10") << QByteArray("\"\\u0074ick\":10.0");
    // Integers inside a task value follow the same rule as clocks and ticks: 0.0 is refused where
    // 0 is expected.
    QTest::newRow("priority 0.0") << QByteArray("\"priority\":0") << QByteArray("\"priority\":0.0");
}

void SyncSnapshotTest::decodeRejects()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);

    const QByteArray text = replaceOnce(sample().toJson(), from, to);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    // Shows that the refusal comes from SyncSnapshot::fromJson and not from Qt's JSON parser.
    QVERIFY2(document.isObject(), text.constData()); // valid JSON: the snapshot reader refuses it
    QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SyncSnapshot::fromJson(text));
}

void SyncSnapshotTest::integersAboveTwoToTheFiftyThreeReadExactly()
{
    // Both the clock and a presence tick are 2^53 + 1. A double would round them to
    // 9007199254740992, so equality proves the reader keeps exact integers.
    const QByteArray text = R"({"version":1,"clock":9007199254740993,"folders":{},"tasks":{"T":{"presence":{"tick":9007199254740993,)"
                            R"("device":"AAAAAAAA-0000-4000-8000-000000000001"},"edits":{}}}})";
    const SyncSnapshot snapshot = SyncSnapshot::fromJson(text);
    QCOMPARE(snapshot.clock, Q_INT64_C(9007199254740993));
    QCOMPARE(snapshot.tasks.find(QStringLiteral("T"))->presence.tick, Q_INT64_C(9007199254740993));
}

void SyncSnapshotTest::equivalentKeysAreInvalid()
{
    const QByteArray record = R"({"presence": {"tick": 1, "device": "AAAAAAAA-0000-4000-8000-000000000001"}, "edits": {}})";
    // The two task keys are different byte sequences that the test treats as two spellings of one
    // id. fromJson accepts both because the keys are distinct JSON strings.
    const QByteArray text = "{\"version\": 1, \"clock\": 1, \"folders\": {}, \"tasks\": {\"caf\xC3\xA9\": " + record + ", \"cafe\xCC\x81\": " + record + "}}";
    const SyncSnapshot snapshot = SyncSnapshot::fromJson(text); // reading checks types only
    try {
        snapshot.validate();
        QFAIL("two spellings of one id were accepted");
    } catch (const SyncIssue &issue) {
        // A std::exception or any other type escaping validate would fail the test as an uncaught
        // exception, not reach this comparison.
        QCOMPARE(issue.issueCase(), SyncIssue::Case::invalidData);
    }
}

void SyncSnapshotTest::readingFlawsAreJudgedAfterTheVersion_data()
{
    // Each flaw is a fragment of the "tasks" object that reads without a DecodingError but fails
    // validation.
    QTest::addColumn<QByteArray>("tasks");
    QTest::addColumn<qint64>("version");
    QTest::addColumn<SyncIssue::Case>("issue");

    const QByteArray presence = R"("presence":{"tick":1,"device":"AAAAAAAA-0000-4000-8000-000000000001"})";
    const QByteArray edit = R"({"tick":1,"device":"AAAAAAAA-0000-4000-8000-000000000001"})";
    const QList<std::pair<const char *, QByteArray>> flaws {
        { "task value without id", R"("T":{"value":{"title":"a","createdAt":1,"updatedAt":1,"order":1},"edits":{},)" + presence + "}" },
        { "task value without createdAt", R"("T":{"value":{"id":"T","title":"a","updatedAt":1,"order":1},"edits":{},)" + presence + "}" },
        { "task value without updatedAt", R"("T":{"value":{"id":"T","title":"a","createdAt":1,"order":1},"edits":{},)" + presence + "}" },
        { "task value without order", R"("T":{"value":{"id":"T","title":"a","createdAt":1,"updatedAt":1},"edits":{},)" + presence + "}" },
        { "equivalent task keys", "\"caf\xC3\xA9\":{\"edits\":{}," + presence + "},\"cafe\xCC\x81\":{\"edits\":{}," + presence + "}" },
        { "equivalent edit names",
          R"("T":{"value":{"id":"T","title":"a","createdAt":1,"updatedAt":1,"order":1},"edits":{"\u00e9":)" + edit + R"(,"e\u0301":)" + edit + "}," + presence
              + "}" },
    };
    // Every flaw produces two rows. Under version 1 it is invalidData; under version 2 the version
    // rule must win and report incompatibleVersion instead.
    for (const auto &[name, tasks] : flaws) {
        QTest::addRow("%s, version 1", name) << tasks << qint64(1) << SyncIssue::Case::invalidData;
        QTest::addRow("%s, version 2", name) << tasks << qint64(2) << SyncIssue::Case::incompatibleVersion;
    }
}

void SyncSnapshotTest::readingFlawsAreJudgedAfterTheVersion()
{
    // Regression: these were refused while reading ("数据格式错误：缺少“order”。"), before the
    // version rule could say that the other device runs an incompatible version.
    QFETCH(QByteArray, tasks);
    QFETCH(qint64, version);
    QFETCH(SyncIssue::Case, issue);
    // Builds a whole snapshot text around the fragment, with the row's version and an empty
    // folders map.
    const QByteArray text = R"({"version":)" + QByteArray::number(version) + R"(,"clock":1,"folders":{},"tasks":{)" + tasks + "}}";
    const SyncSnapshot snapshot = SyncSnapshot::fromJson(text);
    try {
        snapshot.validate();
        QFAIL("validated");
    } catch (const SyncIssue &thrown) {
        QCOMPARE(thrown.issueCase(), issue);
    }
    // Merging the flawed snapshot into an empty one must report the same case as validate, so
    // merging applies the version rule before judging content.
    try {
        (void)SyncSnapshot().merging(snapshot);
        QFAIL("merged");
    } catch (const SyncIssue &thrown) {
        QCOMPARE(thrown.issueCase(), issue);
    }
}

void SyncSnapshotTest::compactFileRoundTrip()
{
    // A device writes its id in lower case; readers take it and write it back in upper case.
    const QByteArray text
        = R"({"version":1,"clock":7,"folders":{},"tasks":{"T":{"presence":{"tick":7,"device":"bbbbbbbb-0000-4000-8000-000000000002"},"edits":{}}}})";
    const SyncSnapshot snapshot = SyncSnapshot::fromJson(text);
    // The lower-case presence device must read as the same id that deviceY() builds.
    QCOMPARE(snapshot.tasks.find(QStringLiteral("T"))->presence.device, deviceY());
    const QByteArray written = snapshot.toJson();
    // toJson writes compact output with no line breaks.
    QVERIFY(!written.contains('\n'));
    QVERIFY(written.contains("BBBBBBBB-0000-4000-8000-000000000002"));
    QCOMPARE(SyncSnapshot::fromJson(written), snapshot);
    // Truncated JSON and an array at the top level are both reading errors, not SyncIssues.
    QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SyncSnapshot::fromJson("{\"version\":"));
    QVERIFY_THROWS_EXCEPTION(DecodingError, (void)SyncSnapshot::fromJson("[1]"));
}

void SyncSnapshotTest::nextRevisionIsAfterTheClockAndTheWallClockWithoutOverflow_data()
{
    // The expected tick is the larger of clock + 1 and syncTick(now), and it does not overflow
    // past the qint64 maximum.
    QTest::addColumn<qint64>("clock");
    QTest::addColumn<double>("now");
    QTest::addColumn<qint64>("expected");

    // 0.000003 seconds is tick 3, which is behind clock 5, so the result is 5 + 1 = 6.
    QTest::newRow("wall clock behind the snapshot") << qint64(5) << 0.000003 << qint64(6);
    QTest::newRow("wall clock ahead") << qint64(5) << kNow2024 << kTick2024;
    // clock + 1 and the wall-clock tick are both kTick2024, and the result is that same value.
    QTest::newRow("wall clock equal to the successor") << kTick2024 - 1 << kNow2024 << kTick2024;
    // A time before 1970 gives tick 0, so clock 0 advances to 1.
    QTest::newRow("wall clock before 1970") << qint64(0) << -5.0 << qint64(1);
    // At the qint64 maximum the successor stays at the maximum instead of wrapping to a negative
    // value.
    QTest::newRow("largest clock does not overflow") << std::numeric_limits<qint64>::max() << kNow2024 << std::numeric_limits<qint64>::max();
}

void SyncSnapshotTest::nextRevisionIsAfterTheClockAndTheWallClockWithoutOverflow()
{
    QFETCH(qint64, clock);
    QFETCH(double, now);
    QFETCH(qint64, expected);

    SyncSnapshot snapshot;
    snapshot.clock = clock;
    QCOMPARE(snapshot.nextRevision(deviceY(), at(now)), revision(expected, deviceY()));
    // nextRevision only proposes a revision. The snapshot's clock must be left as it was.
    QCOMPARE(snapshot.clock, clock);
}

void SyncSnapshotTest::localEditsStampTheChangedFieldsWithTheNewRevision_data()
{
    QTest::addColumn<Workspace>("before");
    QTest::addColumn<Workspace>("after");
    QTest::addColumn<QString>("taskID");
    QTest::addColumn<QString>("folderID");
    QTest::addColumn<QStringList>("edits"); // edit names stamped with the new revision
    QTest::addColumn<bool>("presenceStamped");
    QTest::addColumn<bool>("tombstone");

    const TaskFolder folder = makeFolder(QStringLiteral("F1"));
    const TaskItem task = makeTask(QStringLiteral("T1"));
    // Two folders allow the "folder moved" row to swap them. A single task T1 is the target of
    // most rows.
    const Workspace base = makeWorkspace({ folder, makeFolder(QStringLiteral("F2")) }, { task });

    Workspace created = base;
    created.tasks.append(makeTask(QStringLiteral("T2")));
    // Creating a task adds a record whose presence carries the new revision and which has no field
    // edits.
    QTest::newRow("create") << base << created << QStringLiteral("T2") << QString() << QStringList() << true << false;

    Workspace removed = base;
    removed.tasks.clear();
    QTest::newRow("delete for good") << base << removed << QStringLiteral("T1") << QString() << QStringList() << true << true;

    Workspace trashed = base;
    trashed.tasks[0].deletedAt = Instant::fromSecondsSinceReference(5);
    // Setting deletedAt counts as a "trash" edit. The task stays live and keeps its presence.
    QTest::newRow("move to trash") << base << trashed << QStringLiteral("T1") << QString() << QStringList { QStringLiteral("trash") } << false << false;

    Workspace retitled = base;
    retitled.tasks[0].title = QStringLiteral("新");
    retitled.tasks[0].priority = 3;
    QTest::newRow("title and priority") << base << retitled << QStringLiteral("T1") << QString()
                                        << QStringList { QStringLiteral("priority"), QStringLiteral("title") } << false << false;

    Workspace allDay = base;
    allDay.tasks[0].allDay = false;
    // Changing allDay alone is recorded under the "timing" edit name.
    QTest::newRow("allDay alone") << base << allDay << QStringLiteral("T1") << QString() << QStringList { QStringLiteral("timing") } << false << false;

    Workspace touched = base;
    touched.tasks[0].updatedAt = Instant::fromSecondsSinceReference(77);
    // updatedAt alone is not a field edit: nothing is stamped.
    QTest::newRow("updatedAt alone") << base << touched << QStringLiteral("T1") << QString() << QStringList() << false << false;

    Workspace renamed = base;
    renamed.folders[0].name = QStringLiteral("生活");
    QTest::newRow("folder renamed") << base << renamed << QString() << QStringLiteral("F1") << QStringList { QStringLiteral("name") } << false << false;

    Workspace moved = base;
    moved.folders.swapItemsAt(0, 1);
    // Reordering folders in the list stamps nothing.
    QTest::newRow("folder moved in the list") << base << moved << QString() << QStringLiteral("F1") << QStringList() << false << false;

    Workspace folderGone = base;
    folderGone.folders.removeFirst();
    // Removing a folder turns its record into a tombstone with a fresh presence, just like
    // deleting a task.
    QTest::newRow("folder deleted") << base << folderGone << QString() << QStringLiteral("F1") << QStringList() << true << true;
}

void SyncSnapshotTest::localEditsStampTheChangedFieldsWithTheNewRevision()
{
    QFETCH(Workspace, before);
    QFETCH(Workspace, after);
    QFETCH(QString, taskID);
    QFETCH(QString, folderID);
    QFETCH(QStringList, edits);
    QFETCH(bool, presenceStamped);
    QFETCH(bool, tombstone);

    // Seeding uses deviceX and the edit uses deviceY, so the stamp (kTick2024, deviceY) can never
    // be confused with a seeded revision.
    SyncSnapshot snapshot = SyncSnapshot::seed(before, deviceX());
    const SyncSnapshot seeded = snapshot;
    snapshot.recordLocalEdits(before, after, deviceY(), at(kNow2024));

    const SyncRevision stamp = revision(kTick2024, deviceY());
    // Recording the edit advances the clock to the tick it stamped.
    QCOMPARE(snapshot.clock, kTick2024);
    // Generic over record types so one check serves both maps. A presence that was not restamped
    // must equal the seeded one exactly.
    const auto check = [&](const auto *record, const auto *seededRecord) {
        QVERIFY(record);
        QCOMPARE(record->isTombstone(), tombstone);
        QCOMPARE(record->presence == stamp, presenceStamped);
        if (!presenceStamped) {
            QCOMPARE(record->presence, seededRecord->presence);
        }
        QCOMPARE(record->edits.keys(), edits);
        for (const SyncRevision &edit : record->edits) {
            QCOMPARE(edit, stamp);
        }
    };
    if (!taskID.isEmpty()) {
        check(snapshot.tasks.find(taskID), seeded.tasks.find(taskID));
        if (!tombstone) {
            const TaskItem *expected = after.task(taskID);
            // A live record's value must become the edited workspace's task, field for field.
            QCOMPARE(*snapshot.tasks.find(taskID)->value, *expected);
        }
    } else {
        check(snapshot.folders.find(folderID), seeded.folders.find(folderID));
    }
    // validate throws on failure, so an edit that left the snapshot inconsistent fails the test
    // here.
    snapshot.validate();
}

void SyncSnapshotTest::updatedAtOnlyMovesForward()
{
    TaskItem task = makeTask(QStringLiteral("T1"));
    task.updatedAt = Instant::fromSecondsSinceReference(500);
    const Workspace before = makeWorkspace({}, { task });
    SyncSnapshot snapshot = SyncSnapshot::seed(before, deviceX());

    // An undo brings back an older updatedAt: the record keeps the later one.
    Workspace older = before;
    older.tasks[0].updatedAt = Instant::fromSecondsSinceReference(100);
    // Undoing from updatedAt 500 back to 100 must leave the record at 500 and stamp no edit.
    snapshot.recordLocalEdits(before, older, deviceX(), at(kNow2024));
    QCOMPARE(snapshot.tasks.find(QStringLiteral("T1"))->value->updatedAt, Instant::fromSecondsSinceReference(500));
    QVERIFY(snapshot.tasks.find(QStringLiteral("T1"))->edits.isEmpty());

    // An unchanged task whose record lags behind catches up too.
    snapshot.tasks.find(QStringLiteral("T1"))->value->updatedAt = Instant::fromSecondsSinceReference(50);
    // Passing the same workspace as both before and after still lifts the record's updatedAt from
    // 50 to the workspace's 100.
    snapshot.recordLocalEdits(older, older, deviceX(), at(kNow2024));
    QCOMPARE(snapshot.tasks.find(QStringLiteral("T1"))->value->updatedAt, Instant::fromSecondsSinceReference(100));
}

void SyncSnapshotTest::refusedEditChangesNothing_data()
{
    QTest::addColumn<SyncSnapshot>("snapshot");
    QTest::addColumn<Workspace>("before");
    QTest::addColumn<Workspace>("after");
    QTest::addColumn<QString>("message");

    const Workspace empty;
    Workspace oneFolder = empty;
    oneFolder.folders.append(makeFolder(QStringLiteral("new")));
    Workspace oneTask = empty;
    oneTask.tasks.append(makeTask(QStringLiteral("new")));
    // invalidData's message comes from SyncIssue. The record-limit message is compared as a
    // literal.
    const QString invalid = SyncIssue::messageFor(SyncIssue::Case::invalidData);
    const QString tooMany = QStringLiteral("备份内容超过支持数量");

    SyncSnapshot atBound;
    atBound.clock = SyncSnapshot::kMaxClock;
    // With the clock at kMaxClock no later revision can be stamped, so creating a task is refused
    // as invalid data.
    QTest::newRow("clock at its bound") << atBound << empty << oneTask << invalid;
    SyncSnapshot atMaximum;
    atMaximum.clock = std::numeric_limits<qint64>::max();
    QTest::newRow("clock at the qint64 maximum") << atMaximum << empty << oneTask << invalid;

    SyncSnapshot fullFolders;
    for (qsizetype i = 0; i < SyncSnapshot::kMaxFolderRecords; ++i) {
        // Tombstones at tick 0 fill the folder map up to kMaxFolderRecords, so one more folder is
        // over the limit.
        fullFolders.folders.insert(QStringLiteral("gone-%1").arg(i), tombstone<TaskFolder>(revision(0, deviceX())));
    }
    QTest::newRow("folder records at their limit") << fullFolders << empty << oneFolder << tooMany;
    SyncSnapshot fullTasks;
    for (qsizetype i = 0; i < SyncSnapshot::kMaxTaskRecords; ++i) {
        fullTasks.tasks.insert(QStringLiteral("gone-%1").arg(i), tombstone<TaskItem>(revision(0, deviceX())));
    }
    QTest::newRow("task records at their limit") << fullTasks << empty << oneTask << tooMany;

    Workspace infiniteOrder = oneTask;
    infiniteOrder.tasks[0].order = std::numeric_limits<double>::infinity();
    // An infinite order is refused as invalid data even on an empty snapshot.
    QTest::newRow("non-finite order") << SyncSnapshot() << empty << infiniteOrder << invalid;
}

void SyncSnapshotTest::refusedEditChangesNothing()
{
    QFETCH(SyncSnapshot, snapshot);
    QFETCH(Workspace, before);
    QFETCH(Workspace, after);
    QFETCH(QString, message);

    const SyncSnapshot original = snapshot;
    try {
        snapshot.recordLocalEdits(before, after, deviceX(), at(kNow2024));
        QFAIL("the edit was stamped");
    } catch (const Error &error) {
        QCOMPARE(error.message(), message);
    }
    // A refused edit must leave the snapshot equal to its state before the call, clock included.
    QCOMPARE(snapshot, original);
}

void SyncSnapshotTest::seedingStampsEachTaskAtItsLatestChangeAndFoldersAtZero_data()
{
    QTest::addColumn<Workspace>("workspace");
    QTest::addColumn<qint64>("clock");
    // taskTicks lines up with workspace.tasks by index: entry i is the expected presence tick of
    // task i.
    QTest::addColumn<QList<qint64>>("taskTicks");

    QTest::newRow("empty workspace") << Workspace() << qint64(0) << QList<qint64>();

    TaskItem updated = makeTask(QStringLiteral("A"));
    updated.updatedAt = at(10);
    TaskItem completed = makeTask(QStringLiteral("B"));
    completed.updatedAt = at(10);
    completed.completedAt = at(20.5);
    TaskItem trashed = makeTask(QStringLiteral("C"));
    trashed.updatedAt = at(30);
    trashed.completedAt = at(25);
    trashed.deletedAt = at(28);
    TaskItem ancient = makeTask(QStringLiteral("D"));
    ancient.updatedAt = at(-100);
    QTest::newRow("latest of updated, completed and trashed") << makeWorkspace({ makeFolder(QStringLiteral("F")) }, { updated, completed, trashed, ancient })
                                                              << qint64(30000000) << QList<qint64> { 10000000, 20500000, 30000000, 0 };
    // Folder records are stamped at tick 0, so they never raise the clock.
    QTest::newRow("folders alone keep the clock at 0") << makeWorkspace({ makeFolder(QStringLiteral("F")) }, {}) << qint64(0) << QList<qint64>();
}

void SyncSnapshotTest::seedingStampsEachTaskAtItsLatestChangeAndFoldersAtZero()
{
    QFETCH(Workspace, workspace);
    QFETCH(qint64, clock);
    QFETCH(QList<qint64>, taskTicks);

    const SyncSnapshot snapshot = SyncSnapshot::seed(workspace, deviceY());
    QCOMPARE(snapshot.version, 1);
    QCOMPARE(snapshot.clock, clock);
    QCOMPARE(snapshot.folders.size(), workspace.folders.size());
    QCOMPARE(snapshot.tasks.size(), workspace.tasks.size());
    for (const TaskFolder &folder : std::as_const(workspace.folders)) {
        // Each seeded folder record holds the folder, presence at tick 0 from the seeding device,
        // and no edits.
        QCOMPARE(*snapshot.folders.find(folder.id), folderRecord(folder, revision(0, deviceY())));
    }
    for (qsizetype i = 0; i < workspace.tasks.size(); ++i) {
        const TaskItem &task = workspace.tasks.at(i);
        QCOMPARE(*snapshot.tasks.find(task.id), taskRecord(task, revision(taskTicks.at(i), deviceY())));
    }
}

void SyncSnapshotTest::mergingRefusesOtherVersion()
{
    SyncSnapshot other = sample();
    // Only the version differs from a valid sample.
    other.version = 2;
    try {
        (void)sample().merging(other);
        QFAIL("merged a version-2 snapshot");
    } catch (const SyncIssue &issue) {
        // Refused with SyncIssue's fixed message for mismatched versions.
        QCOMPARE(issue.message(), QStringLiteral("两端的同步版本不兼容，请更新Tamsel。"));
    }
}

void SyncSnapshotTest::mergingKeepsRecordsOfOneSide()
{
    SyncSnapshot mine;
    mine.clock = 5;
    mine.tasks.insert(QStringLiteral("mine"),
                      taskRecord(makeTask(QStringLiteral("mine")), revision(5, deviceX()), { { QStringLiteral("notes"), revision(5, deviceX()) } }));
    SyncSnapshot theirs;
    theirs.clock = 8;
    theirs.tasks.insert(QStringLiteral("theirs"),
                        taskRecord(makeTask(QStringLiteral("theirs")), revision(3, deviceY()), { { QStringLiteral("title"), revision(8, deviceY()) } }));
    theirs.folders.insert(QStringLiteral("gone"), tombstone<TaskFolder>(revision(2, deviceY())));

    // Ids found on only one side are copied unchanged, tombstones included. The clock becomes the
    // larger one, 8.
    const SyncSnapshot merged = mine.merging(theirs);
    QCOMPARE(*merged.tasks.find(QStringLiteral("mine")), *mine.tasks.find(QStringLiteral("mine")));
    QCOMPARE(*merged.tasks.find(QStringLiteral("theirs")), *theirs.tasks.find(QStringLiteral("theirs")));
    QCOMPARE(*merged.folders.find(QStringLiteral("gone")), *theirs.folders.find(QStringLiteral("gone")));
    QCOMPARE(merged.clock, 8);
}

void SyncSnapshotTest::mergingTakesLaterUpdatedAt()
{
    TaskItem early = makeTask(QStringLiteral("T"));
    early.updatedAt = Instant::fromSecondsSinceReference(10);
    TaskItem late = early;
    late.updatedAt = Instant::fromSecondsSinceReference(20);
    SyncSnapshot a;
    a.clock = 1;
    a.tasks.insert(QStringLiteral("T"), taskRecord(early, revision(1, deviceX())));
    SyncSnapshot b = a;
    // Same presence revision and no edits, so the only difference is updatedAt. The later value
    // must win in both merge directions.
    b.tasks.insert(QStringLiteral("T"), taskRecord(late, revision(1, deviceX())));

    QCOMPARE(a.merging(b).tasks.find(QStringLiteral("T"))->value->updatedAt, late.updatedAt);
    QCOMPARE(b.merging(a).tasks.find(QStringLiteral("T"))->value->updatedAt, late.updatedAt);
}

void SyncSnapshotTest::mergingTakesLargerClock()
{
    SyncSnapshot seven;
    seven.clock = 7;
    SyncSnapshot nine;
    nine.clock = 9;
    // Checked in both directions so the rule cannot depend on which side is the receiver.
    QCOMPARE(seven.merging(nine).clock, 9);
    QCOMPARE(nine.merging(seven).clock, 9);
}

void SyncSnapshotTest::mergingRefusesTooManyRecords()
{
    // Each side is within the limit; the union is not.
    SyncSnapshot mine;
    // 150000 and 60000 distinct ids. The test needs kMaxTaskRecords to allow 150000 but not the
    // 210000 in the union.
    for (int i = 0; i < 150000; ++i) {
        mine.tasks.insert(QStringLiteral("a%1").arg(i), tombstone<TaskItem>(revision(0, deviceX())));
    }
    SyncSnapshot theirs;
    for (int i = 0; i < 60000; ++i) {
        theirs.tasks.insert(QStringLiteral("b%1").arg(i), tombstone<TaskItem>(revision(0, deviceY())));
    }
    try {
        (void)mine.merging(theirs);
        QFAIL("merged beyond the record limit");
    } catch (const SyncIssue &issue) {
        // Compared by its fixed message text.
        QCOMPARE(issue.message(), QStringLiteral("收到的数据无法校验。"));
    }
}

void SyncSnapshotTest::mergingRefusesInvalidReceiver()
{
    // The receiver is not checked up front; its fault surfaces in the result.
    SyncSnapshot mine = sample();
    // Giving the T2 tombstone a "title" field edit is what the test counts as invalid data.
    mine.tasks.find(QStringLiteral("T2"))->edits.insert(QStringLiteral("title"), revision(1, deviceX()));
    try {
        (void)mine.merging(sample());
        QFAIL("merged into an invalid receiver");
    } catch (const SyncIssue &issue) {
        QCOMPARE(issue.issueCase(), SyncIssue::Case::invalidData);
    }
}

QTEST_GUILESS_MAIN(SyncSnapshotTest)
#include "syncsnapshottest.moc"
