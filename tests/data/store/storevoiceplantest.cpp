/*
 * Checks Store::applyVoicePlan, which takes a target workspace, the workspace the plan was built
 * from, and a flag. With true it applies the plan as one undo step. With false and the two
 * workspaces swapped, it takes the plan back and removes that step. Each test opens the sample
 * through StoreFixture, whose clock supplies timestamps and whose directory holds workspace.json,
 * then compares the data, history, status, selection and file. planAfter builds the usual target,
 * and thrownBy turns a DataIssue into its message so refusals compare as plain strings.
 */
#include "builders.h"
#include "data/model/dataissue.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace {
// The exact messages for a read-only store, a stale plan and a plan that touches folders; tests
// compare them word for word.
const QString kReadOnly = QStringLiteral("本地数据读取失败，请先恢复有效备份。");
const QString kChanged = QStringLiteral("任务列表已变化，未执行操作，请重新录入。");
const QString kFolders = QStringLiteral("语音不能修改文件夹配置。");

// Returns a mutable reference so callers edit the task in place. It is only called with ids that
// exist in the sample or in planAfter's result.
TaskItem &taskIn(Workspace &workspace, const QString &id)
{
    return workspace.tasks[workspace.taskIndex(id)];
}

// The sample with L renamed and a task added, as the voice rules would compute it.
Workspace planAfter(const Workspace &before, Instant stamp)
{
    Workspace after = before;
    taskIn(after, QStringLiteral("L")).title = QStringLiteral("买水果");
    taskIn(after, QStringLiteral("L")).updatedAt = stamp;
    // V is appended last, with createdAt and updatedAt both set to the plan's stamp.
    TaskItem added = Builders::makeTask(QStringLiteral("V"), QStringLiteral("打电话"));
    added.createdAt = stamp;
    added.updatedAt = stamp;
    after.tasks.append(added);
    return after;
}

// Returns an empty string when the call does not throw, so a plan that is wrongly accepted fails
// the message comparison. Exceptions other than DataIssue propagate to QTest.
QString thrownBy(const std::function<void()> &call)
{
    try {
        call();
    } catch (const DataIssue &issue) {
        return issue.message();
    }
    return QString();
}
} // namespace

class StoreVoicePlanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void planRefusedWhenTheWorkspaceOrFoldersChangedOrTheTargetIsInvalid_data();
    void planRefusedWhenTheWorkspaceOrFoldersChangedOrTheTargetIsInvalid();
    void readOnlyComesFirst();
    void applyingAPlanAddsOneUndoStepAndTakingItBackRestoresTheHistory();
    void updatedAtNeverGoesBack();
    void unchangedTargetDoesNothing();
    void historyKeepsForty();
    void takeBackAfterEditAndUndo();
    void writeFailureChangesNothing();
};

// The refusal code chooses how the test distorts things: 0 edits the store after the plan was
// built, 1 and 2 alter the target's folders, and 3 points V at folder id X.
void StoreVoicePlanTest::planRefusedWhenTheWorkspaceOrFoldersChangedOrTheTargetIsInvalid_data()
{
    QTest::addColumn<int>("refusal");
    QTest::addColumn<QString>("message");

    QTest::newRow("workspace changed since the plan") << 0 << kChanged;
    QTest::newRow("folder renamed") << 1 << kFolders;
    QTest::newRow("folder added") << 2 << kFolders;
    QTest::newRow("invalid target") << 3 << QStringLiteral("任务字段或文件夹关联无效");
}

void StoreVoicePlanTest::planRefusedWhenTheWorkspaceOrFoldersChangedOrTheTargetIsInvalid()
{
    QFETCH(int, refusal);
    QFETCH(QString, message);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // Applying a plan clears the selection, so a selection that survives proves the refusal
    // changed nothing.
    store.setSelection(QStringLiteral("P"));
    Workspace before = store.data();
    Workspace after = planAfter(before, fixture.clock.now());
    // Case 0 changes the store itself; the other cases change only the target.
    switch (refusal) {
    case 0:
        // Even a change of notes alone makes the plan stale.
        store.updateTask(false, QStringLiteral("N"), [](TaskItem &task) { task.notes = QStringLiteral("新备注"); });
        break;
    case 1:
        after.folders[0].name = QStringLiteral("学习");
        break;
    case 2:
        after.folders.append(Builders::makeFolder(QStringLiteral("F3")));
        break;
    case 3:
        taskIn(after, QStringLiteral("V")).folderID = QStringLiteral("X");
        break;
    }
    // Snapshotted after the switch because case 0 edits the store on purpose; the refusal must
    // leave exactly this state.
    const Workspace current = store.data();
    const QByteArray file = fixture.readFile(QStringLiteral("workspace.json"));
    const QString status = store.status();
    const qsizetype history = store.history().size();

    QCOMPARE(thrownBy([&] { store.applyVoicePlan(after, before, true); }), message);

    QVERIFY(store.data() == current);
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), file);
    QCOMPARE(store.status(), status);
    QCOMPARE(store.history().size(), history);
    QCOMPARE(store.selection(), QStringLiteral("P"));
    // The refusal is reported only through the exception, not through error().
    QCOMPARE(store.error(), QString());
}

// before comes from SampleWorkspace::make rather than the store's data. The read-only message
// still wins over a stale-plan message, so the read-only check comes first.
void StoreVoicePlanTest::readOnlyComesFirst()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::openReadOnly(fixture);
    const Workspace before = SampleWorkspace::make();
    QCOMPARE(thrownBy([&] { store.applyVoicePlan(planAfter(before, fixture.clock.now()), before, true); }), kReadOnly);
    QCOMPARE(store.error().isEmpty(), false); // the load failure's own message, untouched
}

void StoreVoicePlanTest::applyingAPlanAddsOneUndoStepAndTakingItBackRestoresTheHistory()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // A recorded edit first, so the take-back must restore a history of exactly one step.
    store.updateTask(true, QStringLiteral("N"), [](TaskItem &task) { task.priority = 1; });
    const QList<Workspace> historyBefore = store.history();
    store.setSelection(QStringLiteral("P"));
    const Workspace before = store.data();
    const Workspace after = planAfter(before, fixture.clock.now());
    QSignalSpy statusSpy(&store, &Store::statusChanged);

    store.applyVoicePlan(after, before, true);

    QVERIFY(store.data() == after);
    // Two steps: the priority edit and the plan.
    QCOMPARE(store.history().size(), 2);
    QVERIFY(store.history().last() == before);
    QCOMPARE(store.status(), QStringLiteral("语音操作已保存"));
    QCOMPARE(statusSpy.count(), 1);
    // Every change of the workspace clears the selection, touched task or not.
    QCOMPARE(store.selection(), QString());

    // 120 seconds puts the take-back at a time different from the plan's stamp, so the check on
    // L's updatedAt proves the take-back stamped it.
    fixture.clock.advance(120);
    store.applyVoicePlan(before, after, false);

    QCOMPARE(store.history().size(), historyBefore.size());
    QVERIFY(store.history() == historyBefore);
    // The priority edit's step remains after the take-back.
    QVERIFY(store.canUndo());
    // The taken-back task carries the time of the take-back; the rest equals the plan's before.
    Workspace expected = before;
    taskIn(expected, QStringLiteral("L")).updatedAt = fixture.clock.now();
    QVERIFY(store.data() == expected);
    // Reopening from disk proves the take-back was saved, not only held in memory.
    Store &reopened = fixture.open();
    QVERIFY(reopened.data() == expected);
}

void StoreVoicePlanTest::updatedAtNeverGoesBack()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();
    // The plan stamps L earlier than its current updatedAt and leaves N's stamp as it was.
    Workspace after = planAfter(before, SampleWorkspace::created().addingSeconds(-10));
    taskIn(after, QStringLiteral("N")).notes = QStringLiteral("补充");
    // P changes only its stamp, and to a later time, which the store accepts.
    taskIn(after, QStringLiteral("P")).updatedAt = fixture.clock.now();

    store.applyVoicePlan(after, before, true);

    // L keeps its created stamp rather than the earlier one, and N's notes change does not restamp
    // it, so the store takes a plan's stamp only when it is not earlier.
    QCOMPARE(store.data().task(QStringLiteral("L"))->updatedAt, SampleWorkspace::created());
    QCOMPARE(store.data().task(QStringLiteral("N"))->updatedAt, SampleWorkspace::created());
    QCOMPARE(store.data().task(QStringLiteral("P"))->updatedAt, fixture.clock.now());
    // A task only in the target keeps its own stamp, even an old one.
    QCOMPARE(store.data().task(QStringLiteral("V"))->updatedAt, SampleWorkspace::created().addingSeconds(-10));
}

void StoreVoicePlanTest::unchangedTargetDoesNothing()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    store.setSelection(QStringLiteral("P"));
    // With the file removed, any write would recreate it, so its absence afterwards proves that a
    // plan with no changes writes nothing.
    QVERIFY(QFile::remove(fixture.path(QStringLiteral("workspace.json"))));

    store.applyVoicePlan(store.data(), store.data(), true);

    QVERIFY(!fixture.exists(QStringLiteral("workspace.json")));
    QVERIFY(!store.canUndo());
    QCOMPARE(store.status(), QStringLiteral("所有更改已保存"));
    QCOMPARE(store.selection(), QStringLiteral("P"));
}

void StoreVoicePlanTest::historyKeepsForty()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // Forty recorded edits fill the history, which the test name puts at forty entries.
    for (int i = 0; i < 40; ++i) {
        store.updateTask(true, QStringLiteral("N"), [i](TaskItem &task) { task.notes = QString::number(i); });
    }
    QCOMPARE(store.history().size(), 40);
    const Workspace second = store.history().at(1);
    const Workspace before = store.data();

    store.applyVoicePlan(planAfter(before, fixture.clock.now()), before, true);

    // The size stays at forty: the oldest step is dropped, the former second step becomes first,
    // and the plan's step is last.
    QCOMPARE(store.history().size(), 40);
    QVERIFY(store.history().first() == second);
    QVERIFY(store.history().last() == before);
}

void StoreVoicePlanTest::takeBackAfterEditAndUndo()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();
    const Workspace after = planAfter(before, fixture.clock.now());
    store.applyVoicePlan(after, before, true);
    store.updateTask(true, QStringLiteral("N"), [](TaskItem &task) { task.priority = 3; });
    store.undo();
    QVERIFY(store.data() == after);
    QCOMPARE(store.history().size(), 1);

    // The undone edit left only the plan's step, and the take-back still finds and removes it.
    store.applyVoicePlan(before, after, false);

    QVERIFY(!store.canUndo());
}

void StoreVoicePlanTest::writeFailureChangesNothing()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    store.ensureSyncReplica();
    store.updateTask(true, QStringLiteral("N"), [](TaskItem &task) { task.priority = 1; });
    const Workspace before = store.data();
    const LocalSyncReplica replica = *store.syncReplica();
    const QString status = store.status();
    QVERIFY(QFile::remove(fixture.path(QStringLiteral("workspace.json"))));
    // A directory at workspace.json's path makes the save fail.
    QVERIFY(QDir(fixture.path()).mkdir(QStringLiteral("workspace.json")));

    bool threw = false;
    try {
        store.applyVoicePlan(planAfter(before, fixture.clock.now()), before, true);
    } catch (const std::exception &) {
        threw = true;
    }

    QVERIFY(threw);
    QVERIFY(store.data() == before);
    QVERIFY(*store.syncReplica() == replica);
    // Only the priority edit's step remains; the failed apply added none.
    QCOMPARE(store.history().size(), 1);
    QCOMPARE(store.status(), status);
    QCOMPARE(store.error(), QString());
}

QTEST_GUILESS_MAIN(StoreVoicePlanTest)
#include "storevoiceplantest.moc"
