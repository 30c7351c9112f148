/*
 * Runs one table of the store's editing operations through two shared rules. A store opened
 * read-only must refuse every operation without touching memory, history or the file. A store
 * opened normally must record each operation as exactly one undo step, and undoing it must restore
 * both memory and the saved file. `editOperations` builds the rows for both slots through their
 * `_data` hooks, with each row wrapping a call in Edit so QTest can carry it. A final test pins
 * what TaskBuilder produces.
 */
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimeZone>

#include <functional>

namespace {
// Must match the store's read-only error text exactly, because the test compares whole strings.
const QString kReadOnlyEdit = QStringLiteral("数据读取失败时不能编辑。请先在设置中恢复备份。");

// One of the store's editing operations, as a table cell.
struct Edit
{
    // Kept inside a struct so that `Q_DECLARE_METATYPE` can register it and QTest can hold it as a
    // column cell.
    std::function<void(Store &)> run;
};

// Returns midnight in a fixed named time zone, shifted by whole days, so results do not depend on
// the machine's local zone.
Instant day(int offset)
{
    return Instant::fromDateTime(QDateTime(QDate(2025, 3, 5).addDays(offset), QTime(0, 0), QTimeZone("Asia/Shanghai")));
}
} // namespace

// Needed before `addColumn<Edit>` and `QFETCH(Edit, ...)` can be used.
Q_DECLARE_METATYPE(Edit)

// Rules every editing operation obeys, checked over one table of them.
class StoreEditOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Both rules share one set of rows, so an operation added to `editOperations` is checked under
    // both.
    void refusesEveryEditWhileReadOnlyAndLeavesTheFileUntouched_data() { editOperations(); }
    void refusesEveryEditWhileReadOnlyAndLeavesTheFileUntouched();
    void eachEditIsOneUndoStep_data() { editOperations(); }
    void eachEditIsOneUndoStep();
    void builderMakesTheDescribedTask();

private:
    static void editOperations();
};

void StoreEditOperationsTest::editOperations()
{
    QTest::addColumn<Edit>("edit");
    // Whether the operation gets to the edit step when the workspace is the empty one of a
    // failed load; the others stop earlier because the task they name is missing.
    QTest::addColumn<bool>("reachesTheEditStep");

    // The helper moves the callable into an Edit cell and appends the flag as the second column.
    const auto row = [](const char *name, bool reaches, std::function<void(Store &)> run) { QTest::newRow(name) << Edit { std::move(run) } << reaches; };
    row("add a task", true, [](Store &store) { store.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled()); });
    row("create a task with notes", true,
        [](Store &store) { store.createTask(QStringLiteral("新任务"), TaskTiming::deadline(day(1), true), std::nullopt, QStringLiteral("备注")); });
    row("complete a task", true, [](Store &store) { store.toggleCompletion(QStringLiteral("N")); });
    row("reschedule a task", false, [](Store &store) { store.rescheduleTask(QStringLiteral("N"), day(2), false); });
    row("duplicate a task", false, [](Store &store) { store.duplicateTask(QStringLiteral("P")); });
    row("move a task to a folder", false, [](Store &store) { store.moveTaskToFolder(QStringLiteral("N"), QStringLiteral("F1")); });
    row("rename a task", true, [](Store &store) { store.updateTask(true, QStringLiteral("N"), [](TaskItem &task) { task.title = QStringLiteral("改名"); }); });
    row("move a task to the trash", true, [](Store &store) { store.moveToTrash(QStringLiteral("L")); });
    row("restore a task from the trash", true, [](Store &store) { store.restoreFromTrash(QStringLiteral("S3")); });
    row("create a folder", true, [](Store &store) { store.createFolder(QStringLiteral("新文件夹"), QStringLiteral("red")); });
    row("rename a folder", true, [](Store &store) { store.updateFolder(QStringLiteral("F1"), QStringLiteral("改名"), QStringLiteral("blue")); });
    row("delete a folder", true, [](Store &store) { store.deleteFolder(QStringLiteral("F2")); });
    row("reorder a task", false, [](Store &store) { store.reorderTask(QStringLiteral("N"), QStringLiteral("P"), false); });
}

void StoreEditOperationsTest::refusesEveryEditWhileReadOnlyAndLeavesTheFileUntouched()
{
    QFETCH(Edit, edit);
    QFETCH(bool, reachesTheEditStep);
    StoreFixture fixture;
    Store &store = SampleWorkspace::openReadOnly(fixture);
    const QByteArray file = fixture.readFile(QStringLiteral("workspace.json"));
    // Clears the error left by the failed load, so the comparison below sees only what the edit
    // itself set.
    store.setError(QString());

    edit.run(store);

    // Operations that stop at a missing task leave the error empty; all the others set the
    // read-only text.
    QCOMPARE(store.error(), reachesTheEditStep ? kReadOnlyEdit : QString());
    QVERIFY(store.isReadOnly());
    // The data stays the empty Workspace of the failed load.
    QVERIFY(store.data() == Workspace());
    QVERIFY(!store.canUndo());
    QCOMPARE(fixture.readFile(QStringLiteral("workspace.json")), file);
}

void StoreEditOperationsTest::eachEditIsOneUndoStep()
{
    QFETCH(Edit, edit);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();
    // Moves the clock on by 60 seconds before editing, so any timestamp the edit writes differs
    // from the loaded ones, and undo must still restore `before` exactly.
    fixture.clock.advance(60);

    edit.run(store);
    QVERIFY2(store.error().isEmpty(), qPrintable(store.error()));
    QVERIFY(!(store.data() == before));
    // Exactly one history entry is expected, even for operations that change several things at
    // once.
    QCOMPARE(store.history().size(), 1);

    // WHEN the edit is undone
    store.undo();
    QVERIFY(store.data() == before);
    QVERIFY(!store.canUndo());
    // Re-reads and decodes the saved file at the current clock time, proving that the undo was
    // written to disk and not only applied in memory.
    const QJsonObject saved = QJsonDocument::fromJson(fixture.readFile(QStringLiteral("workspace.json"))).object();
    QVERIFY(Workspace::decode(saved, fixture.clock.now()) == before);
}

void StoreEditOperationsTest::builderMakesTheDescribedTask()
{
    const TaskItem task = TaskBuilder(QStringLiteral("S"))
                              .titled(QStringLiteral("周报"))
                              .timed(day(0), day(1))
                              .subtaskOf(QStringLiteral("P"))
                              .inFolder(QStringLiteral("F"))
                              .completed(day(2))
                              .trashed(day(3))
                              .ordered(7);
    QCOMPARE(task.id, QStringLiteral("S"));
    QCOMPARE(task.title, QStringLiteral("周报"));
    // `timed` with two instants sets start and end and leaves allDay false.
    QVERIFY(task.start == day(0) && task.end == day(1) && !task.allDay);
    QCOMPARE(task.parentID, std::optional<QString>(QStringLiteral("P")));
    QCOMPARE(task.folderID, std::optional<QString>(QStringLiteral("F")));
    QVERIFY(task.completedAt == day(2) && task.deletedAt == day(3));
    QCOMPARE(task.order, 7.0);
    // Here `dueOn`, called after `timed`, moves start to the due day, clears end and sets allDay.
    const TaskItem due = TaskBuilder(QStringLiteral("D")).timed(day(0)).dueOn(day(4));
    QVERIFY(due.start == day(4) && !due.end && due.allDay);
}

QTEST_GUILESS_MAIN(StoreEditOperationsTest)
#include "storeeditoperationstest.moc"
