/*
 * Tests permanent deletion, which takes two steps. First, requestPermanentDeletion builds a
 * TrashDeletionRequest, either for one trashed task with its trashed sub-tasks or for the whole
 * trash, and signals the change. Second, confirmPermanentDeletion removes those of the given ids
 * that are still in the trash. The checks cover the message text, which ids a request names, open
 * sub-tasks outliving a deleted parent, the undo history being cleared, a sync replica holding
 * tombstones, and the file on disk. Write failure, read-only mode and an empty effective set must
 * each leave data, status and file as they were.
 */
#include "builders.h"
#include "data/store/trashdeletionrequest.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {
// Sentence appended to every confirmation message, whatever its form.
const QString kFinal = QStringLiteral("删除后无法从垃圾桶恢复，也不能撤销。");
// Start of the error text after a failed write; a reason is expected to follow it.
const QString kFailedPrefix = QStringLiteral("彻底删除失败，任务已保留：");

// The sample with P in the trash together with S1 and S2 (S3 went earlier), and L trashed alone.
Workspace trashedSample()
{
    Workspace workspace = SampleWorkspace::make();
    // Indexing through taskIndex assumes each of these ids exists in the sample workspace.
    for (const QString &id : { QStringLiteral("P"), QStringLiteral("S2"), QStringLiteral("L") }) {
        workspace.tasks[workspace.taskIndex(id)].deletedAt = SampleWorkspace::earlier().addingSeconds(60);
    }
    return workspace;
}

QSet<QString> idSet(const QStringList &ids)
{
    // The request holds a set, so the expected ids are compared without regard to their order.
    return QSet<QString>(ids.cbegin(), ids.cend());
}
} // namespace

class StorePermanentDeletionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void confirmationMessageCountsSubtasksAndCutsLongTitlesByCharacter_data();
    void confirmationMessageCountsSubtasksAndCutsLongTitlesByCharacter();
    void requestNamesTheTaskWithItsTrashedSubtasksOrTheWholeTrash_data();
    void requestNamesTheTaskWithItsTrashedSubtasksOrTheWholeTrash();
    void emptyTrashClearsEarlierRequest();
    void confirmingDeletesForGoodOrphansOpenSubtasksAndClearsTheUndoHistory();
    void confirmSkipsRestoredTasks();
    void confirmKeepsOtherSelection();
    void writeFailureChangesNothing();
    void refusedWhileReadOnly();
    void nothingLeftToDelete();
};

void StorePermanentDeletionTest::confirmationMessageCountsSubtasksAndCutsLongTitlesByCharacter_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title"); // "-" for none
    QTest::addColumn<QString>("expected");

    // "é" written as e + U+0301 is one user-perceived character of two code units.
    const QString accented = QStringLiteral("e\u0301");
    // A count of one gives the short form, which names only the title.
    QTest::newRow("one task") << 1 << QStringLiteral("买菜") << QStringLiteral("将彻底删除“买菜”。") + kFinal;
    // A count above one adds the number of tasks, sub-tasks included.
    QTest::newRow("with sub-tasks") << 3 << QStringLiteral("项目") << QStringLiteral("将彻底删除“项目”及其在垃圾桶中的子任务（共 3 项）。") + kFinal;
    // 80 such characters are 160 code units, yet they are kept whole, because the limit counts
    // user-perceived characters.
    QTest::newRow("80 characters whole") << 1 << accented.repeated(80)
                                         << QStringLiteral("将彻底删除“") + accented.repeated(80) + QStringLiteral("”。") + kFinal;
    // At 81 characters the first 80 are kept and an ellipsis follows; no accent is left without
    // its letter.
    QTest::newRow("81 characters cut") << 1 << accented.repeated(81) << QStringLiteral("将彻底删除“") + accented.repeated(80) + QStringLiteral("…”。") + kFinal;
    // Without a title the message takes the whole-trash form with the count.
    QTest::newRow("whole trash") << 5 << QStringLiteral("-") << QStringLiteral("将彻底删除垃圾桶中的全部 5 项任务（含子任务）。") + kFinal;
}

void StorePermanentDeletionTest::confirmationMessageCountsSubtasksAndCutsLongTitlesByCharacter()
{
    QFETCH(int, count);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    TrashDeletionRequest request;
    // Only the number of ids matters for the message, so plain numbers serve as ids.
    for (int i = 0; i < count; ++i) {
        request.taskIDs.insert(QString::number(i));
    }
    // With no title set, the request stays in its whole-trash form.
    if (title != QLatin1String("-")) {
        request.taskTitle = title;
    }
    QCOMPARE(request.message(), expected);
}

void StorePermanentDeletionTest::requestNamesTheTaskWithItsTrashedSubtasksOrTheWholeTrash_data()
{
    QTest::addColumn<QString>("id"); // "-" for the whole trash
    QTest::addColumn<QString>("title"); // "-" for none
    QTest::addColumn<QStringList>("ids"); // empty: no request

    // S2 and S3 are trashed sub-tasks of P and join it; S1 is open and stays out.
    QTest::newRow("parent with trashed sub-tasks, not the open one")
        << QStringLiteral("P") << QStringLiteral("项目") << QStringList { QStringLiteral("P"), QStringLiteral("S2"), QStringLiteral("S3") };
    QTest::newRow("sub-task alone") << QStringLiteral("S3") << QStringLiteral("删除的子任务") << QStringList { QStringLiteral("S3") };
    // L's title is cleared in the test body, so the request falls back to a stock title.
    QTest::newRow("empty title") << QStringLiteral("L") << QStringLiteral("无标题任务") << QStringList { QStringLiteral("L") };
    // A task outside the trash yields no request and no signal.
    QTest::newRow("task outside the trash") << QStringLiteral("S1") << QStringLiteral("-") << QStringList();
    QTest::newRow("unknown task") << QStringLiteral("X") << QStringLiteral("-") << QStringList();
    // The whole trash names every trashed task, parents and sub-tasks alike, and no title.
    QTest::newRow("whole trash") << QStringLiteral("-") << QStringLiteral("-")
                                 << QStringList { QStringLiteral("P"), QStringLiteral("S2"), QStringLiteral("S3"), QStringLiteral("L") };
}

void StorePermanentDeletionTest::requestNamesTheTaskWithItsTrashedSubtasksOrTheWholeTrash()
{
    QFETCH(QString, id);
    QFETCH(QString, title);
    QFETCH(QStringList, ids);
    StoreFixture fixture;
    Workspace workspace = trashedSample();
    workspace.tasks[workspace.taskIndex(QStringLiteral("L"))].title.clear();
    Store &store = SampleWorkspace::open(fixture, workspace);
    QSignalSpy spy(&store, &Store::trashDeletionRequestChanged);

    // "-" maps to nullopt, which asks for the whole trash.
    store.requestPermanentDeletion(id == QLatin1String("-") ? std::nullopt : std::optional(id));

    if (ids.isEmpty()) {
        QVERIFY(!store.trashDeletionRequest());
        QCOMPARE(spy.count(), 0);
        return;
    }
    QCOMPARE(spy.count(), 1);
    const TrashDeletionRequest request = *store.trashDeletionRequest();
    QCOMPARE(request.taskIDs, idSet(ids));
    QCOMPARE(request.taskTitle, title == QLatin1String("-") ? std::nullopt : std::optional(title));
    // Each request carries a non-null id, which the second request below must change.
    QVERIFY(!request.id.isNull());

    // Each request is a new dialog.
    store.requestPermanentDeletion(id == QLatin1String("-") ? std::nullopt : std::optional(id));
    // The same target asked for twice gets a fresh id, so a second dialog is told apart from the
    // first.
    QVERIFY(store.trashDeletionRequest()->id != request.id);
}

void StorePermanentDeletionTest::emptyTrashClearsEarlierRequest()
{
    StoreFixture fixture;
    Workspace workspace = SampleWorkspace::make();
    Store &store = SampleWorkspace::open(fixture, workspace);
    store.requestPermanentDeletion(QStringLiteral("S3"));
    QVERIFY(store.trashDeletionRequest());
    // Restoring S3 leaves the sample trash with nothing in it.
    store.restoreFromTrash(QStringLiteral("S3"));

    // A whole-trash request over an empty trash must clear the earlier request rather than keep
    // it.
    store.requestPermanentDeletion(std::nullopt);

    QVERIFY(!store.trashDeletionRequest());
}

void StorePermanentDeletionTest::confirmingDeletesForGoodOrphansOpenSubtasksAndClearsTheUndoHistory()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, trashedSample());
    // S2 is among the tasks to be deleted, so the selection must be cleared afterwards.
    store.setSelection(QStringLiteral("S2"));
    // An undoable edit gives the history something to clear.
    store.updateTask(true, QStringLiteral("N"), [](TaskItem &task) { task.priority = 2; });
    QVERIFY(store.canUndo());
    QVERIFY(!store.isSyncActive());
    // Moving the clock on gives the orphan an updatedAt distinct from any earlier timestamp.
    fixture.clock.advance(30);
    const Instant now = fixture.clock.now();
    // The spy starts after the edit, so the one emission counted later comes from the deletion.
    QSignalSpy undoSpy(&store, &Store::canUndoChanged);

    store.confirmPermanentDeletion({ QStringLiteral("P"), QStringLiteral("S2"), QStringLiteral("S3") });

    // The status counts the three tasks removed.
    QCOMPARE(store.status(), QStringLiteral("已彻底删除 3 项任务"));
    QCOMPARE(store.error(), QString());
    QStringList ids;
    for (const TaskItem &task : store.data().tasks) {
        ids.append(task.id);
    }
    // The survivors keep their stored order.
    QCOMPARE(ids, (QStringList { QStringLiteral("S1"), QStringLiteral("L"), QStringLiteral("N") }));
    // The open sub-task outlives its parent as a top-level task.
    const TaskItem &orphan = *store.data().task(QStringLiteral("S1"));
    // The open sub-task loses its parent because its parent is gone.
    QVERIFY(!orphan.parentID);
    QCOMPARE(orphan.updatedAt, now);
    // L is not touched by the deletion, so it keeps the sample's creation time.
    QCOMPARE(store.data().task(QStringLiteral("L"))->updatedAt, SampleWorkspace::created());
    QCOMPARE(store.selection(), QString());
    QVERIFY(!store.canUndo());
    QCOMPARE(undoSpy.count(), 1);

    // A replica was made so the deletion reaches other devices as tombstones.
    QVERIFY(store.isSyncActive());
    const SyncSnapshot &snapshot = store.syncReplica()->snapshot;
    for (const QString &id : { QStringLiteral("P"), QStringLiteral("S2"), QStringLiteral("S3") }) {
        // Each deleted id must still be present in the snapshot, as a tombstone.
        QVERIFY(snapshot.tasks.find(id));
        QVERIFY(snapshot.tasks.find(id)->isTombstone());
    }
    // The orphan stays a live entry in the snapshot.
    QVERIFY(!snapshot.tasks.find(QStringLiteral("S1"))->isTombstone());

    // The file holds the result and the replica.
    const QJsonObject file = QJsonDocument::fromJson(fixture.readFile(QStringLiteral("workspace.json"))).object();
    // The sync key in the raw JSON shows that the replica was written along with the data.
    QVERIFY(file.contains(QStringLiteral("_velmoSync")));
    const Workspace kept = store.data();
    const QUuid device = store.syncReplica()->device;
    // Reopening must yield the same data and the same device id, so the replica is read back from
    // the file.
    Store &reopened = fixture.open();
    QVERIFY(reopened.data() == kept);
    QCOMPARE(reopened.syncReplica()->device, device);
}

void StorePermanentDeletionTest::confirmSkipsRestoredTasks()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, trashedSample());
    store.requestPermanentDeletion(std::nullopt);
    // The ids captured here are P, S2, S3 and L.
    const QSet<QString> ids = store.trashDeletionRequest()->taskIDs;
    store.restoreFromTrash(QStringLiteral("L"));

    // The stale set still names L, which has been restored; it survives, and the status counts
    // only the three tasks deleted.
    store.confirmPermanentDeletion(ids);

    QVERIFY(store.data().task(QStringLiteral("L")));
    QCOMPARE(store.status(), QStringLiteral("已彻底删除 3 项任务"));
    // The dialog dismisses the request, not the store.
    QVERIFY(store.trashDeletionRequest());
}

void StorePermanentDeletionTest::confirmKeepsOtherSelection()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, trashedSample());
    // N is not deleted, so the selection must survive.
    store.setSelection(QStringLiteral("N"));

    store.confirmPermanentDeletion({ QStringLiteral("L") });

    QCOMPARE(store.selection(), QStringLiteral("N"));
    QVERIFY(!store.data().task(QStringLiteral("L")));
}

void StorePermanentDeletionTest::writeFailureChangesNothing()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture, trashedSample());
    // One edit leaves a single history entry, which a failed deletion must not clear.
    store.updateTask(true, QStringLiteral("N"), [](TaskItem &task) { task.priority = 2; });
    // L is both selected and the target, so a failure must keep the selection.
    store.setSelection(QStringLiteral("L"));
    const Workspace before = store.data();
    const QString statusBefore = store.status();
    // Tests run as root: a directory in the file's place makes the write fail.
    QVERIFY(QFile::remove(fixture.path(QStringLiteral("workspace.json"))));
    QVERIFY(QDir(fixture.path()).mkdir(QStringLiteral("workspace.json")));

    store.confirmPermanentDeletion({ QStringLiteral("L") });

    QVERIFY(store.error().startsWith(kFailedPrefix));
    QVERIFY(store.error().size() > kFailedPrefix.size());
    // After the failure the data, sync state, history, selection and status all equal their state
    // before the attempt.
    QVERIFY(store.data() == before);
    QVERIFY(!store.isSyncActive());
    QCOMPARE(store.history().size(), 1);
    QCOMPARE(store.selection(), QStringLiteral("L"));
    QCOMPARE(store.status(), statusBefore);
}

void StorePermanentDeletionTest::refusedWhileReadOnly()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::openReadOnly(fixture);
    const QByteArray file = fixture.readFile(QStringLiteral("workspace.json"));

    store.confirmPermanentDeletion({ QStringLiteral("L") });

    // Read-only mode refuses with its own error, before any write.
    QCOMPARE(store.error(), QStringLiteral("数据读取失败时不能删除。请先在设置中恢复有效备份。"));
    // The file's bytes are compared, so not even a rewrite of the same content is allowed.
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), file);
}

void StorePermanentDeletionTest::nothingLeftToDelete()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const QByteArray file = fixture.readFile(QStringLiteral("workspace.json"));
    const QString status = store.status();

    // S1 is not in the trash and X is unknown, so nothing qualifies for deletion.
    store.confirmPermanentDeletion({ QStringLiteral("S1"), QStringLiteral("X") });

    // Nothing to delete raises no error, sets no status, writes nothing and starts no sync.
    QCOMPARE(store.error(), QString());
    QCOMPARE(store.status(), status);
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), file);
    QVERIFY(!store.isSyncActive());
}

QTEST_GUILESS_MAIN(StorePermanentDeletionTest)
#include "storepermanentdeletiontest.moc"
