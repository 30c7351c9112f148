/*
 * Exercises CloudSync, which connects a local task store to a shared sync folder, mostly through
 * SyncDevice harnesses. Each harness pairs a store fixture with a folder transport and a sleeper
 * that the test controls. Most tests build one or two devices on the same temporary root and
 * connect them. They then drive the loop by hand with cycle, finishCycle, sleeper.fire and
 * drainWorker, and check the status text, the settings file written beside the store, and the
 * files published in the folder. The last test builds CloudSync directly, so its sleep runs on a
 * ContinuousTimer child instead of the harness sleeper.
 */
#include "sync/cloudsync.h"

#include "syncharness.h"

#include "sync/cloudconnectionissue.h"
#include "sync/synctexts.h"

#include "data/store/continuoustimer.h"
#include "data/sync/syncissue.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Expected status strings shared by several rows and tests; kFailurePrefix is joined to a specific
// reason line, so a failure status is compared as prefix plus reason.
const QString kSynced = QStringLiteral("已同步");
const QString kPaused = QStringLiteral("已暂停同步");
const QString kWaiting = QStringLiteral("等待同步");
const QString kUnreadable = QStringLiteral("无法读取同步设置。本机任务已保留。");
const QString kFailurePrefix = QStringLiteral("暂时无法同步，本机数据已保留。\n");

// Returns an empty array when the file can't be opened, so a missing settings file reads the same
// as an empty one when compared.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper only, not from the calling test, so a failed write
// records a failure while the caller keeps running.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Identity of a file on disk as inode plus modification time. An in-place rewrite changes the time
// and a replace-by-rename changes the inode, so an equal stamp shows the file was not rewritten.
struct FileStamp
{
    ino_t inode = 0;
    qint64 modifiedNanoseconds = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// Reads the nanosecond modification time through POSIX stat; when stat fails it returns a default
// stamp, which a test compares against to require that the file exists.
FileStamp stampOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return {};
    }
    // Folds seconds and nanoseconds into one count: tv_sec 10 with tv_nsec 5 gives 10'000'000'005.
    return FileStamp { info.st_ino, qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec };
}

} // namespace

class CloudSyncTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsItsSettingsAtLaunch_data();
    void readsItsSettingsAtLaunch();
    void settingsKeepTheirMembersInOrder();
    void firstEnableConnectsPublishesAndRecords();
    void editsOnEachSideConverge();
    void deletionAgainstEditEndsTheSameOnBothSides();
    void publishesOnlyWhenTheFolderCopyDiffers();
    void pauseStopsTheLoopAndEnableResumes();
    void pauseDuringACycleLetsItWriteNothing();
    void pauseWhileConnectingEndsTheConnection();
    void guardsIgnorePressesThatDoNotApply_data();
    void guardsIgnorePressesThatDoNotApply();
    void restartDuringSleepRunsACycleAtOnce();
    void anotherFolderShowsTheChangedAccountText();
    void identityChangeWhileOffStartsNothing();
    void unreadableSettingsAreNeverOverwritten();
    void missingFolderShowsTheFolderText();
    void readOnlyStoreIsReported();
    void forgettingTheConnectionLeavesTheReplica();
    void migratesTheLegacyFolderUntilACycleCompletes();
    void legacyFilesStillDownloadingWaitForThem();
    void copiedDataDirectoryStopsPublishing();
    void sleepsOnTheBootClockByDefault();
};

// Each row gives the settings bytes present at launch and what the controller must report before
// any cycle. A missing file means off, an unknown member such as extra is tolerated, and a missing
// migrated member or a non-numeric lastSync makes the whole file unreadable.
void CloudSyncTest::readsItsSettingsAtLaunch_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hasLastSync");
    QTest::addColumn<bool>("loopRuns");

    QTest::newRow("no settings file") << QByteArray() << QStringLiteral("未开启文件夹同步") << false << false << false;
    // lastSync is stored as fractional seconds since the Instant reference, so 800000000.5 must
    // decode to exactly fromSecondsSinceReference(800000000.5).
    QTest::newRow("paused with a last sync") << QByteArray(R"({"account":"a","enabled":false,"migrated":true,"lastSync":800000000.5})") << kPaused << false
                                             << true << false;
    QTest::newRow("enabled") << QByteArray(R"({"account":"a","enabled":true,"migrated":false,"extra":1})") << kWaiting << true << false << true;
    QTest::newRow("not JSON") << QByteArray("{\"account\":") << kUnreadable << false << false << false;
    QTest::newRow("without migrated") << QByteArray(R"({"account":"a","enabled":true})") << kUnreadable << false << false << false;
    QTest::newRow("lastSync of the wrong type") << QByteArray(R"({"account":"a","enabled":true,"migrated":true,"lastSync":"x"})") << kUnreadable << false
                                                << false << false;
}

// Settings are written before makeController so the controller reads them when it is built;
// restart() then shows whether the loop starts, and only the enabled row expects it to.
void CloudSyncTest::readsItsSettingsAtLaunch()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, status);
    QFETCH(bool, enabled);
    QFETCH(bool, hasLastSync);
    QFETCH(bool, loopRuns);

    QTemporaryDir root;
    SyncDevice device(root.path());
    // An empty row means no settings file at all, not an empty file.
    if (!settings.isEmpty()) {
        writeAll(device.settingsPath(), settings);
    }
    device.makeController();
    CloudSync &sync = device.sync();
    QCOMPARE(sync.status(), status);
    QCOMPARE(sync.isEnabled(), enabled);
    QCOMPARE(sync.lastSync().has_value(), hasLastSync);
    if (hasLastSync) {
        QCOMPARE(*sync.lastSync(), Instant::fromSecondsSinceReference(800000000.5));
    }
    QVERIFY(!sync.isSyncing());

    // restart() is the start used at launch; with sync off or settings unreadable it must leave
    // isSyncing false.
    sync.restart();
    QCOMPARE(sync.isSyncing(), loopRuns);
    // Runs any started cycle to its end, so the settings check below sees the file after the loop
    // has had its chance to write.
    device.finishCycle();
    if (!settings.isEmpty()) {
        // A launch never rewrites settings it could not read, nor any it did not change.
        QVERIFY(status != kUnreadable || readAll(device.settingsPath()) == settings);
    }
}

// Members encode in the order account, enabled, migrated, lastSync. An empty lastSync is left out
// rather than written as null, and decode must give back the value that was encoded.
void CloudSyncTest::settingsKeepTheirMembersInOrder()
{
    const CloudSync::Connection connection { QStringLiteral("SHA256 digest: ab"), true, false, Instant::fromSecondsSinceReference(5.25) };
    QCOMPARE(connection.encode(), QByteArray(R"({"account":"SHA256 digest: ab","enabled":true,"migrated":false,"lastSync":5.25})"));
    QCOMPARE(CloudSync::Connection::decode(connection.encode()), connection);
    const CloudSync::Connection never { QStringLiteral("a"), false, true, std::nullopt };
    QCOMPARE(never.encode(), QByteArray(R"({"account":"a","enabled":false,"migrated":true})"));
}

// First enable on a fresh device: connecting first, then after one cycle synced. enabledChanged
// fires once, and settings hold the folder identity with migrated true and lastSync at the store
// clock. The folder holds this device's snapshot.
void CloudSyncTest::firstEnableConnectsPublishesAndRecords()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    device.addTask(QStringLiteral("周报"));
    CloudSync &sync = device.sync();
    // Counts enabledChanged so the test can require exactly one flip across the connect and the
    // first cycle.
    QSignalSpy enabledSpy(&sync, &SyncController::enabledChanged);

    sync.enable();
    QCOMPARE(sync.status(), QStringLiteral("正在连接同步文件夹…"));
    QVERIFY(sync.isConnecting());
    QVERIFY(sync.isSyncing());
    QVERIFY(device.finishCycle());

    QCOMPARE(sync.status(), kSynced);
    QVERIFY(sync.isEnabled());
    QVERIFY(!sync.isConnecting());
    QCOMPARE(enabledSpy.count(), 1);
    QCOMPARE(sync.lastSync(), device.store().now());
    const CloudSync::Connection stored = CloudSync::Connection::decode(readAll(device.settingsPath()));
    QCOMPARE(stored, (CloudSync::Connection { FolderSyncTransport::identityOf(root.path()), true, true, device.store().now() }));
    // The published file lives under TaskSync-v1 in the root and is named from the replica's
    // device id; its snapshot must equal the one kept in the store's replica.
    QCOMPARE(SyncFolderFiles::readSnapshot(root.path() + QStringLiteral("/TaskSync-v1"), SyncFolderFiles::deviceFileName(device.store().syncReplica()->device)),
             device.store().syncReplica()->snapshot);
    // The loop sleeps 12 seconds before its next cycle.
    QCOMPARE(device.sleeper.live(), 1);
    QCOMPARE(device.sleeper.lastSeconds, 12.0);
}

// Two devices share one root. Each connect runs a cycle, and a's extra cycle lets it read b's
// publication, so afterwards both stores hold both tasks.
void CloudSyncTest::editsOnEachSideConverge()
{
    QTemporaryDir root;
    SyncDevice a(root.path());
    SyncDevice b(root.path());
    a.addTask(QStringLiteral("甲的任务"));
    b.addTask(QStringLiteral("乙的任务"));
    QVERIFY(a.connect());
    QVERIFY(b.connect());
    QVERIFY(a.cycle());
    const QStringList both = { QStringLiteral("乙的任务"), QStringLiteral("甲的任务") };
    QCOMPARE(titlesOf(a.store()), both);
    QCOMPARE(titlesOf(b.store()), both);

    // WHEN both edit the same task, different fields
    const QString id = a.store().data().tasks.first().id;
    // Different clock offsets give the two edits different times; since they touch different
    // fields, title and priority, the merged task must keep both.
    a.fixture.clock.advance(100);
    b.fixture.clock.advance(200);
    a.store().updateTask(true, id, [](TaskItem &task) { task.title = QStringLiteral("改过的标题"); });
    b.store().updateTask(true, id, [](TaskItem &task) { task.priority = 3; });
    // Three cycles in turn, so each side has read the other's latest publication before the stores
    // are compared.
    QVERIFY(a.cycle());
    QVERIFY(b.cycle());
    QVERIFY(a.cycle());
    QCOMPARE(contentOf(a.store()), contentOf(b.store()));
    const TaskItem merged = a.store().data().tasks.at(a.store().data().taskIndex(id));
    QCOMPARE(merged.title, QStringLiteral("改过的标题"));
    QCOMPARE(merged.priority, 3);
    QCOMPARE(a.sync().status(), kSynced);
}

// a permanently deletes the task, moving it to the trash and then confirming, while b retitles it
// at an earlier clock offset. Whatever the merge decides, both stores and both replica snapshots
// must end identical.
void CloudSyncTest::deletionAgainstEditEndsTheSameOnBothSides()
{
    QTemporaryDir root;
    SyncDevice a(root.path());
    SyncDevice b(root.path());
    const QString id = *a.addTask(QStringLiteral("会被删除的任务"));
    QVERIFY(a.connect());
    QVERIFY(b.connect());
    // b's connect cycle already pulled a's task, so the conflict starts from a shared state.
    QCOMPARE(b.store().data().tasks.size(), 1);

    a.fixture.clock.advance(100);
    a.store().moveToTrash(id);
    a.store().confirmPermanentDeletion({ id });
    b.fixture.clock.advance(50);
    b.store().updateTask(true, id, [](TaskItem &task) { task.title = QStringLiteral("另一台改了标题"); });
    QVERIFY(a.cycle());
    QVERIFY(b.cycle());
    QVERIFY(a.cycle());
    QCOMPARE(contentOf(a.store()), contentOf(b.store()));
    QCOMPARE(a.store().syncReplica()->snapshot.tasks, b.store().syncReplica()->snapshot.tasks);
}

// Cycles with no local change must leave a's device file with the same inode and time, and a real
// change must rewrite it.
void CloudSyncTest::publishesOnlyWhenTheFolderCopyDiffers()
{
    QTemporaryDir root;
    SyncDevice a(root.path());
    SyncDevice b(root.path());
    a.addTask(QStringLiteral("周报"));
    QVERIFY(a.connect());
    QVERIFY(b.connect());
    QVERIFY(a.cycle());
    const FileStamp before = stampOf(a.deviceFile());
    QVERIFY(before != FileStamp());

    // Alternating cycles let b read and publish too; a must still not rewrite its own file.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(a.cycle());
        QVERIFY(b.cycle());
    }
    QCOMPARE(stampOf(a.deviceFile()), before);

    a.addTask(QStringLiteral("新任务"));
    QVERIFY(a.cycle());
    QVERIFY(stampOf(a.deviceFile()) != before);
}

// Pause ends the sleeping loop and writes enabled false while keeping migrated and the earlier
// lastSync. Enabling again after 30 clock seconds runs a new cycle that records the new time.
void CloudSyncTest::pauseStopsTheLoopAndEnableResumes()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    QVERIFY(device.connect());
    const std::optional<Instant> lastSync = device.sync().lastSync();

    device.sync().pause();
    QCOMPARE(device.sync().status(), kPaused);
    QVERIFY(!device.sync().isEnabled());
    QCOMPARE(device.sleeper.live(), 0);
    const CloudSync::Connection paused = CloudSync::Connection::decode(readAll(device.settingsPath()));
    QVERIFY(!paused.enabled);
    QVERIFY(paused.migrated);
    QCOMPARE(paused.lastSync, lastSync);

    device.fixture.clock.advance(30);
    QVERIFY(device.connect());
    QCOMPARE(device.sync().status(), kSynced);
    QVERIFY(device.sync().isEnabled());
    QCOMPARE(device.sync().lastSync(), device.store().now());
}

// sleeper.fire() wakes the loop into a cycle. Pausing mid-cycle must show paused at once and
// rewrite settings, and the abandoned cycle must not change status or settings or start a new
// sleep afterwards.
void CloudSyncTest::pauseDuringACycleLetsItWriteNothing()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    QVERIFY(device.connect());
    const QByteArray settings = readAll(device.settingsPath());
    device.fixture.clock.advance(30);

    QCOMPARE(device.sleeper.fire(), 1);
    QVERIFY(device.sync().isSyncing());
    device.sync().pause();
    QCOMPARE(device.sync().status(), kPaused);
    QVERIFY(!device.sync().isSyncing());
    const QByteArray pausedSettings = readAll(device.settingsPath());
    QVERIFY(pausedSettings != settings);

    // Draining twice lets the abandoned cycle's later steps run, so any late write would show up
    // in the checks below.
    drainWorker(device.sync());
    drainWorker(device.sync());
    QCOMPARE(device.sync().status(), kPaused);
    QVERIFY(!device.sync().isEnabled());
    QVERIFY(!device.sync().isSyncing());
    QCOMPARE(readAll(device.settingsPath()), pausedSettings);
    QCOMPARE(device.sleeper.live(), 0);
}

// Pausing while the first connection is still in progress must clear connecting and syncing at
// once and leave enabled false in settings after the worker drains.
void CloudSyncTest::pauseWhileConnectingEndsTheConnection()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    CloudSync &sync = device.sync();
    sync.enable();
    // The first cycle writes "enabled" before it reaches the folder; the pause button shows then.
    QTRY_VERIFY(sync.isEnabled());
    QVERIFY(sync.isConnecting());
    sync.pause();

    QCOMPARE(sync.status(), kPaused);
    QVERIFY(!sync.isConnecting());
    QVERIFY(!sync.isSyncing());
    drainWorker(sync);
    drainWorker(sync);
    QVERIFY(!sync.isEnabled());
    QVERIFY(!sync.isSyncing());
    QCOMPARE(sync.status(), kPaused);
    QVERIFY(!CloudSync::Connection::decode(readAll(device.settingsPath())).enabled);
}

// Each row pairs a press with a state where it must do nothing. off means never connected, cycle
// means a cycle woken by the sleeper is running, and sleeping means connected and waiting.
void CloudSyncTest::guardsIgnorePressesThatDoNotApply_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("state");

    QTest::newRow("sync now while off") << QStringLiteral("syncNow") << QStringLiteral("off");
    QTest::newRow("sync now during a cycle") << QStringLiteral("syncNow") << QStringLiteral("cycle");
    QTest::newRow("enable during a cycle") << QStringLiteral("enable") << QStringLiteral("cycle");
    QTest::newRow("enable while on") << QStringLiteral("enable") << QStringLiteral("sleeping");
    QTest::newRow("pause while off") << QStringLiteral("pause") << QStringLiteral("off");
}

// A guarded press must leave generation, status and the settings bytes unchanged; the generation
// check catches a press that starts or restarts a loop even when status and settings happen to
// match.
void CloudSyncTest::guardsIgnorePressesThatDoNotApply()
{
    QFETCH(QString, press);
    QFETCH(QString, state);

    QTemporaryDir root;
    SyncDevice device(root.path());
    CloudSync &sync = device.sync();
    if (state != u"off") {
        QVERIFY(device.connect());
    }
    if (state == u"cycle") {
        QCOMPARE(device.sleeper.fire(), 1);
        QVERIFY(sync.isSyncing());
    }
    const qint64 generation = sync.generation();
    const QString status = sync.status();
    const QByteArray settings = readAll(device.settingsPath());
    if (press == u"syncNow") {
        sync.syncNow();
    } else if (press == u"enable") {
        sync.enable();
    } else {
        sync.pause();
    }
    QCOMPARE(sync.generation(), generation);
    QCOMPARE(sync.status(), status);
    QCOMPARE(readAll(device.settingsPath()), settings);
    // Lets the cycle started for the cycle rows run to its end before the directory is removed.
    device.finishCycle();
}

// syncNow during a sleep ends the sleeping loop at once and runs a cycle. isSyncingChanged fires
// twice, on starting and on finishing, and a single new sleep follows.
void CloudSyncTest::restartDuringSleepRunsACycleAtOnce()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    QVERIFY(device.connect());
    QCOMPARE(device.sleeper.live(), 1);
    QSignalSpy syncing(&device.sync(), &SyncController::isSyncingChanged);

    device.fixture.clock.advance(30);
    device.sync().syncNow();
    // The sleeping loop ended at once; the new one is running.
    QCOMPARE(device.sleeper.live(), 0);
    QVERIFY(device.sync().isSyncing());
    QVERIFY(device.finishCycle());
    QCOMPARE(device.sync().lastSync(), device.store().now());
    QCOMPARE(device.sleeper.live(), 1);
    QCOMPARE(syncing.count(), 2);
}

// Pointing the transport at another root changes the folder identity from the one saved in
// settings. The resulting cycle reports the changed-account case, creates no TaskSync-v1 there and
// leaves sync enabled.
void CloudSyncTest::anotherFolderShowsTheChangedAccountText()
{
    QTemporaryDir root;
    QTemporaryDir other;
    SyncDevice device(root.path());
    QVERIFY(device.connect());

    // The identity change restarts the running loop by itself.
    device.transport->setRoot(other.path());
    QVERIFY(device.sync().isSyncing());
    QVERIFY(device.finishCycle());
    QCOMPARE(device.sync().status(), CloudConnectionIssue::messageFor(CloudConnectionIssue::Case::changedAccount));
    QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("TaskSync-v1"))));
    QVERIFY(device.sync().isEnabled());
}

// With sync off, an identity change must not start or restart anything: generation and isSyncing
// stay as they were.
void CloudSyncTest::identityChangeWhileOffStartsNothing()
{
    QTemporaryDir root;
    QTemporaryDir other;
    SyncDevice device(root.path());
    const qint64 generation = device.sync().generation();
    device.transport->setRoot(other.path());
    QCOMPARE(device.sync().generation(), generation);
    QVERIFY(!device.sync().isSyncing());
}

// Settings missing migrated are unreadable. Connecting anyway ends in a failure-prefixed reason,
// keeps the broken bytes untouched, stays disabled and publishes nothing into the root.
void CloudSyncTest::unreadableSettingsAreNeverOverwritten()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    const QByteArray broken("{\"account\":\"a\",\"enabled\":true}");
    writeAll(device.settingsPath(), broken);
    device.makeController();
    QCOMPARE(device.sync().status(), kUnreadable);

    QVERIFY(device.connect());
    QCOMPARE(device.sync().status(), kFailurePrefix + QStringLiteral("收到的数据无法校验。"));
    QCOMPARE(readAll(device.settingsPath()), broken);
    QVERIFY(!device.sync().isEnabled());
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("TaskSync-v1"))));
}

// The root is a directory that does not exist. Connect records the connection and shows the
// unavailable-container text without creating it; once the directory is made, the next cycle
// succeeds.
void CloudSyncTest::missingFolderShowsTheFolderText()
{
    QTemporaryDir base;
    SyncDevice device(base.filePath(QStringLiteral("not-mounted")));
    QVERIFY(device.connect());
    QCOMPARE(device.sync().status(), CloudConnectionIssue::messageFor(CloudConnectionIssue::Case::unavailableContainer));
    // The connection is recorded (sync is on) and retried every cycle.
    QVERIFY(device.sync().isEnabled());
    QVERIFY(!QFileInfo::exists(base.filePath(QStringLiteral("not-mounted"))));
    QCOMPARE(device.sleeper.live(), 1);

    QVERIFY(QDir(base.path()).mkdir(QStringLiteral("not-mounted")));
    QVERIFY(device.cycle());
    QCOMPARE(device.sync().status(), kSynced);
}

// A corrupt workspace.json opens the store read-only, so connect fails with a failure-prefixed
// reason and writes no settings file at all.
void CloudSyncTest::readOnlyStoreIsReported()
{
    QTemporaryDir root;
    SyncDevice device(root.path());
    device.fixture.writeFile(QStringLiteral("workspace.json"), "{ not json");
    device.fixture.open();
    QVERIFY(device.store().isReadOnly());
    device.makeController();

    QVERIFY(device.connect());
    QCOMPARE(device.sync().status(), kFailurePrefix + QStringLiteral("本机数据无法写入，请先从有效备份恢复。"));
    QVERIFY(!QFileInfo::exists(device.settingsPath()));
    QVERIFY(!device.sync().isEnabled());
}

// Forgetting is allowed only once paused; it deletes the settings file and clears lastSync and
// state. The store's replica keeps its device id, so connecting to another root publishes under
// the same id.
void CloudSyncTest::forgettingTheConnectionLeavesTheReplica()
{
    QTemporaryDir root;
    QTemporaryDir other;
    SyncDevice device(root.path());
    QVERIFY(device.connect());
    const QUuid deviceID = device.store().syncReplica()->device;
    QVERIFY(!device.sync().canForgetConnection());
    device.sync().pause();
    QVERIFY(device.sync().canForgetConnection());

    device.sync().forgetConnection();
    QVERIFY(!QFileInfo::exists(device.settingsPath()));
    QCOMPARE(device.sync().status(), QStringLiteral("未开启文件夹同步"));
    QVERIFY(!device.sync().lastSync());
    QVERIFY(!device.sync().state());

    device.transport->setRoot(other.path());
    QVERIFY(device.connect());
    QCOMPARE(device.sync().status(), kSynced);
    QCOMPARE(device.store().syncReplica()->device, deviceID);
    QVERIFY(QFileInfo::exists(device.deviceFile()));
}

// A legacy settings file points at an old folder where an older install published a task. The
// first cycle imports that task, records migrated and clears hasLegacySettings, while the legacy
// settings bytes stay as they were.
void CloudSyncTest::migratesTheLegacyFolderUntilACycleCompletes()
{
    QTemporaryDir root;
    QTemporaryDir legacy;
    SyncDevice old(legacy.path());
    // An older installation published into the legacy folder directly.
    old.addTask(QStringLiteral("旧文件夹里的任务"));
    const LocalSyncReplica oldReplica = old.store().ensureSyncReplica();
    SyncFolderFiles::publish(oldReplica, legacy.path(), makeCancelFlag());

    SyncDevice device(root.path());
    // The data member carries the legacy folder path encoded in base64; securityScoped is true
    // here and false in the next test.
    const QByteArray bookmark = QByteArray(R"({"data":")") + legacy.path().toUtf8().toBase64() + R"(","name":"Tamsel","securityScoped":true})";
    device.fixture.writeFile(CloudSync::legacySettingsFileName(), bookmark);
    device.makeController();
    QVERIFY(device.sync().hasLegacySettings());

    QVERIFY(device.connect());
    QCOMPARE(device.sync().status(), kSynced);
    QCOMPARE(titlesOf(device.store()), QStringList { QStringLiteral("旧文件夹里的任务") });
    QVERIFY(!device.sync().hasLegacySettings());
    QVERIFY(CloudSync::Connection::decode(readAll(device.settingsPath())).migrated);
    QCOMPARE(readAll(device.fixture.path(CloudSync::legacySettingsFileName())), bookmark);
}

// A legacy device file that has not finished downloading must hold migration back. Status says so,
// migrated stays false, legacy settings remain, and this device publishes nothing.
void CloudSyncTest::legacyFilesStillDownloadingWaitForThem()
{
    QTemporaryDir root;
    QTemporaryDir legacy;
    // Only the presence and name of this empty file matter to the migration check.
    QFile placeholder(legacy.filePath(QStringLiteral(".velmo-sync-v1-AAAAAAAA-0000-4000-8000-000000000001.json.icloud")));
    QVERIFY(placeholder.open(QIODevice::WriteOnly));
    placeholder.close();

    SyncDevice device(root.path());
    device.fixture.writeFile(CloudSync::legacySettingsFileName(),
                             QByteArray(R"({"data":")") + legacy.path().toUtf8().toBase64() + R"(","name":"Tamsel","securityScoped":false})");
    device.makeController();
    QVERIFY(device.connect());
    QCOMPARE(device.sync().status(), QStringLiteral("正在下载旧版同步数据。下载后会自动继续。"));
    QVERIFY(!CloudSync::Connection::decode(readAll(device.settingsPath())).migrated);
    QVERIFY(device.sync().hasLegacySettings());
    QVERIFY(!QFileInfo::exists(device.deviceFile()));
}

// A copy of a's data directory carries a's device id. After the copy publishes under that id, a's
// next cycle must report the copied-device case and leave the copy's published file as it is.
void CloudSyncTest::copiedDataDirectoryStopsPublishing()
{
    QTemporaryDir root;
    SyncDevice a(root.path());
    a.addTask(QStringLiteral("原来的任务"));
    QVERIFY(a.connect());

    // A second machine starts from a copy of the whole data directory, device id included.
    SyncDevice copy(root.path());
    // Each target is removed first because QFile::copy does not overwrite an existing file.
    for (const QString &name : a.fixture.files()) {
        QFile::remove(copy.fixture.path(name));
        QVERIFY(QFile::copy(a.fixture.path(name), copy.fixture.path(name)));
    }
    // Moves the copy's clock an hour ahead of a's, so the copy's edits and publication carry later
    // times.
    copy.fixture.clock.advance(3600);
    copy.fixture.open();
    copy.makeController();
    QCOMPARE(copy.store().syncReplica()->device, a.store().syncReplica()->device);
    copy.sync().restart();
    QVERIFY(copy.finishCycle());
    copy.addTask(QStringLiteral("副本上的任务"));
    QVERIFY(copy.cycle());
    const QByteArray published = readAll(a.deviceFile());

    QVERIFY(a.cycle());
    QCOMPARE(a.sync().status(), CloudConnectionIssue::messageFor(CloudConnectionIssue::Case::copiedDevice));
    QCOMPARE(readAll(a.deviceFile()), published);
}

// Built without the harness, the controller sleeps on a ContinuousTimer child. syncNow hands the
// old timer to deferred deletion, so the test flushes DeferredDelete events before counting and
// expects one timer.
void CloudSyncTest::sleepsOnTheBootClockByDefault()
{
    QTemporaryDir root;
    StoreFixture fixture;
    fixture.open();
    FolderSyncTransport transport(fixture.path());
    transport.setRoot(root.path());
    CloudSync sync(fixture.store(), transport);
    sync.setActive(true);
    sync.enable();
    // QTRY_VERIFY spins the event loop until the worker's cycle has finished.
    QTRY_VERIFY(!sync.isSyncing());
    QCOMPARE(sync.status(), kSynced);
    const auto timers = sync.findChildren<ContinuousTimer *>();
    QCOMPARE(timers.size(), 1);
    QVERIFY(timers.first()->isActive());

    // A restart ends the sleep at once: its timer goes with the old loop.
    sync.syncNow();
    QTRY_VERIFY(!sync.isSyncing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // After the flush only the new loop's timer remains; without it the old timer would still be
    // counted.
    QCOMPARE(sync.findChildren<ContinuousTimer *>().size(), 1);
}

QTEST_MAIN(CloudSyncTest)
#include "cloudsynctest.moc"
