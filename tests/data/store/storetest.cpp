/*
 * Drives Store end to end against files in a StoreFixture directory: launching from workspace.json
 * and list-preferences.json (valid, malformed, legacy, large and special files), the edit pipeline
 * that validates, stamps, saves and records undo, backup export and restore, full-disk reporting,
 * midnight tracking, and the sync bridge that keeps a replica inside the workspace file. Helpers
 * build workspaces and JSON texts; a write hook, a held write, a FullDisk guard and message
 * handlers control and watch disk writes and logs. The launch copy last-launch-backup.json is
 * written on another thread after launch, which is why several checks wait for it with QTRY_
 * before reading it.
 */
#include "builders.h"
#include "data/core/uuidtext.h"
#include "data/model/dataissue.h"
#include "data/model/tasktiming.h"
#include "data/store/filestore.h"
#include "data/sync/syncissue.h"
#include "fakebackupdialogs.h"
#include "fulldisk.h"
#include "heldwrite.h"
#include "storefixture.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <cerrno>
#include <functional>
#include <optional>
#include <sys/stat.h>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;

namespace {
// Prefix of every launch-failure error; the cause follows after its trailing newline, which is why
// rows give only a suffix.
const QString kLoadFailed = QStringLiteral("无法读取本地数据，已暂停写入以保护原文件。请从设置恢复有效备份。\n");
// Status shown after a clean launch or a successful save; kSaveFailed is the status after a failed
// write of workspace.json.
const QString kSaved = QStringLiteral("所有更改已保存");
const QString kSaveFailed = QStringLiteral("保存失败，请导出备份");

// Indented JSON text of a workspace, written as a launch file and expected again, byte for byte,
// in copies of it.
QByteArray workspaceJson(const Workspace &workspace)
{
    return workspace.toJson(JsonWriter::Format::Indented);
}

// Parses a fixture file into an object; text that is not a JSON object yields an empty object, so
// checks on it fail rather than crash.
QJsonObject readObject(const StoreFixture &fixture, const QString &name)
{
    return QJsonDocument::fromJson(fixture.readFile(name)).object();
}

// The baseline workspace: folder F and tasks A and B, titled 甲 and 乙; tests call it again to
// compare the store with the untouched original.
Workspace twoTasks()
{
    return makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作")) },
                         { makeTask(QStringLiteral("A"), QStringLiteral("甲")), makeTask(QStringLiteral("B"), QStringLiteral("乙")) });
}

// Renames one task through updateTask; recordUndo false makes it a panel edit that adds no undo
// step.
void rename(Store &store, const QString &id, const QString &title, bool recordUndo = true)
{
    store.updateTask(recordUndo, id, [title](TaskItem &task) { task.title = title; });
}

// A workspace file of `count` tasks, several megabytes: large enough to be read in runs on
// several threads. `edit` changes the tasks' text before it is joined.
QByteArray largeWorkspaceJson(int count, const std::function<void(QList<QByteArray> &)> &edit = {})
{
    // Each task's text is built separately so `edit` can change one at a known index before
    // joining.
    QList<QByteArray> tasks;
    for (int i = 0; i < count; ++i) {
        // For task i: priority i % 4, order i.5 (a fractional number), all-day start 86400 × (i %
        // 500) seconds, e.g. i = 7 gives priority 3, order 7.5 and start 604800.
        tasks.append(QStringLiteral(R"({"id":"T%1","title":"任务 %1","notes":"第 %1 条任务的备注，写得长一些，好让文件有几兆字节：这一行文字重复的目的只是让每个任务占用更多的字节。","priority":%2,)"
                                    R"("order":%1.5,"allDay":true,"start":%3,"createdAt":0,"updatedAt":0})")
                         .arg(i)
                         .arg(i % 4)
                         .arg(86400 * (i % 500))
                         .toUtf8());
    }
    if (edit) {
        edit(tasks);
    }
    // Folders are empty and the version key comes last, after the tasks.
    return R"({"folders":[],"tasks":[)" + tasks.join(',') + R"(],"version":2})";
}

// Names in the fixture directory with the given prefix; used for backups whose timestamped names
// are not known ahead.
QStringList filesStartingWith(const StoreFixture &fixture, const QString &prefix)
{
    QStringList result;
    for (const QString &name : fixture.files()) {
        if (name.startsWith(prefix)) {
            result.append(name);
        }
    }
    return result;
}
} // namespace

// Slots are grouped by the sections below: launch, edit pipeline, backups, day tracking and the
// sync bridge.
class StoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void launchLoadsValidFilesAndTurnsReadOnlyOnBadOnes_data();
    void launchLoadsValidFilesAndTurnsReadOnlyOnBadOnes();
    void firstLaunchWritesNothing();
    void largeFilesReadAsSmallOnesDo_data();
    void largeFilesReadAsSmallOnesDo();
    void legacyFileIsBackedUpAndUpgraded_data();
    void legacyFileIsBackedUpAndUpgraded();
    void unreadableFileIsLeftAlone();
    void failedLaunchCopyStillLoadsTheFile_data();
    void failedLaunchCopyStillLoadsTheFile();
    void writesRightAfterLaunchWaitForTheLaunchCopy_data();
    void writesRightAfterLaunchWaitForTheLaunchCopy();
    void loneSurrogatesSurviveTwoLaunches();
    void fifosInPlaceOfFilesDoNotHangTheLaunch();
    void launchStampsEditsMadeOutsideTheReplicaIntoIt();
    void missingDirectoryIsCreated();
    void listPreferencesReadAtLaunchFallBackToDateAndRewriteOnlyOnChange_data();
    void listPreferencesReadAtLaunchFallBackToDateAndRewriteOnlyOnChange();
    void sameSortWritesNothing();

    void editSavesAndStamps();
    void editIsOnDiskBeforeViewsHearOfIt_data();
    void editIsOnDiskBeforeViewsHearOfIt();
    void noOpEditChangesNothing();
    void validationFailureChangesNothing();
    void undoHistoryKeepsTheLastForty();
    void restoreThenEditKeepsLength();
    void saveFailureAndRecovery();
    void readOnlyRefusesEditsAndSavesButKeepsInterfaceState();
    void undoRestoresTheWorkspaceClearsAStaleSelectionAndDoesNothingOnEmptyHistory();
    void undoKeepsPanelEdits();
    void undoStampsReplica();
    void editsStampTheReplicaWhereItLies_data();
    void editsStampTheReplicaWhereItLies();
    void saveWritesTheFileEvenWithoutChanges();

    void backupTimestampIsAsciiGregorian();
    void exportWritesTheWorkspaceWithoutTheReplicaUnderATimestampedName();
    void exportRefusedWhileReadOnly();
    void restoreRefusesOversizedInvalidAndIncompatibleBackups_data();
    void restoreRefusesOversizedInvalidAndIncompatibleBackups();
    void restoreSucceeds_data();
    void restoreSucceeds();
    void restoreWhileReadOnly();
    void restoreWhileReadOnlyWithReplica();
    void restoreWriteFailureLeavesMemory();
    void everyWriteKeepsItsFileOnAFullDisk_data();
    void everyWriteKeepsItsFileOnAFullDisk();
    void failuresAreLoggedWithPathAndReasonButNoTaskText();
    void aFirstLaunchLogsNoWarning();

    void dayTrackingMovesTheDateReferenceAtEachMidnight();

    void bridgeFirstAndSecondCall();
    void bridgeRetriesFailedSave();
    void bridgeRemoteTitleChange();
    void bridgeRemoteDeletionClearsSelectionAndView();
    void bridgeRevisionsOnly();
    void bridgeRefusedWhileReadOnly();
    void bridgeKeepsHistoryAfterUndo();
};

// --- Launch ---

void StoreTest::launchLoadsValidFilesAndTurnsReadOnlyOnBadOnes_data()
{
    // Each row is written as workspace.json before launch; read-only rows must leave that file
    // byte for byte as it was.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("errorSuffix"); // for read-only rows: what follows the load-failure prefix
    QTest::addColumn<int>("taskCount");
    QTest::addColumn<bool>("hasReplica");

    // Opening text of a file whose sync key holds a device and a snapshot; each row appends the
    // snapshot version and the rest of the file.
    const QByteArray replicaHead = R"({"_velmoSync":{"device":"0A1B2C3D-4E5F-6789-ABCD-EF0123456789","snapshot":{"version":)";
    QTest::newRow("version 2") << workspaceJson(twoTasks()) << false << QString() << 2 << false;
    // Text that is not JSON locks the store; only the load-failure prefix is checked for it.
    QTest::newRow("not JSON") << QByteArray("{not json") << true << QString() << 0 << false;
    QTest::newRow("version 3") << QByteArray(R"({"version":3,"folders":[],"tasks":[]})") << true << QStringLiteral("备份版本不兼容") << 0 << false;
    QTest::newRow("invalid task") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a","priority":9}]})") << true
                                  << QStringLiteral("任务字段或文件夹关联无效") << 0 << false;
    // A replica snapshot of version 2 is refused with the sync-version message, and the whole
    // launch turns read-only.
    QTest::newRow("replica snapshot version 2") << replicaHead + R"(2,"clock":0,"folders":{},"tasks":{}}},"version":2,"folders":[],"tasks":[]})" << true
                                                << QStringLiteral("两端的同步版本不兼容，请更新Tamsel。") << 0 << true;
    // A negative snapshot clock fails the replica's validation.
    QTest::newRow("replica snapshot invalid") << replicaHead + R"(1,"clock":-1,"folders":{},"tasks":{}}},"version":2,"folders":[],"tasks":[]})" << true
                                              << QStringLiteral("收到的数据无法校验。") << 0 << true;
    // A null sync value is read as no replica: the file loads with its one task.
    QTest::newRow("replica null") << QByteArray(R"({"_velmoSync":null,"version":2,"folders":[],"tasks":[{"id":"t","title":"a"}]})") << false << QString() << 1
                                  << false;
    // Integer fields must be written as integers: 1.0 and 2e0 are refused as wrong types even
    // though their values are whole.
    QTest::newRow("priority written 1.0") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a","priority":1.0}]})") << true
                                          << QStringLiteral("数据格式错误：“priority”的类型不正确。") << 0 << false;
    QTest::newRow("version written 2e0") << QByteArray(R"({"version":2e0,"folders":[],"tasks":[]})") << true
                                         << QStringLiteral("数据格式错误：“version”的类型不正确。") << 0 << false;
    QTest::newRow("replica tick written 0.0") << replicaHead
            + R"(1,"clock":0,"folders":{},"tasks":{"T":{"edits":{},"presence":{"tick":0.0,)"
              R"("device":"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"}}}}},"version":2,"folders":[],"tasks":[]})"
                                              << true << QStringLiteral("数据格式错误：“tick”的类型不正确。") << 0 << false;
    QTest::newRow("replica task value without order") << replicaHead
            + R"(1,"clock":1,"folders":{},"tasks":{"T":{"edits":{},"presence":{"tick":1,)"
              R"("device":"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"},"value":{"id":"T","title":"a",)"
              R"("createdAt":0,"updatedAt":0}}}}},"version":2,"folders":[],"tasks":[]})"
                                                      << true << QStringLiteral("收到的数据无法校验。") << 0 << true;
    // The same bad task value as the row before, but in a version-2 snapshot: the version is
    // checked first, so the version message wins.
    QTest::newRow("replica version 2 with a task value without order") << replicaHead
            + R"(2,"clock":1,"folders":{},"tasks":{"T":{"edits":{},"presence":{"tick":1,)"
              R"("device":"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"},"value":{"id":"T","title":"a",)"
              R"("createdAt":0,"updatedAt":0}}}}},"version":2,"folders":[],"tasks":[]})"
                                                                       << true << QStringLiteral("两端的同步版本不兼容，请更新Tamsel。") << 0 << true;
    // An empty valid snapshot loads and leaves the store with a replica.
    QTest::newRow("valid replica") << replicaHead + R"(1,"clock":0,"folders":{},"tasks":{}}},"version":2,"folders":[],"tasks":[]})" << false << QString() << 0
                                   << true;
}

void StoreTest::launchLoadsValidFilesAndTurnsReadOnlyOnBadOnes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readOnly);
    QFETCH(QString, errorSuffix);
    QFETCH(int, taskCount);
    QFETCH(bool, hasReplica);

    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), bytes);
    Store &store = fixture.open();
    // Task count is 0 in every read-only row: a failed launch holds an empty workspace.
    QCOMPARE(store.isReadOnly(), readOnly);
    QCOMPARE(store.data().tasks.size(), taskCount);
    if (readOnly) {
        QCOMPARE(store.status(), QStringLiteral("数据读取失败"));
        QVERIFY(store.error().startsWith(kLoadFailed));
        if (!errorSuffix.isEmpty()) {
            QCOMPARE(store.error(), kLoadFailed + errorSuffix);
        }
        // A failed launch never rewrites the file it could not read.
        QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), bytes);
    } else {
        QCOMPARE(store.status(), kSaved);
        QVERIFY(store.error().isEmpty());
        // Written after the launch, on a thread of its own.
        QTRY_COMPARE(fixture.readFile(QStringLiteral("last-launch-backup.json")), bytes);
        // Replica presence is checked only for writable launches.
        QCOMPARE(store.syncReplica().has_value(), hasReplica);
    }
}

void StoreTest::largeFilesReadAsSmallOnesDo_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("errorSuffix"); // empty: loads
    QTest::addColumn<bool>("upgraded");

    // 14000 tasks make a file of more than 3 MiB, checked in the slot; kMiddle = 7000 puts a fault
    // in the middle of the text.
    constexpr int kCount = 14000;
    constexpr int kMiddle = kCount / 2;
    QTest::newRow("valid") << largeWorkspaceJson(kCount) << QString() << false;
    QTest::newRow("a title that reads as two tasks")
        << largeWorkspaceJson(kCount, [](QList<QByteArray> &tasks) {
               for (QByteArray &task : tasks) {
                   // Quotes inside the title are escaped, so the text that looks like a task
                   // boundary stays part of one title and the file is valid.
                   task.replace("任务 ", R"(\"},{\"id\":\"X\"}, {)");
               }
           })
        << QString() << false;
    QTest::newRow("end before start near the end") << largeWorkspaceJson(kCount, [](QList<QByteArray> &tasks) {
        // Task 13998 starts at 86400 × 498 = 43027200 seconds; an end of -100 lies before it, so
        // the file is refused.
        tasks[kCount - 2].replace(R"("allDay":true)", R"("allDay":true,"end":-100)");
    }) << QStringLiteral("任务结束时间早于开始时间") << false;
    QTest::newRow("an id in the first and the last run") << largeWorkspaceJson(kCount, [](QList<QByteArray> &tasks) {
        // The last task's id becomes T1, the same as the second task's, so the duplicate must be
        // found across the first and last part of the text.
        tasks[kCount - 1].replace(QByteArray(R"("id":"T)" + QByteArray::number(kCount - 1) + '"'), R"("id":"T1")");
    }) << QStringLiteral("文件夹名称为空或标识重复") << false;
    QTest::newRow("priority written 1.0 in the middle") << largeWorkspaceJson(kCount, [](QList<QByteArray> &tasks) {
        // Task 7000 has priority 7000 % 4 = 0; that number is replaced by 1.0, which must fail as
        // in a small file.
        tasks[kMiddle].replace(QByteArray(R"("priority":)" + QByteArray::number(kMiddle % 4)), R"("priority":1.0)");
    }) << QStringLiteral("数据格式错误：“priority”的类型不正确。") << false;
    QTest::newRow("a title left open in the middle") << largeWorkspaceJson(kCount, [](QList<QByteArray> &tasks) {
        // Dropping the quote that ends task 7000's title makes the title swallow the text after
        // it, so the object is never closed.
        tasks[kMiddle].replace(R"(","notes")", R"(,"notes")");
    }) << QStringLiteral("数据格式错误：对象没有结束") << false;
    QTest::newRow("a first-format key in the middle") << largeWorkspaceJson(kCount, [](QList<QByteArray> &tasks) {
        // A first-format key in one task makes the whole file a legacy file that is upgraded, with
        // an upgrade backup.
        tasks[kMiddle].replace(R"("allDay":true)", R"("allDay":true,"repeatRule":"daily")");
    }) << QString() << true;
}

void StoreTest::largeFilesReadAsSmallOnesDo()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, errorSuffix);
    QFETCH(bool, upgraded);
    // Below this size the file might be read in one piece and the rows would prove nothing about
    // the larger path.
    QVERIFY(bytes.size() > 3 * 1024 * 1024);

    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), bytes);
    // A launch copy already on disk shows that failing rows leave it untouched.
    fixture.writeFile(QStringLiteral("last-launch-backup.json"), "earlier");
    Store &store = fixture.open();
    if (!errorSuffix.isEmpty()) {
        QVERIFY(store.isReadOnly());
        QCOMPARE(store.error(), kLoadFailed + errorSuffix);
        QCOMPARE(fixture.readFile(QStringLiteral("last-launch-backup.json")), QByteArray("earlier"));
        return;
    }
    QVERIFY(!store.isReadOnly());
    QCOMPARE(store.error(), QString());
    QTRY_COMPARE(fixture.readFile(QStringLiteral("last-launch-backup.json")), bytes);
    // Exactly one upgrade backup for the upgraded row, none otherwise.
    QCOMPARE(filesStartingWith(fixture, QStringLiteral("升级前备份-")).size(), upgraded ? 1 : 0);
    // Task for task what one parse of the whole text gives.
    Workspace whole = Workspace::decode(QJsonDocument::fromJson(bytes).object(), fixture.clock.now());
    if (upgraded) {
        // Upgrading drops the first format's keys, which nothing keeps anyway.
        QCOMPARE(store.data().tasks.size(), whole.tasks.size());
        return;
    }
    // Data must equal what decoding the whole text at once gives, task for task.
    QVERIFY(store.data() == whole);

    // An edit at once is written into the text the launch read, once its copy is on disk.
    rename(store, QStringLiteral("T7"), QStringLiteral("改过的标题，比原来的长一些"));
    QCOMPARE(store.error(), QString());
    // The save after the edit does not touch the launch copy: it keeps the original bytes.
    QCOMPARE(fixture.readFile(QStringLiteral("last-launch-backup.json")), bytes);
    // The file on disk decodes to exactly what the store holds after the edit.
    QVERIFY(Workspace::decode(readObject(fixture, QStringLiteral("workspace.json")), fixture.clock.now()) == store.data());
}

void StoreTest::firstLaunchWritesNothing()
{
    StoreFixture fixture;
    // No workspace file at all counts as an empty workspace, not as a failure.
    Store &store = fixture.open();
    QVERIFY(!store.isReadOnly());
    QCOMPARE(store.status(), kSaved);
    QVERIFY(store.data() == Workspace());
    // A first launch creates no file: no workspace, launch copy or preferences.
    QVERIFY(fixture.files().isEmpty());
}

void StoreTest::legacyFileIsBackedUpAndUpgraded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Two lists, one of them the inbox list, become one folder; the task's list becomes its folder
    // W.
    QTest::newRow("version 1") << QByteArray(
        R"({"version":1,"lists":[{"id":"inbox","name":"收件箱","color":"blue"},{"id":"W","name":"工作","color":"teal"}],"tasks":[{"id":"t","title":"a","listID":"W"}]})");
    QTest::newRow("version 2 with repeatRule") << QByteArray(
        R"({"version":2,"folders":[{"id":"W","name":"工作","color":"teal"}],"tasks":[{"id":"t","title":"a","folderID":"W","repeatRule":"daily"}]})");
    // The legacy key is written with a JSON escape, so the check must look at decoded keys, not
    // raw text.
    QTest::newRow("version 2 with an escaped reminderMinutes") << QByteArray(
        R"({"version":2,"folders":[{"id":"W","name":"工作","color":"teal"}],"tasks":[{"id":"t","title":"a\n","folderID":"W","\u0072eminderMinutes":15}]})");
    // The legacy key appears on the second task only, so detection must not stop after the first
    // one.
    QTest::newRow("version 2 with nextID after other tasks") << QByteArray(
        R"({"version":2,"folders":[{"id":"W","name":"工作","color":"teal"}],"tasks":[{"id":"t","title":"a","folderID":"W"},)"
        R"({"id":"u","title":"b","notes":"c:\\u","nextID":3}]})");
}

void StoreTest::legacyFileIsBackedUpAndUpgraded()
{
    QFETCH(QByteArray, bytes);
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), bytes);
    Store &store = fixture.open();
    QVERIFY(!store.isReadOnly());
    // Every row ends with exactly one folder, W, and the first task in it.
    QCOMPARE(store.data().folders.size(), 1);
    QCOMPARE(store.data().tasks.first().folderID, std::optional<QString>(QStringLiteral("W")));

    const QStringList upgrade = filesStartingWith(fixture, QStringLiteral("升级前备份-"));
    // Exactly one upgrade backup, holding the original bytes; the launch copy holds them too.
    QCOMPARE(upgrade.size(), 1);
    QCOMPARE(fixture.readFile(upgrade.first()), bytes);
    QCOMPARE(fixture.readFile(QStringLiteral("last-launch-backup.json")), bytes);
    // The rewritten file is version 2 with none of the legacy keys and no sync key, since no
    // replica exists.
    const QJsonObject rewritten = readObject(fixture, QStringLiteral("workspace.json"));
    QCOMPARE(rewritten.value(QStringLiteral("version")).toInt(), 2);
    QVERIFY(!rewritten.contains(QStringLiteral("lists")));
    const QJsonObject task = rewritten.value(QStringLiteral("tasks")).toArray().first().toObject();
    QVERIFY(!task.contains(QStringLiteral("repeatRule")));
    QVERIFY(!task.contains(QStringLiteral("listID")));
    QVERIFY(!rewritten.contains(QStringLiteral("_velmoSync")));
}

void StoreTest::unreadableFileIsLeftAlone()
{
    StoreFixture fixture;
    // Not valid JSON, so the launch turns read-only; the launch copy written earlier must keep its
    // text too.
    fixture.writeFile(QStringLiteral("workspace.json"), "[1,2");
    fixture.writeFile(QStringLiteral("last-launch-backup.json"), "earlier");
    Store &store = fixture.open();
    QVERIFY(store.isReadOnly());
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), QByteArray("[1,2"));
    QCOMPARE(fixture.readFile(QStringLiteral("last-launch-backup.json")), QByteArray("earlier"));
}

void StoreTest::failedLaunchCopyStillLoadsTheFile_data()
{
    QTest::addColumn<QString>("blocker"); // "directory" or the prefix of the names a full disk refuses
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("editSaves");
    // The copy is written after the launch: an edit made at once finds its failure first.
    QTest::addColumn<bool>("editAtOnce");
    // Each kind of blocker is added twice: once waiting for the copy's failure before editing,
    // once editing at once.
    for (const bool atOnce : { false, true }) {
        const char *when = atOnce ? ", edit at once" : "";
        // A directory at the copy's path blocks only the copy, so the later edit still saves.
        QTest::addRow("name taken by a directory%s", when) << QStringLiteral("directory") << QStringLiteral("这个名称已被一个文件夹占用") << true << atOnce;
        QTest::addRow("no room for the copy%s", when) << QStringLiteral("last-launch-backup.json") << QStringLiteral("磁盘空间不足") << true << atOnce;
        // An empty prefix makes the full disk refuse every name, so the edit's save fails as well.
        QTest::addRow("no room for anything%s", when) << QString() << QStringLiteral("磁盘空间不足") << false << atOnce;
    }
}

void StoreTest::failedLaunchCopyStillLoadsTheFile()
{
    // Regression: the copy's failure went through the load's error path, so a valid file was
    // reported unreadable and the store locked itself read-only.
    QFETCH(QString, blocker);
    // cause is the reason text each error message ends with after its newline.
    QFETCH(QString, cause);
    QFETCH(bool, editSaves);
    QFETCH(bool, editAtOnce);
    StoreFixture fixture;
    const QByteArray original = workspaceJson(twoTasks());
    fixture.writeFile(QStringLiteral("workspace.json"), original);
    // Optional so the full-disk guard lives for the whole test only in rows that use one.
    std::optional<FullDisk> full;
    if (blocker == QLatin1String("directory")) {
        // A directory at the copy's path makes that one write fail regardless of disk space.
        QVERIFY(QDir().mkpath(fixture.path(QStringLiteral("last-launch-backup.json"))));
    } else {
        full.emplace(blocker);
    }
    // The copy's failure says the data was read and editing can go on; the save failure says the
    // change is only in memory.
    const QString copyFailed = QStringLiteral("无法写入本次启动的备份“last-launch-backup.json”。本地数据已正常读取，可以继续编辑。\n") + cause;
    const QString saveFailed = QStringLiteral("保存失败。当前更改仍在内存中，请立即导出备份。\n") + cause;

    // WHEN the store launches
    Store &store = fixture.open();
    QStringList errors;
    // Records every error the store reports from now on, in order, to compare with the expected
    // list.
    connect(&store, &Store::errorChanged, this, [&errors, &store] { errors.append(store.error()); });
    QVERIFY(!store.isReadOnly());
    QVERIFY(store.data() == twoTasks());
    QCOMPARE(store.status(), kSaved);
    // When not editing at once, wait for the copy's failure, then dismiss it so only the edit's
    // own reports are recorded.
    if (!editAtOnce) {
        QTRY_COMPARE(store.error(), copyFailed);
        // WHEN the user edits
        store.setError(QString());
        errors.clear();
    }
    rename(store, QStringLiteral("A"), QStringLiteral("照常编辑"));
    // Lets queued results from the copy's thread arrive before checking.
    QCoreApplication::processEvents();
    QCOMPARE(store.data().tasks.first().title, QStringLiteral("照常编辑"));
    if (editSaves) {
        QCOMPARE(store.status(), kSaved);
        // Editing at once, the copy's failure is reported during the edit and the save still
        // succeeds; otherwise the edit reports nothing.
        const QStringList expected = editAtOnce ? QStringList { copyFailed } : QStringList();
        QCOMPARE(errors, expected);
        QVERIFY(fixture.readFile(QStringLiteral("workspace.json")).contains("照常编辑"));
    } else {
        QCOMPARE(store.status(), kSaveFailed);
        // With no room for anything, the copy's failure comes first and the save failure after it.
        const QStringList expected = editAtOnce ? QStringList { copyFailed, saveFailed } : QStringList { saveFailed };
        QCOMPARE(errors, expected);
        // A failed save leaves workspace.json with its original bytes.
        QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), original);
    }
}

namespace {
using Operation = std::function<void(Store &)>;

// The held launch copy that the message handler lets through; null outside the test that installs
// it.
HeldWrite *s_heldCopy = nullptr;
// The handler in place before releaseWhenWaitedFor, called after it so messages still reach the
// test log.
QtMessageHandler s_previousHandler = nullptr;

// Lets the held launch copy through once the store says it waits for it.
void releaseWhenWaitedFor(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the debug message saying the store waits for the launch copy releases the hold; it
    // needs the data category's debug output turned on.
    if (type == QtDebugMsg && s_heldCopy && message.startsWith(QLatin1String("waiting for the launch copy"))) {
        s_heldCopy->release();
    }
    if (s_previousHandler) {
        s_previousHandler(type, context, message);
    }
}
} // namespace

// Lets std::function operations be a QTest data column.
Q_DECLARE_METATYPE(Operation)

void StoreTest::writesRightAfterLaunchWaitForTheLaunchCopy_data()
{
    // Each operation writes workspace.json straight after launch, while the launch copy is still
    // held.
    QTest::addColumn<Operation>("operation");
    QTest::newRow("an edit") << Operation([](Store &store) { rename(store, QStringLiteral("T0"), QStringLiteral("改过")); });
    QTest::newRow("a new task") << Operation([](Store &store) { store.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled()); });
    QTest::newRow("a save") << Operation([](Store &store) { store.save(); });
    // Starting sync writes the replica into workspace.json, so it must wait for the copy too.
    QTest::newRow("sync starting") << Operation([](Store &store) { store.ensureSyncReplica(); });
    QTest::newRow("a restored backup") << Operation([](Store &store) { store.replaceWithBackup(twoTasks()); });
}

void StoreTest::writesRightAfterLaunchWaitForTheLaunchCopy()
{
    QFETCH(Operation, operation);
    StoreFixture fixture;
    const QByteArray original = workspaceJson(makeWorkspace({}, { makeTask(QStringLiteral("T0")), makeTask(QStringLiteral("T1")) }));
    fixture.writeFile(QStringLiteral("workspace.json"), original);

    HeldWrite held;
    QList<bool> copyNamedAtSave;
    // The hook holds the launch copy's thread inside its write, and for workspace.json records
    // whether the copy already exists at that moment.
    FileStore::setWriteHook([&held, &copyNamedAtSave, &fixture](const QString &path, int) {
        const QString name = QFileInfo(path).fileName();
        if (name == QLatin1String("last-launch-backup.json")) {
            held.hold();
        } else if (name == QLatin1String("workspace.json")) {
            copyNamedAtSave.append(fixture.exists(QStringLiteral("last-launch-backup.json")));
        }
    });
    s_heldCopy = &held;
    QLoggingCategory::setFilterRules(QStringLiteral("tamsel.data.debug=true"));
    // The handler releases the held copy once the store logs that it waits for it.
    s_previousHandler = qInstallMessageHandler(releaseWhenWaitedFor);
    // Undoes the handler, filter rules and hook at scope exit, releasing the held write and
    // closing the fixture before the hook is removed.
    const auto restore = qScopeGuard([&fixture, &held] {
        qInstallMessageHandler(s_previousHandler);
        QLoggingCategory::setFilterRules(QString());
        s_heldCopy = nullptr;
        // The copy's thread must be out of the hook before the hook goes.
        held.release();
        fixture.close();
        FileStore::setWriteHook({});
    });

    // WHEN the store launches while the disk holds the copy back
    Store &store = fixture.open();
    QVERIFY(!store.isReadOnly());
    // The copy is held, so it is not on disk yet when the store has launched.
    QVERIFY(!fixture.exists(QStringLiteral("last-launch-backup.json")));

    // WHEN "workspace.json" is written at once
    operation(store);
    // Exactly one write of workspace.json, and the copy existed by then: the operation waited for
    // it instead of racing it.
    QCOMPARE(copyNamedAtSave, QList<bool> { true });
    QCOMPARE(store.error(), QString());
    // After waiting, the operation's change is saved, not left pending.
    QVERIFY(!store.hasUnsavedChanges());
    // The copy holds the file as read at launch, not the operation's change.
    QTRY_COMPARE(fixture.readFile(QStringLiteral("last-launch-backup.json")), original);
}

void StoreTest::loneSurrogatesSurviveTwoLaunches()
{
    // Regression: the writer turned lone surrogates into U+FFFD after validation, so these two
    // ids became equal on disk and the next launch was read-only.
    StoreFixture fixture;
    // Ids, a folder name, a title end and a notes start hold lone surrogate escapes; each stays
    // alone in its own field.
    fixture.writeFile(QStringLiteral("workspace.json"),
                      R"({"folders":[{"id":"F","name":"\udbff","color":"blue"}],)"
                      R"("tasks":[{"id":"\ud800","title":"a"},{"id":"\udc00","title":"b\ud83d","notes":"\ude00c","folderID":"F"}],"version":2})");
    Store &first = fixture.open();
    QVERIFY(!first.isReadOnly());
    const Workspace read = first.data();
    // Each lone surrogate is read as a single unpaired UTF-16 unit.
    QCOMPARE(read.tasks.at(0).id, QString(QChar(0xD800)));
    QCOMPARE(read.tasks.at(1).id, QString(QChar(0xDC00)));

    // WHEN the first launch saves and the next one reads the file
    first.toggleCompletion(QString(QChar(0xD800)));
    QCOMPARE(first.status(), kSaved);
    const Workspace saved = first.data();
    // A second launch reads what the first wrote: it must not be read-only, and every lone
    // surrogate must come back unchanged.
    Store &second = fixture.open();
    QVERIFY2(!second.isReadOnly(), qPrintable(second.error()));
    QVERIFY(second.data() == saved);
    QCOMPARE(second.data().folders.first().name, QString(QChar(0xDBFF)));
    QCOMPARE(second.data().tasks.at(1).title, QStringLiteral("b") + QChar(0xD83D));
    QCOMPARE(second.data().tasks.at(1).notes, QString(QChar(0xDE00)) + QStringLiteral("c"));
}

void StoreTest::fifosInPlaceOfFilesDoNotHangTheLaunch()
{
    // Regression: opening a FIFO for reading waits for a writer, so the launch never finished.
    StoreFixture fixture;
    // mkfifo returns 0 on success; both the preferences and the workspace path become FIFOs with
    // no writer.
    QCOMPARE(::mkfifo(QFile::encodeName(fixture.path(QStringLiteral("list-preferences.json"))).constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(fixture.path(QStringLiteral("workspace.json"))).constData(), 0600), 0);
    Store &store = fixture.open();
    // The workspace FIFO is refused as not a regular file, and the launch turns read-only.
    QVERIFY(store.isReadOnly());
    QCOMPARE(store.error(), kLoadFailed + QStringLiteral("不是普通文件"));
    QCOMPARE(store.taskSort(), TaskList::Sort::Date); // the preferences' FIFO reads as a bad file: silently
    // No launch copy is written for a failed launch.
    QVERIFY(!fixture.exists(QStringLiteral("last-launch-backup.json")));
}

void StoreTest::launchStampsEditsMadeOutsideTheReplicaIntoIt()
{
    // A replica seeded from an older workspace; the file's workspace has a changed title since.
    const QUuid device = *UuidText::parse(QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789"));
    const Workspace older = twoTasks();
    Workspace newer = older;
    newer.tasks[0].title = QStringLiteral("改过的");
    // The replica is seeded from the older workspace, so it knows nothing of the newer title.
    const LocalSyncReplica replica { device, SyncSnapshot::seed(older, device) };

    StoreFixture fixture;
    {
        Store &writer = fixture.open();
        // Writes the older workspace together with its replica; the block closes the writer before
        // the next launch.
        writer.writeWorkspace(older, replica);
    }
    Store &same = fixture.open();
    // A file whose workspace matches its replica launches with that replica unchanged.
    QVERIFY(same.syncReplica() == replica);

    // Writes the newer workspace beside the old replica, as if edited where the replica was not
    // kept up to date.
    fixture.open().writeWorkspace(newer, replica);
    Store &store = fixture.open();
    QVERIFY(!store.isReadOnly());
    QVERIFY(store.data() == newer);
    const SyncRecordMap<TaskItem> &tasks = store.syncReplica()->snapshot.tasks;
    const auto *record = tasks.find(QStringLiteral("A"));
    QVERIFY(record);
    // The launch records the title change as an edit in task A's record, with the new value.
    QVERIFY(record->edits.contains(QStringLiteral("title")));
    QCOMPARE(record->value->title, QStringLiteral("改过的"));
    // Recording the change moves the replica's clock past where it was.
    QVERIFY(store.syncReplica()->snapshot.clock > replica.snapshot.clock);
}

void StoreTest::missingDirectoryIsCreated()
{
    StoreFixture fixture;
    const QString nested = fixture.path(QStringLiteral("a/b/Velmo"));
    // A store built straight on a nested path creates every missing directory in it.
    Store store(nested, fixture.clock, [] { return PlannerCalendar(QTimeZone("Asia/Shanghai")); });
    QVERIFY(!store.isReadOnly());
    QVERIFY(QDir(nested).exists());

    // A regular file where the directory should be cannot be created over.
    fixture.writeFile(QStringLiteral("blocker"), "x");
    // A regular file stands where a parent directory must be, so the store cannot create it and
    // launches read-only.
    Store blocked(fixture.path(QStringLiteral("blocker/Velmo")), fixture.clock, [] { return PlannerCalendar(QTimeZone("Asia/Shanghai")); });
    QVERIFY(blocked.isReadOnly());
    QVERIFY(blocked.error().startsWith(kLoadFailed));
}

void StoreTest::listPreferencesReadAtLaunchFallBackToDateAndRewriteOnlyOnChange_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<TaskList::Sort>("sort");
    QTest::addColumn<TaskList::Grouping>("grouping");
    QTest::addColumn<QByteArray>("rewritten"); // empty: the file stays as it was

    // Valid values are applied; because they differ from the defaults, the file is rewritten with
    // keys in alphabetic order and no spaces.
    QTest::newRow("manual and folder") << QByteArray(R"({"sort":"manual","grouping":"folder"})") << TaskList::Sort::Manual << TaskList::Grouping::Folder
                                       << QByteArray(R"({"grouping":"folder","sort":"manual"})");
    // An unknown sort falls back to date while the valid grouping is kept; the change from the
    // file's text causes a rewrite.
    QTest::newRow("unknown sort") << QByteArray(R"({"sort":"size","grouping":"none"})") << TaskList::Sort::Date << TaskList::Grouping::None
                                  << QByteArray(R"({"grouping":"none","sort":"date"})");
    // Falling back gives date and date, the defaults, so nothing changed and the file keeps its
    // unknown value.
    QTest::newRow("unknown sort alone") << QByteArray(R"({"sort":"size","grouping":"date"})") << TaskList::Sort::Date << TaskList::Grouping::Date
                                        << QByteArray();
    // A missing grouping discards the whole file: even the valid title sort is not applied, and
    // nothing is written.
    QTest::newRow("missing grouping") << QByteArray(R"({"sort":"title"})") << TaskList::Sort::Date << TaskList::Grouping::Date << QByteArray();
    // A sort of the wrong JSON type also discards the whole file.
    QTest::newRow("wrong type") << QByteArray(R"({"sort":1,"grouping":"none"})") << TaskList::Sort::Date << TaskList::Grouping::Date << QByteArray();
    QTest::newRow("not JSON") << QByteArray("sort=title") << TaskList::Sort::Date << TaskList::Grouping::Date << QByteArray();
}

void StoreTest::listPreferencesReadAtLaunchFallBackToDateAndRewriteOnlyOnChange()
{
    QFETCH(QByteArray, file);
    QFETCH(TaskList::Sort, sort);
    QFETCH(TaskList::Grouping, grouping);
    QFETCH(QByteArray, rewritten);
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("list-preferences.json"), file);
    Store &store = fixture.open();
    QCOMPARE(store.taskSort(), sort);
    QCOMPARE(store.taskGrouping(), grouping);
    // An empty rewritten column means the file must hold exactly what was written before launch.
    QCOMPARE(fixture.readFile(QStringLiteral("list-preferences.json")), rewritten.isEmpty() ? file : rewritten);
}

void StoreTest::sameSortWritesNothing()
{
    StoreFixture fixture;
    Store &store = fixture.open();
    QSignalSpy spy(&store, &Store::taskSortChanged);
    // Date is already the sort, so setting it emits nothing and creates no file.
    store.setTaskSort(TaskList::Sort::Date);
    QVERIFY(!fixture.exists(QStringLiteral("list-preferences.json")));
    QCOMPARE(spy.count(), 0);
    // A real change emits once and writes the preferences file.
    store.setTaskSort(TaskList::Sort::Title);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(readObject(fixture, QStringLiteral("list-preferences.json")).value(QStringLiteral("sort")).toString(), QStringLiteral("title"));

    // A failed write reports and keeps the value in memory.
    QFile::remove(fixture.path(QStringLiteral("list-preferences.json")));
    // A directory at the path makes the next write fail; the new grouping still takes effect in
    // memory and an error is shown.
    QDir().mkpath(fixture.path(QStringLiteral("list-preferences.json")));
    store.setTaskGrouping(TaskList::Grouping::None);
    QCOMPARE(store.taskGrouping(), TaskList::Grouping::None);
    QVERIFY(store.error().startsWith(QStringLiteral("排序设置保存失败：")));
}

// --- Edit pipeline ---

void StoreTest::editSavesAndStamps()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    // One dataChanged per edit.
    QSignalSpy dataSpy(&store, &Store::dataChanged);
    // The clock moves 5 seconds so the edit's updatedAt differs from anything stamped at launch.
    fixture.clock.advance(5);
    rename(store, QStringLiteral("A"), QStringLiteral("新标题"));
    QCOMPARE(dataSpy.count(), 1);
    QCOMPARE(store.data().tasks.first().title, QStringLiteral("新标题"));
    QVERIFY(store.data().tasks.first().updatedAt == fixture.clock.now());
    QVERIFY(store.canUndo());
    const QJsonObject saved = readObject(fixture, QStringLiteral("workspace.json"));
    QCOMPARE(saved.value(QStringLiteral("tasks")).toArray().first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("新标题"));
    // Without a replica the saved file carries no sync key.
    QVERIFY(!saved.contains(QStringLiteral("_velmoSync")));

    // Once a replica exists, each edit also stamps the task's record and the file carries the sync
    // key.
    store.ensureSyncReplica();
    rename(store, QStringLiteral("B"), QStringLiteral("同步"));
    const auto record = store.syncReplica()->snapshot.tasks.find(QStringLiteral("B"));
    QVERIFY(record->edits.contains(QStringLiteral("title")));
    QVERIFY(readObject(fixture, QStringLiteral("workspace.json")).contains(QStringLiteral("_velmoSync")));
}

void StoreTest::editIsOnDiskBeforeViewsHearOfIt_data()
{
    QTest::addColumn<bool>("replica");
    QTest::addColumn<bool>("moveToFolder");
    QTest::addRow("title, in place") << false << false;
    QTest::addRow("title and folder") << false << true;
    QTest::addRow("title, with a sync replica") << true << false;
}

// A view that takes long to redraw (or fails) must not hold up or lose the save.
void StoreTest::editIsOnDiskBeforeViewsHearOfIt()
{
    // Both signals are connected to a handler that reads the first task's title from disk at the
    // moment it runs.
    QFETCH(bool, replica);
    QFETCH(bool, moveToFolder);
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    if (replica) {
        store.ensureSyncReplica();
    }
    QStringList titlesOnDisk;
    QObject view;
    const auto readTitle = [&] {
        const QJsonObject saved = readObject(fixture, QStringLiteral("workspace.json"));
        titlesOnDisk.append(saved.value(QStringLiteral("tasks")).toArray().first().toObject().value(QStringLiteral("title")).toString());
    };
    // The undo command turns on with the first edit: it too is told after the save.
    QObject::connect(&store, &Store::canUndoChanged, &view, readTitle);
    QObject::connect(&store, &Store::dataChanged, &view, readTitle);
    // The edit may move the task to folder F as well as retitle it, covering a second path through
    // the save.
    store.updateTask(true, QStringLiteral("A"), [moveToFolder](TaskItem &task) {
        task.title = QStringLiteral("新标题");
        if (moveToFolder) {
            task.folderID = QStringLiteral("F");
        }
    });
    // Two readings, one per signal, and both already see the new title: the save comes before
    // either notification.
    QCOMPARE(titlesOnDisk, (QStringList { QStringLiteral("新标题"), QStringLiteral("新标题") }));
}

void StoreTest::noOpEditChangesNothing()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    const QByteArray before = fixture.readFile(QStringLiteral("workspace.json"));
    QSignalSpy dataSpy(&store, &Store::dataChanged);
    // Setting the first title to 甲, which it already has, is a no-op; so is an edit of a missing
    // id.
    store.mutate(true, [](Workspace &workspace) { workspace.tasks.first().title = QStringLiteral("甲"); });
    store.updateTask(true, QStringLiteral("missing"), [](TaskItem &task) { task.title = QStringLiteral("x"); });
    // No-ops send no signal, add no undo step and leave the file's bytes as they were.
    QCOMPARE(dataSpy.count(), 0);
    QVERIFY(!store.canUndo());
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), before);
}

void StoreTest::validationFailureChangesNothing()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    const QByteArray before = fixture.readFile(QStringLiteral("workspace.json"));
    store.updateTask(true, QStringLiteral("A"), [](TaskItem &task) {
        // An end (50) before the start (100) fails validation: the edit is dropped whole and its
        // error shown.
        task.start = Instant::fromSecondsSinceReference(100);
        task.end = Instant::fromSecondsSinceReference(50);
    });
    QCOMPARE(store.error(), QStringLiteral("任务结束时间早于开始时间"));
    QVERIFY(store.data() == twoTasks());
    QVERIFY(!store.canUndo());
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), before);
}

void StoreTest::undoHistoryKeepsTheLastForty()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    // 41 undoable edits; each sets A's title to its number.
    for (int i = 1; i <= 41; ++i) {
        rename(store, QStringLiteral("A"), QString::number(i));
    }
    // History keeps only the last 40 steps.
    QCOMPARE(store.history().size(), 40);
    int undos = 0;
    while (store.canUndo()) {
        store.undo();
        ++undos;
    }
    // 40 undos bring the workspace back to the state after edit 1; the original title is out of
    // reach.
    QCOMPARE(undos, 40);
    // The first edit can no longer be undone.
    QCOMPARE(store.data().tasks.first().title, QStringLiteral("1"));
}

void StoreTest::restoreThenEditKeepsLength()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    for (int i = 1; i <= 40; ++i) {
        rename(store, QStringLiteral("A"), QString::number(i));
    }
    // With 40 steps already kept, the restore's step takes history to 41.
    store.replaceWithBackup(twoTasks());
    QCOMPARE(store.history().size(), 41);
    rename(store, QStringLiteral("B"), QStringLiteral("再改"));
    // The next edit keeps the length at 41 rather than growing it.
    QCOMPARE(store.history().size(), 41);
}

void StoreTest::saveFailureAndRecovery()
{
    StoreFixture fixture;
    Store &store = fixture.open();
    // Starting empty, adding task A saves normally.
    store.mutate(true, [](Workspace &workspace) { workspace.tasks.append(makeTask(QStringLiteral("A"))); });
    QCOMPARE(store.status(), kSaved);

    // A directory where the file should be makes every write fail, even as root.
    QFile::remove(fixture.path(QStringLiteral("workspace.json")));
    // Remove the file, then make a directory in its place.
    QDir().mkpath(fixture.path(QStringLiteral("workspace.json")));
    // The edit stays in memory and stays undoable though its save failed.
    rename(store, QStringLiteral("A"), QStringLiteral("内存中"));
    QCOMPARE(store.status(), kSaveFailed);
    QVERIFY(store.error().startsWith(QStringLiteral("保存失败。当前更改仍在内存中，请立即导出备份。\n")));
    QCOMPARE(store.data().tasks.first().title, QStringLiteral("内存中"));
    QVERIFY(store.canUndo());

    // A no-op keeps the failure status.
    store.mutate(true, [](Workspace &) {});
    QCOMPARE(store.status(), kSaveFailed);
    // A direct save throws FileError instead of only setting the status.
    QVERIFY_THROWS_EXCEPTION(FileError, store.save());

    // Once the directory is gone the next edit saves and the status returns to saved.
    QDir(fixture.path(QStringLiteral("workspace.json"))).removeRecursively();
    const QString error = store.error();
    rename(store, QStringLiteral("A"), QStringLiteral("已保存"));
    QCOMPARE(store.status(), kSaved);
    QCOMPARE(store.error(), error); // the alert keeps its text until dismissed
    QCOMPARE(readObject(fixture, QStringLiteral("workspace.json"))
                 .value(QStringLiteral("tasks"))
                 .toArray()
                 .first()
                 .toObject()
                 .value(QStringLiteral("title"))
                 .toString(),
             QStringLiteral("已保存"));
}

void StoreTest::readOnlyRefusesEditsAndSavesButKeepsInterfaceState()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), "garbage");
    Store &store = fixture.open();
    // Clears the launch error so the error checked next comes from the refused edit.
    store.setError(QString());
    store.mutate(true, [](Workspace &workspace) { workspace.tasks.append(makeTask(QStringLiteral("A"))); });
    QCOMPARE(store.error(), QStringLiteral("数据读取失败时不能编辑。请先在设置中恢复备份。"));
    QVERIFY(store.data().tasks.isEmpty());
    try {
        // A read-only store refuses to save with a DataIssue, leaving the file it could not read
        // as it was.
        store.save();
        QFAIL("save while read-only must fail");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), QStringLiteral("无法读取本地数据，请先恢复或导出备份。"));
    }
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), QByteArray("garbage"));
    // Interface state keeps working, list preferences included.
    store.setTaskSort(TaskList::Sort::Title);
    QVERIFY(fixture.exists(QStringLiteral("list-preferences.json")));
}

void StoreTest::undoRestoresTheWorkspaceClearsAStaleSelectionAndDoesNothingOnEmptyHistory()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    // Undo on an empty history changes nothing.
    store.undo(); // empty history: nothing
    QVERIFY(store.data() == twoTasks());

    rename(store, QStringLiteral("A"), QStringLiteral("改"));
    store.setSelection(QStringLiteral("A"));
    QSignalSpy canUndoSpy(&store, &Store::canUndoChanged);
    // Undo brings back the baseline and clears the selection on A, though A still exists.
    store.undo();
    QVERIFY(store.data() == twoTasks());
    QVERIFY(store.selection().isEmpty());
    QVERIFY(!store.canUndo());
    // canUndoChanged fires once, as history goes from one step to none.
    QCOMPARE(canUndoSpy.count(), 1);
    // The undone state is saved: the file decodes to the baseline.
    QVERIFY(Workspace::decode(readObject(fixture, QStringLiteral("workspace.json")), fixture.clock.now()) == twoTasks());
}

void StoreTest::undoKeepsPanelEdits()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    // Given an undoable edit, then panel edits without undo steps
    store.updateTask(true, QStringLiteral("B"), [](TaskItem &task) { task.completedAt = Instant::fromSecondsSinceReference(1); });
    store.updateTask(false, QStringLiteral("A"), [](TaskItem &task) { task.notes = QStringLiteral("笔记"); });
    store.updateTask(false, QStringLiteral("B"), [](TaskItem &task) { task.folderID = QStringLiteral("F"); });
    QCOMPARE(store.history().size(), 1);
    // When the completion is undone
    store.undo();
    // Then the completion is gone and the typing stays
    QVERIFY(!store.data().task(QStringLiteral("B"))->completedAt);
    QCOMPARE(store.data().task(QStringLiteral("A"))->notes, QStringLiteral("笔记"));
    QCOMPARE(store.data().task(QStringLiteral("B"))->folderID, std::optional<QString>(QStringLiteral("F")));

    // A panel edit into a folder that the undone step created is skipped, not a broken workspace.
    store.mutate(true, [](Workspace &workspace) { workspace.folders.append(makeFolder(QStringLiteral("G"))); });
    store.updateTask(false, QStringLiteral("A"), [](TaskItem &task) { task.folderID = QStringLiteral("G"); });
    store.updateTask(false, QStringLiteral("A"), [](TaskItem &task) { task.title = QStringLiteral("留下"); });
    // Undoing the folder step leaves A's folder reference pointing nowhere, so that panel edit is
    // dropped while the later title edit stays.
    store.undo();
    QCOMPARE(store.data().task(QStringLiteral("A"))->folderID, std::optional<QString>());
    QCOMPARE(store.data().task(QStringLiteral("A"))->title, QStringLiteral("留下"));
    // The resulting workspace must pass validation.
    store.data().validate();
}

void StoreTest::undoStampsReplica()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    store.ensureSyncReplica();
    // The clock moves before the edit and again before the undo, so each gets a later tick.
    fixture.clock.advance(1);
    rename(store, QStringLiteral("A"), QStringLiteral("改"));
    const qint64 clockAfterEdit = store.syncReplica()->snapshot.clock;
    fixture.clock.advance(1);
    store.undo();
    const auto record = store.syncReplica()->snapshot.tasks.find(QStringLiteral("A"));
    // Undo is recorded as a new edit bringing back the old title, not as a rewind of the replica.
    QCOMPARE(record->value->title, QStringLiteral("甲"));
    // Its tick lies beyond the replica's clock after the edit.
    QVERIFY(record->edits.value(QStringLiteral("title")).tick > clockAfterEdit);
}

void StoreTest::editsStampTheReplicaWhereItLies_data()
{
    QTest::addColumn<std::function<void(Store &)>>("edit");

    // Each row changes task A or adds a task; none changes B.
    QTest::newRow("panel title edit") << std::function<void(Store &)>([](Store &store) { rename(store, QStringLiteral("A"), QStringLiteral("改"), false); });
    QTest::newRow("completion") << std::function<void(Store &)>([](Store &store) { store.toggleCompletion(QStringLiteral("A")); });
    QTest::newRow("new task") << std::function<void(Store &)>([](Store &store) {
        QVERIFY(store.createTask(QStringLiteral("新"), TaskTiming::unscheduled(), std::nullopt, QString()));
    });
    QTest::newRow("folder change") << std::function<void(Store &)>(
        [](Store &store) { store.moveTaskToFolder(QStringLiteral("A"), QStringLiteral("F")); });
    QTest::newRow("trash") << std::function<void(Store &)>([](Store &store) { store.moveToTrash(QStringLiteral("A")); });
}

// An edit changes the records it touched and no other: the replica is not copied whole for
// every edit (at 100,000 tasks that copy was nine tenths of an edit's time), so the record of
// a task the edit left alone stays where it was.
void StoreTest::editsStampTheReplicaWhereItLies()
{
    // Each row's edit is run on a store whose replica already holds records for A and B.
    QFETCH(std::function<void(Store &)>, edit);
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    (void)store.ensureSyncReplica();
    const qint64 clock = store.syncReplica()->snapshot.clock;
    // The address of B's record; B is never edited in any row.
    const SyncTaskRecord *untouched = store.syncReplica()->snapshot.tasks.find(QStringLiteral("B"));
    fixture.clock.advance(1);

    edit(store);

    // The edit moves the replica's clock on.
    QVERIFY(store.syncReplica()->snapshot.clock > clock);
    // B's record is the same object as before the edit, compared by address.
    QCOMPARE(store.syncReplica()->snapshot.tasks.find(QStringLiteral("B")), untouched);
    // The replica must still validate after the edit.
    store.syncReplica()->snapshot.validate();
}

void StoreTest::saveWritesTheFileEvenWithoutChanges()
{
    StoreFixture fixture;
    Store &store = fixture.open();
    QVERIFY(!fixture.exists(QStringLiteral("workspace.json")));
    // save writes the file even on a first launch with nothing changed: an empty workspace.
    store.save();
    QVERIFY(Workspace::decode(readObject(fixture, QStringLiteral("workspace.json")), fixture.clock.now()) == Workspace());
}

// --- Backups ---

void StoreTest::backupTimestampIsAsciiGregorian()
{
    // TZ is pinned to Asia/Shanghai for the tests.
    const Instant at = Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7, 3, 45), QTimeZone("Asia/Shanghai")));
    // Local time in the given zone, as yearmonthday-hourminutesecond-millisecond; milliseconds 45
    // become 045.
    QCOMPARE(Store::backupTimestamp(at, QTimeZone("Asia/Shanghai")), QStringLiteral("20250305-090703-045"));
    // Asia/Shanghai is eight hours ahead of UTC, so 09 local becomes 01 in UTC.
    QCOMPARE(Store::backupTimestamp(at, QTimeZone::utc()), QStringLiteral("20250305-010703-045"));
}

void StoreTest::exportWritesTheWorkspaceWithoutTheReplicaUnderATimestampedName()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    store.ensureSyncReplica();
    FakeBackupDialogs dialogs;
    // No export location counts as cancelled: the proposed name is recorded and the status does
    // not change.
    store.exportBackup(dialogs); // cancelled
    // The proposed name carries the fixture clock's time in the store's zone.
    QCOMPARE(dialogs.proposedNames, QStringList { QStringLiteral("Tamsel备份-20250305-100000-000.json") });
    QCOMPARE(store.status(), kSaved);

    dialogs.exportLocation = fixture.path(QStringLiteral("export.json"));
    store.exportBackup(dialogs);
    QCOMPARE(store.status(), QStringLiteral("备份已导出"));
    const QJsonObject exported = readObject(fixture, QStringLiteral("export.json"));
    // An export leaves out the sync replica though the store has one, and decodes to the baseline.
    QVERIFY(!exported.contains(QStringLiteral("_velmoSync")));
    QVERIFY(Workspace::decode(exported, fixture.clock.now()) == twoTasks());

    dialogs.exportLocation = fixture.path(QStringLiteral("missing-folder/export.json"));
    store.exportBackup(dialogs);
    // A path inside a missing directory fails with the export error prefix.
    QVERIFY(store.error().startsWith(QStringLiteral("备份导出失败：")));
}

void StoreTest::exportRefusedWhileReadOnly()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), "garbage");
    Store &store = fixture.open();
    FakeBackupDialogs dialogs;
    dialogs.exportLocation = fixture.path(QStringLiteral("export.json"));
    store.exportBackup(dialogs);
    // A read-only store refuses to export, writes no file and keeps its load-failure status.
    QCOMPARE(store.error(), QStringLiteral("备份导出失败：本地数据读取失败，没有可导出的数据。"));
    QVERIFY(!fixture.exists(QStringLiteral("export.json")));
    QCOMPARE(store.status(), QStringLiteral("数据读取失败"));
}

void StoreTest::restoreRefusesOversizedInvalidAndIncompatibleBackups_data()
{
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<qint64>("padding"); // bytes of white space appended
    QTest::addColumn<QString>("error"); // empty: accepted
    const QString prefix = QStringLiteral("恢复失败，当前数据未替换：");
    const QByteArray small = R"({"version":2,"folders":[],"tasks":[]})";
    // The small backup plus padding comes to exactly 100,000,000 bytes, the largest accepted.
    QTest::newRow("exactly 100,000,000 bytes") << small << qint64(100'000'000 - small.size()) << QString();
    // One byte past the limit is refused before the file is parsed.
    QTest::newRow("one byte more") << small << qint64(100'000'001 - small.size()) << prefix + QStringLiteral("备份文件超过100MB");
    // A task in a folder the backup does not contain fails validation.
    QTest::newRow("missing folder") << QByteArray(R"({"version":2,"folders":[],"tasks":[{"id":"t","title":"a","folderID":"x"}]})") << qint64(0)
                                    << prefix + QStringLiteral("任务字段或文件夹关联无效");
    QTest::newRow("version 3") << QByteArray(R"({"version":3,"folders":[],"tasks":[]})") << qint64(0) << prefix + QStringLiteral("备份版本不兼容");
}

void StoreTest::restoreRefusesOversizedInvalidAndIncompatibleBackups()
{
    QFETCH(QByteArray, backup);
    QFETCH(qint64, padding);
    QFETCH(QString, error);
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    QFile file(fixture.path(QStringLiteral("backup.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(backup);
    if (padding > 0) {
        // Blank padding keeps the JSON valid while reaching the size wanted.
        file.write(QByteArray(padding, ' '));
    }
    file.close();
    FakeBackupDialogs dialogs;
    dialogs.restoreFile = file.fileName();
    store.restoreBackup(dialogs);
    QCOMPARE(store.error(), error);
    // Confirmation is asked only for backups that passed every check; an accepted backup then
    // empties the tasks.
    QCOMPARE(dialogs.confirmations, error.isEmpty() ? 1 : 0);
    QCOMPARE(store.data().tasks.isEmpty(), error.isEmpty());
}

void StoreTest::restoreSucceeds_data()
{
    QTest::addColumn<bool>("sync");
    QTest::newRow("without sync") << false;
    QTest::newRow("with sync") << true;
}

void StoreTest::restoreSucceeds()
{
    QFETCH(bool, sync);
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    if (sync) {
        store.ensureSyncReplica();
    }
    store.setSelection(QStringLiteral("A"));
    fixture.writeFile(
        QStringLiteral("v1.json"),
        R"({"version":1,"lists":[{"id":"inbox","name":"i","color":"blue"},{"id":"L","name":"旧","color":"pink"}],"tasks":[{"id":"X","title":"x","listID":"L"},{"id":"Y","title":"y","parentID":"X","listID":"L"},{"id":"Z","title":"z"}]})");
    FakeBackupDialogs dialogs;
    dialogs.restoreFile = fixture.path(QStringLiteral("v1.json"));

    // Declining the confirmation changes nothing and sets no error.
    dialogs.confirm = false;
    store.restoreBackup(dialogs);
    QVERIFY(store.data() == twoTasks());
    QVERIFY(store.error().isEmpty());

    dialogs.confirm = true;
    store.restoreBackup(dialogs);
    QCOMPARE(dialogs.confirmationMessage, QStringLiteral("恢复这个备份？"));
    // The message counts the backup's 3 tasks and 1 folder; with sync on it adds a sentence about
    // reaching other devices.
    QString expected = QStringLiteral("将用备份中的 3 个任务、1 个文件夹替换当前数据。当前数据会先自动备份，恢复后也可以撤销。");
    if (sync) {
        expected += QStringLiteral("下次同步时，恢复结果也会同步到其他设备。");
    }
    QCOMPARE(dialogs.confirmationText, expected);
    QCOMPARE(store.status(), QStringLiteral("备份已恢复"));
    // A restore clears the selection and can be undone.
    QVERIFY(store.selection().isEmpty());
    QVERIFY(store.canUndo());
    QCOMPARE(store.data().version, 2);
    QCOMPARE(store.data().tasks.size(), 3);
    // The current data is first written to exactly one pre-restore backup, without the replica.
    const QStringList safety = filesStartingWith(fixture, QStringLiteral("恢复前备份-"));
    QCOMPARE(safety.size(), 1);
    const QJsonObject safetyObject = readObject(fixture, safety.first());
    QVERIFY(!safetyObject.contains(QStringLiteral("_velmoSync")));
    QVERIFY(Workspace::decode(safetyObject, fixture.clock.now()) == twoTasks());
    if (sync) {
        // With sync, the replica gains a record for X and keeps A's record without a value, so
        // other devices remove A too.
        QVERIFY(store.syncReplica()->snapshot.tasks.find(QStringLiteral("X")));
        QVERIFY(!store.syncReplica()->snapshot.tasks.find(QStringLiteral("A"))->value.has_value());
    }
    // Undo brings back the baseline.
    store.undo();
    QVERIFY(store.data() == twoTasks());
}

void StoreTest::restoreWhileReadOnly()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), "unreadable");
    Store &store = fixture.open();
    // A restore lifts the read-only state.
    store.replaceWithBackup(twoTasks());
    QVERIFY(!store.isReadOnly());
    QVERIFY(store.error().isEmpty());
    QCOMPARE(store.status(), QStringLiteral("备份已恢复"));
    // No pre-restore backup is made from a failed load; the unreadable file is kept under its own
    // prefix instead.
    QVERIFY(filesStartingWith(fixture, QStringLiteral("恢复前备份-")).isEmpty());
    const QStringList kept = filesStartingWith(fixture, QStringLiteral("读取失败备份-"));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(fixture.readFile(kept.first()), QByteArray("unreadable"));
    // Undoing would write the failed load's empty placeholder over the restored data.
    QVERIFY(!store.canUndo());
    // The restored data is written to workspace.json.
    QVERIFY(Workspace::decode(readObject(fixture, QStringLiteral("workspace.json")), fixture.clock.now()) == twoTasks());
}

void StoreTest::restoreWhileReadOnlyWithReplica()
{
    // A launch that read the replica and then failed (here: a legacy file whose upgrade backup
    // cannot be written) keeps the replica; the restore is stamped against the replica's own content.
    const QUuid device = *UuidText::parse(QStringLiteral("0A1B2C3D-4E5F-6789-ABCD-EF0123456789"));
    Workspace remote = twoTasks();
    remote.tasks.append(makeTask(QStringLiteral("GONE"), QStringLiteral("不在备份里")));
    StoreFixture fixture;
    // Writes a workspace with a task GONE that the backup lacks, together with a replica seeded
    // from it.
    fixture.open().writeWorkspace(remote, LocalSyncReplica { device, SyncSnapshot::seed(remote, device) });
    QByteArray legacy = fixture.readFile(QStringLiteral("workspace.json"));
    // Adds a legacy key to GONE's task in the indented text, so the next launch must upgrade the
    // file.
    legacy.replace("\"title\": \"不在备份里\"", "\"repeatRule\": \"daily\", \"title\": \"不在备份里\"");
    fixture.writeFile(QStringLiteral("workspace.json"), legacy);
    {
        // The full disk refuses only the upgrade backup, so this launch fails after reading the
        // replica.
        const FullDisk full(QStringLiteral("升级前备份-"));
        fixture.open();
    }
    // The store opened inside the block, now read-only with an empty workspace but its replica.
    Store &store = fixture.store();
    QVERIFY(store.isReadOnly());
    QVERIFY(store.data().tasks.isEmpty());
    QVERIFY(store.syncReplica().has_value());

    // The clock moves so the restore's stamps are later than the replica's.
    fixture.clock.advance(10);
    store.replaceWithBackup(twoTasks());
    const auto *gone = store.syncReplica()->snapshot.tasks.find(QStringLiteral("GONE"));
    QVERIFY(gone);
    QVERIFY(!gone->value.has_value()); // deleted everywhere, not brought back by the next sync
    const auto *kept = store.syncReplica()->snapshot.tasks.find(QStringLiteral("A"));
    // A, present in the backup, keeps a value in its record.
    QVERIFY(kept && kept->value.has_value());
}

void StoreTest::restoreWriteFailureLeavesMemory()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    QFile::remove(fixture.path(QStringLiteral("workspace.json")));
    // A directory at the path makes the workspace write fail.
    QDir().mkpath(fixture.path(QStringLiteral("workspace.json")));
    fixture.writeFile(QStringLiteral("b.json"), R"({"version":2,"folders":[],"tasks":[]})");
    FakeBackupDialogs dialogs;
    dialogs.restoreFile = fixture.path(QStringLiteral("b.json"));
    store.restoreBackup(dialogs);
    // The restore fails, memory keeps the baseline and no undo step is recorded.
    QVERIFY(store.error().startsWith(QStringLiteral("恢复失败，当前数据未替换：")));
    QVERIFY(store.data() == twoTasks());
    QVERIFY(!store.canUndo());
    // The pre-restore backup was already written before the failing write.
    QCOMPARE(filesStartingWith(fixture, QStringLiteral("恢复前备份-")).size(), 1);
}

// The four kinds of write checked against a full disk.
enum class FullDiskWrite { Edit, Export, ListPreferences, SafetyBackup };
Q_DECLARE_METATYPE(FullDiskWrite)

void StoreTest::everyWriteKeepsItsFileOnAFullDisk_data()
{
    // Each row names the file or prefix the full disk refuses and the exact error expected.
    QTest::addColumn<FullDiskWrite>("write");
    QTest::addColumn<QString>("file"); // the name (prefix) of the file the full disk refuses
    QTest::addColumn<QString>("error");
    QTest::newRow("edit saves workspace.json") << FullDiskWrite::Edit << QStringLiteral("workspace.json")
                                               << QStringLiteral("保存失败。当前更改仍在内存中，请立即导出备份。\n磁盘空间不足");
    QTest::newRow("exported backup") << FullDiskWrite::Export << QStringLiteral("export.json") << QStringLiteral("备份导出失败：磁盘空间不足");
    QTest::newRow("list preferences") << FullDiskWrite::ListPreferences << QStringLiteral("list-preferences.json")
                                      << QStringLiteral("排序设置保存失败：磁盘空间不足");
    QTest::newRow("safety backup before a restore") << FullDiskWrite::SafetyBackup << QStringLiteral("恢复前备份-")
                                                    << QStringLiteral("恢复失败，当前数据未替换：磁盘空间不足");
}

void StoreTest::everyWriteKeepsItsFileOnAFullDisk()
{
    // Regression: a full disk emptied workspace.json (and exported backups) while the footer
    // said the change was saved.
    QFETCH(FullDiskWrite, write);
    QFETCH(QString, file);
    QFETCH(QString, error);
    StoreFixture fixture;
    const QByteArray original = workspaceJson(twoTasks());
    fixture.writeFile(QStringLiteral("workspace.json"), original);
    // Every target has earlier content on disk, so a write that empties it would show.
    fixture.writeFile(QStringLiteral("export.json"), "earlier export");
    fixture.writeFile(QStringLiteral("list-preferences.json"), R"({"grouping":"date","sort":"date"})");
    fixture.writeFile(QStringLiteral("backup.json"), workspaceJson(makeWorkspace({}, { makeTask(QStringLiteral("R")) })));
    Store &store = fixture.open();
    // The launch copy is written after the launch.
    QTRY_VERIFY(fixture.exists(QStringLiteral("last-launch-backup.json")));
    const QByteArray before = fixture.readFile(file);
    const QStringList filesBefore = fixture.files();
    FakeBackupDialogs dialogs;
    dialogs.exportLocation = fixture.path(QStringLiteral("export.json"));
    dialogs.restoreFile = fixture.path(QStringLiteral("backup.json"));

    // The guard lasts to the end of the slot, covering the write and every check after it.
    const FullDisk full(file);
    switch (write) {
    case FullDiskWrite::Edit:
        rename(store, QStringLiteral("A"), QStringLiteral("满盘"));
        QCOMPARE(store.status(), kSaveFailed);
        // The failed edit stays in memory as unsaved.
        QVERIFY(store.hasUnsavedChanges());
        break;
    case FullDiskWrite::Export:
        store.exportBackup(dialogs);
        // A failed export shows an error but does not change the save status.
        QCOMPARE(store.status(), kSaved);
        break;
    case FullDiskWrite::ListPreferences:
        store.setTaskSort(TaskList::Sort::Title);
        break;
    case FullDiskWrite::SafetyBackup:
        store.restoreBackup(dialogs);
        // The restore stops before replacing anything: memory and workspace.json keep the
        // baseline.
        QVERIFY(store.data() == twoTasks());
        QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), original);
        break;
    }
    QCOMPARE(store.error(), error);
    // The refused file keeps its bytes.
    QCOMPARE(fixture.readFile(file), before);
    QCOMPARE(fixture.files(), filesBefore); // no temporary file left behind either
}

namespace {
// Warnings caught by collectWarning; cleared before each use.
QStringList s_warnings;

void collectWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Keeps only warnings of the data category; other messages, and these too, do not reach the
    // previous handler.
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("tamsel.data")) {
        s_warnings.append(message);
    }
}
} // namespace

void StoreTest::failuresAreLoggedWithPathAndReasonButNoTaskText()
{
    StoreFixture fixture;
    // Unreadable preferences are ignored at launch and logged.
    fixture.writeFile(QStringLiteral("list-preferences.json"), "sort=title");
    s_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    // Puts the previous handler back when the slot ends, whatever path it takes.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    // WHEN the preferences are unreadable and a save meets a full disk
    Store &store = fixture.open();
    {
        // Only workspace.json is refused, and only during the create.
        const FullDisk full(QStringLiteral("workspace.json"));
        store.createTask(QStringLiteral("不该进日志的标题"), TaskTiming::unscheduled(), std::nullopt, QStringLiteral("不该进日志的备注"));
    }
    QCOMPARE(store.status(), kSaveFailed);

    const QString log = s_warnings.join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QStringLiteral("list preferences ignored")) && log.contains(fixture.path(QStringLiteral("list-preferences.json"))), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("save failed")) && log.contains(fixture.path(QStringLiteral("workspace.json"))), qPrintable(log));
    // The system's own text for a full disk must appear in the log.
    QVERIFY2(log.contains(qt_error_string(ENOSPC)), qPrintable(log)); // the system's own reason
    // Neither the task's title nor its notes may reach the log.
    QVERIFY(!log.contains(QStringLiteral("不该进日志")));
}

void StoreTest::aFirstLaunchLogsNoWarning()
{
    StoreFixture fixture;
    s_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    Store &store = fixture.open();
    // Neither the first launch nor the first save logs a warning.
    store.createTask(QStringLiteral("第一条"), TaskTiming::unscheduled(), std::nullopt, QString());

    QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
}

// --- Day tracking ---

void StoreTest::dayTrackingMovesTheDateReferenceAtEachMidnight()
{
    // The clock starts 50 ms before midnight in Asia/Shanghai.
    const QTimeZone shanghai("Asia/Shanghai");
    const Instant beforeMidnight = Instant::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(23, 59, 59, 950), shanghai));
    StoreFixture fixture(beforeMidnight);
    Store &store = fixture.open();
    QSignalSpy spy(&store, &Store::dateReferenceChanged);
    // Starting on the same day assigns no new date reference.
    store.trackDayChange([&fixture] { return fixture.clock.now(); });
    QCOMPARE(spy.count(), 0); // same day: no assignment

    // The wake-up comes at the calendar's midnight, 50 ms later.
    fixture.clock.set(Instant::fromDateTime(QDateTime(QDate(2025, 3, 6), QTime(0, 0, 0, 1), shanghai)));
    // Waits up to 5 seconds of real time for the wake-up timer to fire.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.count(), 1);
    // The new date reference is the clock's instant at the wake-up.
    QVERIFY(store.dateReference() == fixture.clock.now());

    // A day that passed while tracking was stopped is picked up when it starts again.
    store.stopTrackingDayChange();
    fixture.clock.advance(86400);
    // Starting again a day later emits at once, inside the call.
    store.trackDayChange([&fixture] { return fixture.clock.now(); });
    QCOMPARE(spy.count(), 2);
    store.stopTrackingDayChange();
}

// --- Sync bridge ---

void StoreTest::bridgeFirstAndSecondCall()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    // No replica until ensureSyncReplica is first called.
    QVERIFY(!store.isSyncActive());
    const LocalSyncReplica first = store.ensureSyncReplica();
    QVERIFY(store.isSyncActive());
    // The first call seeds one record per task and saves the device id into the file.
    QCOMPARE(first.snapshot.tasks.size(), 2);
    const QJsonObject saved = readObject(fixture, QStringLiteral("workspace.json"));
    QCOMPARE(saved.value(QStringLiteral("_velmoSync")).toObject().value(QStringLiteral("device")).toString(), UuidText::format(first.device));

    QFile::remove(fixture.path(QStringLiteral("workspace.json")));
    // The second call returns the same replica without touching disk: the removed file stays
    // removed.
    const LocalSyncReplica second = store.ensureSyncReplica();
    QVERIFY(second == first);
    QVERIFY(!fixture.exists(QStringLiteral("workspace.json"))); // no file work the second time
}

void StoreTest::bridgeRetriesFailedSave()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    // The replica exists before the save fails.
    store.ensureSyncReplica();
    QFile::remove(fixture.path(QStringLiteral("workspace.json")));
    QDir().mkpath(fixture.path(QStringLiteral("workspace.json")));
    rename(store, QStringLiteral("A"), QStringLiteral("待保存"));
    QCOMPARE(store.status(), kSaveFailed);
    QDir(fixture.path(QStringLiteral("workspace.json"))).removeRecursively();
    // ensureSyncReplica retries the failed save, so the pending title reaches the file and the
    // status is saved again.
    store.ensureSyncReplica();
    QCOMPARE(store.status(), kSaved);
    QVERIFY(readObject(fixture, QStringLiteral("workspace.json")).value(QStringLiteral("tasks")).toArray().first().toObject().value(QStringLiteral("title"))
            == QStringLiteral("待保存"));
}

namespace {
// Another device's snapshot: this device's data with `edit` applied there later.
SyncSnapshot remoteEdit(const Store &store, const std::function<void(Workspace &)> &edit, Instant when)
{
    // Call only after ensureSyncReplica; the snapshot is copied from the store's replica.
    const QUuid other = *UuidText::parse(QStringLiteral("FFFFFFFF-0000-4000-8000-000000000001"));
    SyncSnapshot snapshot = store.syncReplica()->snapshot;
    Workspace changed = store.data();
    edit(changed);
    // Changes between the store's data and the edited copy are stamped as edits by the other
    // device at `when`.
    snapshot.recordLocalEdits(store.data(), changed, other, when);
    return snapshot;
}
} // namespace

void StoreTest::bridgeRemoteTitleChange()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    store.ensureSyncReplica();
    // A local undoable edit on B before the remote change arrives.
    rename(store, QStringLiteral("B"), QStringLiteral("本机"));
    QVERIFY(store.canUndo());
    const SyncSnapshot remote = remoteEdit(
        store, [](Workspace &w) { w.tasks[0].title = QStringLiteral("远端"); }, fixture.clock.now().addingSeconds(60));
    QSignalSpy canUndoSpy(&store, &Store::canUndoChanged);
    // A's title takes the remote edit, 60 seconds later than now; undo history is cleared, with
    // one canUndoChanged.
    store.applyRemoteSnapshot(remote);
    QCOMPARE(store.data().task(QStringLiteral("A"))->title, QStringLiteral("远端"));
    QVERIFY(!store.canUndo());
    QCOMPARE(canUndoSpy.count(), 1);
    // The merged data is saved to the file.
    const QJsonObject saved = readObject(fixture, QStringLiteral("workspace.json"));
    QCOMPARE(saved.value(QStringLiteral("tasks")).toArray().first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("远端"));
}

void StoreTest::bridgeRemoteDeletionClearsSelectionAndView()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    store.ensureSyncReplica();
    store.setSelection(QStringLiteral("A"));
    store.setView(QStringLiteral("folder:F"));
    const SyncSnapshot remote = remoteEdit(
        store,
        [](Workspace &w) {
            // The remote side removes A and every folder.
            w.tasks.removeFirst();
            w.folders.clear();
        },
        fixture.clock.now().addingSeconds(60));
    store.applyRemoteSnapshot(remote);
    // The selection on the removed task is cleared, and the view of the removed folder falls back
    // to "all".
    QVERIFY(store.selection().isEmpty());
    QCOMPARE(store.view(), QStringLiteral("all"));
    QCOMPARE(store.data().tasks.size(), 1);
}

void StoreTest::bridgeRevisionsOnly()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    store.ensureSyncReplica();
    rename(store, QStringLiteral("A"), QStringLiteral("本机"));
    const Workspace data = store.data();
    // A snapshot that only moves the clock on: the replica changes, the data does not.
    SyncSnapshot remote = store.syncReplica()->snapshot;
    // Only the clock moves on; no record changes.
    remote.clock += 1000;
    QSignalSpy dataSpy(&store, &Store::dataChanged);
    const LocalSyncReplica merged = store.applyRemoteSnapshot(remote);
    // The merged replica takes the remote clock, and the saved file carries it.
    QCOMPARE(merged.snapshot.clock, remote.clock);
    // Data is unchanged: no dataChanged and the local undo step stays.
    QCOMPARE(dataSpy.count(), 0);
    QVERIFY(store.data() == data);
    QVERIFY(store.canUndo());
    const QJsonObject saved = readObject(fixture, QStringLiteral("workspace.json"));
    QCOMPARE(saved.value(QStringLiteral("_velmoSync")).toObject().value(QStringLiteral("snapshot")).toObject().value(QStringLiteral("clock")).toInteger(),
             remote.clock);
}

void StoreTest::bridgeRefusedWhileReadOnly()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), "broken");
    Store &store = fixture.open();
    try {
        // A read-only store refuses to start sync with a SyncIssue.
        store.ensureSyncReplica();
        QFAIL("must refuse");
    } catch (const SyncIssue &issue) {
        QCOMPARE(issue.message(), QStringLiteral("本机数据无法写入，请先从有效备份恢复。"));
    }
    // Applying a remote snapshot is refused too, and the unreadable file stays as it was.
    QVERIFY_THROWS_EXCEPTION(SyncIssue, store.applyRemoteSnapshot(SyncSnapshot()));
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), QByteArray("broken"));
}

void StoreTest::bridgeKeepsHistoryAfterUndo()
{
    StoreFixture fixture;
    fixture.writeFile(QStringLiteral("workspace.json"), workspaceJson(twoTasks()));
    Store &store = fixture.open();
    store.ensureSyncReplica();
    fixture.clock.advance(1);
    rename(store, QStringLiteral("A"), QStringLiteral("一"));
    fixture.clock.advance(1);
    rename(store, QStringLiteral("A"), QStringLiteral("二"));
    fixture.clock.advance(1);
    // Undo brings back title 一 and leaves one step to undo.
    store.undo();
    QVERIFY(store.canUndo());
    // A sync pass with nothing new from elsewhere must not count our own undo as remote.
    store.applyRemoteSnapshot(store.syncReplica()->snapshot);
    QVERIFY(store.canUndo());
    QCOMPARE(store.data().task(QStringLiteral("A"))->title, QStringLiteral("一"));
}

QTEST_GUILESS_MAIN(StoreTest)
#include "storetest.moc"
