// Undo steps keep only what each edit changed: they must still give back, exactly, the
// workspace each step started from, through edits without undo steps in between.
#include "data/model/tasktiming.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include <QTest>

#include <functional>

namespace {
using Operation = std::function<void(Store &)>;
using Change = std::function<void(TaskItem &)>;

// Goes through updateTask, so recordUndo alone decides whether the rename adds an undo step; the
// title is captured by value because the change runs after this call's arguments are gone.
void rename(Store &store, const QString &id, const QString &title, bool recordUndo)
{
    store.updateTask(recordUndo, id, [title](TaskItem &task) { task.title = title; });
}

// Comparing compact JSON bytes checks the workspace as it would be written, and a failing QCOMPARE
// prints both byte arrays.
QByteArray exact(const Workspace &workspace)
{
    return workspace.toJson(JsonWriter::Format::Compact);
}

// Converts a whole history in order, so one QCOMPARE checks both the number of undo steps and each
// step's exact content.
QList<QByteArray> exact(const QList<Workspace> &workspaces)
{
    QList<QByteArray> result;
    for (const Workspace &workspace : workspaces) {
        result.append(exact(workspace));
    }
    return result;
}
} // namespace

// QTest data columns and QFETCH need these std::function aliases registered as metatypes.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Change)

class StoreUndoStepsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepsGiveBackEachEarlierWorkspace();
    void oneTaskEditBreakingARuleIsRefused_data();
    void oneTaskEditBreakingARuleIsRefused();
};

// Mixes recorded and unrecorded edits, checks the history against the snapshots taken before each
// recorded edit, then undoes everything.
void StoreUndoStepsTest::stepsGiveBackEachEarlierWorkspace()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // Each operation with whether it records an undo step.
    const QList<std::pair<bool, Operation>> operations = {
        { true, [](Store &s) { rename(s, QStringLiteral("S1"), QStringLiteral("第一次"), true); } },
        { false, [](Store &s) { rename(s, QStringLiteral("N"), QStringLiteral("面板改的"), false); } },
        { true, [](Store &s) { s.moveTaskToFolder(QStringLiteral("P"), QStringLiteral("F2")); } },
        { true, [](Store &s) { s.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled()); } },
        // The new task edited without a step: undoing its addition removes it all the same.
        { false, [](Store &s) { rename(s, s.data().tasks.constLast().id, QStringLiteral("面板改新任务"), false); } },
        { false, [](Store &s) { rename(s, QStringLiteral("L"), QStringLiteral("面板又改"), false); } },
        { true, [](Store &s) { s.addTask(QStringLiteral("又一个新任务"), TaskTiming::unscheduled()); } },
        { true, [](Store &s) { rename(s, s.data().tasks.constLast().id, QStringLiteral("改名的新任务"), true); } },
        { true, [](Store &s) { s.toggleCompletion(QStringLiteral("L")); } },
        { false, [](Store &s) { rename(s, QStringLiteral("S1"), QStringLiteral("面板改子任务"), false); } },
        { true, [](Store &s) { rename(s, QStringLiteral("S1"), QStringLiteral("第二次"), true); } },
        { true, [](Store &s) { s.moveToTrash(QStringLiteral("N")); } },
    };
    QList<Workspace> expected;
    for (const auto &[records, operation] : operations) {
        // The snapshot is taken before the clock moves and before the operation runs, so it is the
        // state that operation's undo step must restore.
        const Workspace before = store.data();
        // One second per operation gives edits made in different steps different times, so a step
        // restored with the wrong stamp fails the byte comparison.
        fixture.clock.advance(1);
        operation(store);
        // An operation that changed nothing would make the history checks after it prove nothing.
        QVERIFY2(!(store.data() == before), "every operation changes the workspace");
        if (records) {
            expected.append(before);
        }
        // Checked after every operation, so an unrecorded edit must neither add a step nor alter
        // the workspaces that earlier steps give back.
        QCOMPARE(exact(store.history()), exact(expected));
    }
    // Undo without unrecorded edits after the step gives that step's workspace back.
    store.undo();
    // No unrecorded edit followed the last step (moving N to the trash), so undoing it must give
    // back the live workspace exactly as it stood before that step.
    QCOMPARE(exact(store.data()), exact(expected.takeLast()));
    QCOMPARE(exact(store.history()), exact(expected));
    store.undo();
    // The last unrecorded rename of S1 came before the second-time rename step, so this undo must
    // also match its snapshot exactly.
    QCOMPARE(exact(store.data()), exact(expected.takeLast()));
    QCOMPARE(exact(store.history()), exact(expected));
    // Earlier steps were followed by unrecorded edits, so only the remaining history is compared
    // here, not the live data.
    while (store.canUndo()) {
        store.undo();
        expected.removeLast();
        QCOMPARE(exact(store.history()), exact(expected));
    }
    // Eight operations record steps, so exactly eight undos must empty the snapshot list.
    QVERIFY(expected.isEmpty());
}

// Each row gives a task id, a change to apply to that task, and the exact error message the store
// must report.
void StoreUndoStepsTest::oneTaskEditBreakingARuleIsRefused_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("error");
    const QString subtaskBroken = QStringLiteral("子任务关联无效");
    QTest::newRow("priority out of range") << QStringLiteral("N") << Change([](TaskItem &t) { t.priority = 4; }) << QStringLiteral("任务字段或文件夹关联无效");
    QTest::newRow("sub-task of itself") << QStringLiteral("N") << Change([](TaskItem &t) { t.parentID = t.id; }) << subtaskBroken;
    // S2 is placed under S1, which is itself a sub-task, as the row name states.
    QTest::newRow("sub-task of a sub-task") << QStringLiteral("S2") << Change([](TaskItem &t) { t.parentID = QStringLiteral("S1"); }) << subtaskBroken;
    QTest::newRow("parent with sub-tasks under another task")
        << QStringLiteral("P") << Change([](TaskItem &t) { t.parentID = QStringLiteral("N"); }) << subtaskBroken;
}

// A refused edit must set the error and leave the data, the undo history and the saved file
// untouched.
void StoreUndoStepsTest::oneTaskEditBreakingARuleIsRefused()
{
    QFETCH(QString, id);
    QFETCH(Change, change);
    QFETCH(QString, error);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();
    // The file bytes are read before the edit so the test can prove that nothing was written.
    const QByteArray file = fixture.readFile(QStringLiteral("workspace.json"));
    store.updateTask(true, id, change);
    QCOMPARE(store.error(), error);
    QCOMPARE(exact(store.data()), exact(before));
    QVERIFY(!store.canUndo());
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), file);
    // The next edit saves the workspace as it is, not the refused change.
    rename(store, QStringLiteral("L"), QStringLiteral("之后"), true);
    // Expected: the workspace from before the refusal with only L replaced by the stored L. This
    // shows the refused change was not kept in memory and saved along with the next edit.
    Workspace reread = before;
    reread.tasks[reread.taskIndex(QStringLiteral("L"))] = *store.data().task(QStringLiteral("L"));
    QCOMPARE(exact(store.data()), exact(reread));
}

QTEST_GUILESS_MAIN(StoreUndoStepsTest)
#include "storeundostepstest.moc"
