#include "data/store/remotemerge.h"

#include "builders.h"
#include "fulldisk.h"
#include "heldwrite.h"
#include "storefixture.h"
#include "syncbuilders.h"
#include "taskbuilder.h"
#include "workerwrites.h"

#include "data/core/systemtext.h"
#include "data/store/filestore.h"
#include "data/store/store.h"

#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <functional>
#include <thread>

using namespace Builders;

namespace {

using Edit = std::function<void(Workspace &)>;
using Prepare = std::function<void(StoreFixture &)>;

const QString kWorkspaceFile = QStringLiteral("workspace.json");

Workspace sample()
{
    return makeWorkspace({ makeFolder(QStringLiteral("F"), QStringLiteral("工作")), makeFolder(QStringLiteral("G"), QStringLiteral("家里")) },
                         { TaskBuilder(QStringLiteral("A")).titled(QStringLiteral("甲")).inFolder(QStringLiteral("F")),
                           TaskBuilder(QStringLiteral("B")).titled(QStringLiteral("乙")),
                           TaskBuilder(QStringLiteral("C")).titled(QStringLiteral("丙")).subtaskOf(QStringLiteral("A")).inFolder(QStringLiteral("F")) });
}

void rename(StoreFixture &fixture, const QString &id, const QString &title)
{
    fixture.clock.advance(1);
    fixture.store().updateTask(true, id, [title](TaskItem &task) { task.title = title; });
}

// Another device's snapshot: `base` with `edit` made there at `when`.
SyncSnapshot remoteSnapshot(const SyncSnapshot &base, const Edit &edit, Instant when)
{
    SyncSnapshot snapshot = base;
    if (edit) {
        const Workspace before = base.materialize(Workspace());
        Workspace after = before;
        edit(after);
        snapshot.recordLocalEdits(before, after, SyncBuilders::deviceY(), when);
    }
    return snapshot;
}

// One data directory twice over: the second starts from a byte copy of the first's file, replica
// and device included, and each then gets the same local edits.
struct Twins
{
    StoreFixture reference;
    StoreFixture worker;
    // The replica's snapshot before the local edits: what the other device started from.
    SyncSnapshot common;

    explicit Twins(const Prepare &prepare)
    {
        reference.writeFile(kWorkspaceFile, sample().toJson(JsonWriter::Format::Indented));
        common = reference.open().ensureSyncReplica().snapshot;
        worker.writeFile(kWorkspaceFile, reference.readFile(kWorkspaceFile));
        worker.open();
        for (StoreFixture *fixture : { &reference, &worker }) {
            if (prepare) {
                prepare(*fixture);
            }
        }
    }
};

// The merge on a thread of its own, as the sync cycle's worker runs it.
void computeOnAnotherThread(RemoteMerge &merge, const SyncSnapshot &snapshot)
{
    std::exception_ptr failure;
    std::thread([&merge, &snapshot, &failure] {
        try {
            Store::computeRemoteMerge(merge, snapshot);
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

class RemoteMergeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mergeOnAnotherThreadWritesWhatTheMergeInPlaceWrote_data();
    void mergeOnAnotherThreadWritesWhatTheMergeInPlaceWrote();
    void editWhileTheMergeRunsIsKeptAndTheMergeIsMadeAgain();
    void failedWriteOfTheMergedFileChangesNothing();
};

void RemoteMergeTest::mergeOnAnotherThreadWritesWhatTheMergeInPlaceWrote_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<Edit>("remote");
    // Seconds after the store's start at which the other device made its edit.
    QTest::addColumn<int>("remoteAt");
    QTest::addColumn<bool>("keepsUndo");

    const Prepare renameA = [](StoreFixture &fixture) { rename(fixture, QStringLiteral("A"), QStringLiteral("本机")); };
    const Edit remoteRenameA = [](Workspace &w) { w.tasks[0].title = QStringLiteral("远端"); };

    QTest::newRow("remote adds a task") << Prepare() << Edit([](Workspace &w) {
        w.tasks.append(TaskBuilder(QStringLiteral("D")).titled(QStringLiteral("远端新任务")).createdAt(Instant::fromSecondsSinceReference(5)));
    }) << 60 << false;
    QTest::newRow("remote edit later than ours") << renameA << remoteRenameA << 60 << false;
    // Ours wins: the workspace stays, the replica learns the other device's revision.
    QTest::newRow("remote edit earlier than ours") << Prepare([](StoreFixture &fixture) {
        fixture.clock.advance(30);
        rename(fixture, QStringLiteral("A"), QStringLiteral("本机"));
    }) << remoteRenameA << 10 << true;
    QTest::newRow("remote deletes the selected task and the shown folder") << Prepare([](StoreFixture &fixture) {
        fixture.store().setSelection(QStringLiteral("B"));
        fixture.store().setView(QStringLiteral("folder:G"));
    }) << Edit([](Workspace &w) {
        w.tasks.removeAt(1);
        w.folders.removeAt(1);
    }) << 60 << false;
    QTest::newRow("local edit only") << renameA << Edit() << 60 << true;
    QTest::newRow("both edit one task, other fields") << Prepare([](StoreFixture &fixture) {
        fixture.clock.advance(1);
        fixture.store().updateTask(true, QStringLiteral("A"), [](TaskItem &task) { task.priority = 3; });
    }) << remoteRenameA << 60 << false;
    QTest::newRow("remote moves a task with its sub-task to another folder") << Prepare() << Edit([](Workspace &w) {
        w.tasks[0].folderID = QStringLiteral("G");
        w.tasks[2].folderID = QStringLiteral("G");
    }) << 60 << false;
    QTest::newRow("our own undo coming back") << Prepare([](StoreFixture &fixture) {
        rename(fixture, QStringLiteral("A"), QStringLiteral("一"));
        rename(fixture, QStringLiteral("A"), QStringLiteral("二"));
        fixture.clock.advance(1);
        fixture.store().undo();
    }) << Edit() << 60 << true;
}

void RemoteMergeTest::mergeOnAnotherThreadWritesWhatTheMergeInPlaceWrote()
{
    QFETCH(Prepare, prepare);
    QFETCH(Edit, remote);
    QFETCH(int, remoteAt);
    QFETCH(bool, keepsUndo);
    Twins twins(prepare);
    const SyncSnapshot snapshot = remoteSnapshot(twins.common, remote, StoreFixture::defaultNow().addingSeconds(remoteAt));
    Store &reference = twins.reference.store();
    Store &store = twins.worker.store();
    const Workspace before = store.data();
    const bool couldUndo = store.canUndo();

    // GIVEN the merge in place: merged, materialised against the data, written with the
    // store's own encodings
    LocalSyncReplica expected = *reference.syncReplica();
    expected.snapshot = expected.snapshot.merging(snapshot);
    const Workspace next = expected.snapshot.materialize(reference.data());
    if (!(next == reference.data()) || !(expected == *reference.syncReplica())) {
        reference.writeWorkspace(next, expected);
    }

    // WHEN the twin merges on another thread and swaps the result in
    QSignalSpy dataSpy(&store, &Store::dataChanged);
    RemoteMerge merge = store.beginRemoteMerge();
    computeOnAnotherThread(merge, snapshot);
    const QByteArray published = merge.replica.snapshot.toJson();
    QVERIFY(store.finishRemoteMerge(merge));

    // THEN file, memory and the snapshot to publish are the same
    QCOMPARE(twins.worker.readFile(kWorkspaceFile), twins.reference.readFile(kWorkspaceFile));
    QVERIFY(store.data() == next);
    QVERIFY(*store.syncReplica() == expected);
    QCOMPARE(published, expected.snapshot.toJson());
    QCOMPARE(dataSpy.count(), next == before ? 0 : 1);
    QCOMPARE(store.canUndo(), keepsUndo && couldUndo);
    if (store.data().taskIndex(QStringLiteral("B")) < 0) {
        QVERIFY(store.selection().isEmpty());
        QCOMPARE(store.view(), QStringLiteral("all"));
    }

    // WHEN the user edits after the swap, with the encodings the merge left
    rename(twins.worker, QStringLiteral("C"), QStringLiteral("合并后改的"));
    // THEN the save writes what a save of the same state writes
    reference.writeWorkspace(store.data(), store.syncReplica());
    QCOMPARE(twins.worker.readFile(kWorkspaceFile), twins.reference.readFile(kWorkspaceFile));
}

void RemoteMergeTest::editWhileTheMergeRunsIsKeptAndTheMergeIsMadeAgain()
{
    StoreFixture fixture;
    fixture.writeFile(kWorkspaceFile, sample().toJson(JsonWriter::Format::Indented));
    Store &store = fixture.open();
    const SyncSnapshot snapshot = remoteSnapshot(
        store.ensureSyncReplica().snapshot, [](Workspace &w) { w.tasks[0].title = QStringLiteral("远端"); }, fixture.clock.now().addingSeconds(60));
    HeldWrite held;
    WorkerWrites writes(kWorkspaceFile, [&held](int count) {
        if (count == 1) {
            held.hold();
        }
    });

    RemoteMerge stale = store.beginRemoteMerge();
    std::thread merging([&stale, &snapshot] { Store::computeRemoteMerge(stale, snapshot); });
    QTRY_COMPARE(writes.count(), 1);
    // WHEN the user edits while the merge writes its file
    rename(fixture, QStringLiteral("B"), QStringLiteral("合并时改的"));
    // THEN the edit is saved at once, without waiting for the merge
    const QByteArray edited = fixture.readFile(kWorkspaceFile);
    QVERIFY(edited.contains(QStringLiteral("合并时改的").toUtf8()));
    held.release();
    merging.join();

    // THEN the finished merge is not swapped in over the edit
    QSignalSpy dataSpy(&store, &Store::dataChanged);
    QVERIFY(!store.finishRemoteMerge(stale));
    QCOMPARE(dataSpy.count(), 0);
    QCOMPARE(store.data().task(QStringLiteral("A"))->title, QStringLiteral("甲"));
    QCOMPARE(store.data().task(QStringLiteral("B"))->title, QStringLiteral("合并时改的"));
    QCOMPARE(fixture.readFile(kWorkspaceFile), edited);

    // WHEN the merge is made again against the store as it is now
    RemoteMerge again = store.beginRemoteMerge();
    computeOnAnotherThread(again, snapshot);
    QVERIFY(store.finishRemoteMerge(again));
    // THEN both the remote change and the edit are kept, the edit stamped as ours
    QCOMPARE(store.data().task(QStringLiteral("A"))->title, QStringLiteral("远端"));
    QCOMPARE(store.data().task(QStringLiteral("B"))->title, QStringLiteral("合并时改的"));
    const SyncTaskRecord *record = store.syncReplica()->snapshot.tasks.find(QStringLiteral("B"));
    QVERIFY(record && record->edits.contains(QStringLiteral("title")));
    QCOMPARE(record->edits.value(QStringLiteral("title")).device, store.syncReplica()->device);
    const QByteArray merged = fixture.readFile(kWorkspaceFile);
    QVERIFY(merged.contains(QStringLiteral("远端").toUtf8()) && merged.contains(QStringLiteral("合并时改的").toUtf8()));
}

void RemoteMergeTest::failedWriteOfTheMergedFileChangesNothing()
{
    StoreFixture fixture;
    fixture.writeFile(kWorkspaceFile, sample().toJson(JsonWriter::Format::Indented));
    Store &store = fixture.open();
    const SyncSnapshot snapshot = remoteSnapshot(
        store.ensureSyncReplica().snapshot, [](Workspace &w) { w.tasks[0].title = QStringLiteral("远端"); }, fixture.clock.now().addingSeconds(60));
    const Workspace data = store.data();
    const LocalSyncReplica replica = *store.syncReplica();
    const QByteArray file = fixture.readFile(kWorkspaceFile);
    const QStringList files = fixture.files();
    QSignalSpy dataSpy(&store, &Store::dataChanged);

    RemoteMerge merge = store.beginRemoteMerge();
    {
        const FullDisk full(kWorkspaceFile);
        computeOnAnotherThread(merge, snapshot);
    }
    try {
        store.finishRemoteMerge(merge);
        QFAIL("the write must fail");
    } catch (const FileError &error) {
        QCOMPARE(error.message(), SystemText::fromErrno(ENOSPC));
    }
    merge = RemoteMerge();

    QVERIFY(store.data() == data);
    QVERIFY(*store.syncReplica() == replica);
    QCOMPARE(dataSpy.count(), 0);
    QCOMPARE(fixture.readFile(kWorkspaceFile), file);
    QCOMPARE(fixture.files(), files);
}

QTEST_GUILESS_MAIN(RemoteMergeTest)
#include "remotemergetest.moc"
