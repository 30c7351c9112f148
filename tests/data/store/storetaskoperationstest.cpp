/*
 * Exercises Store's task operations on a sample workspace opened through StoreFixture: creating
 * and adding tasks, completing, rescheduling, duplicating, moving to a folder, trashing and
 * restoring. Most slots are data-driven. The _data slot lists ids and expected outcomes. The
 * matching slot opens a fresh store, copies its Workspace, runs one operation and compares data,
 * error text, selection and undo state against the row. A refused operation is checked by
 * whole-workspace equality with that copy and by canUndo staying false, so a refusal must leave no
 * history entry.
 */
#include "data/model/tasktiming.h"
#include "dates.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Error Store reports when an edit is tried on a store opened read-only; compared exactly, so a
// change of wording in Store must be made here too.
const QString kReadOnlyEdit = QStringLiteral("数据读取失败时不能编辑。请先在设置中恢复备份。");
// Error expected when a task would land in a folder id the workspace does not hold, whether passed
// to createTask or taken from a "folder:" view.
const QString kMissingFolder = QStringLiteral("文件夹不存在，请重新选择。");

// Returns the task with this id from the store's current data; callers pass only ids they expect
// to exist, and the assert is the only guard.
const TaskItem &taskOf(const Store &store, const QString &id)
{
    const TaskItem *task = store.data().task(id);
    Q_ASSERT(task);
    return *task;
}

// Maps the data columns' "" convention to std::nullopt so a row can say "no folder"; any non-empty
// text, blanks included, stays a value.
std::optional<QString> noneIfEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}
} // namespace

// Slots ending in _data fill the rows; QTest runs the matching slot once per row with a fresh
// fixture each time.
class StoreTaskOperationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void creatingATaskTrimsItsTitleAndRefusesMissingFoldersAndBadRanges_data();
    void creatingATaskTrimsItsTitleAndRefusesMissingFoldersAndBadRanges();
    void addTaskTakesFolderFromView_data();
    void addTaskTakesFolderFromView();
    void createRefusedWhileReadOnly();
    void completingAParentCompletesItsSubtasksButReopeningLeavesThemDone();
    void reschedulingMovesOpenAndTrashedTasksOnly_data();
    void reschedulingMovesOpenAndTrashedTasksOnly();
    void duplicatingCopiesTheTaskWithItsSubtasksOutsideTheTrashAndSelectsTheCopy_data();
    void duplicatingCopiesTheTaskWithItsSubtasksOutsideTheTrashAndSelectsTheCopy();
    void movingToAFolderCarriesTheSubtasksAndRefusesSubtasksAndUnknownFolders_data();
    void movingToAFolderCarriesTheSubtasksAndRefusesSubtasksAndUnknownFolders();
    void trashingTakesTheSubtasksAlongAndKeepsASelectedSubtask_data();
    void trashingTakesTheSubtasksAlongAndKeepsASelectedSubtask();
    void restoringBringsBackWhatWentIntoTheTrashTogether_data();
    void restoringBringsBackWhatWentIntoTheTrashTogether();
};

void StoreTaskOperationsTest::creatingATaskTrimsItsTitleAndRefusesMissingFoldersAndBadRanges_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folder"); // "" for none
    QTest::addColumn<bool>("badRange");
    QTest::addColumn<QString>("storedTitle"); // "" when nothing is created
    QTest::addColumn<QString>("error");

    // Blanks and a newline on both sides of the title are trimmed away; the notes passed below
    // keep their blanks.
    QTest::newRow("trimmed title") << QStringLiteral(" \n 写报告  ") << QStringLiteral("F1") << false << QStringLiteral("写报告") << QString();
    QTest::newRow("no folder") << QStringLiteral("写报告") << QString() << false << QStringLiteral("写报告") << QString();
    // A title that trims to nothing creates no task and sets no error: both storedTitle and error
    // are empty.
    QTest::newRow("blank title is silent") << QStringLiteral("  \n\t ") << QStringLiteral("F1") << false << QString() << QString();
    QTest::newRow("missing folder") << QStringLiteral("写报告") << QStringLiteral("X") << false << QString() << kMissingFolder;
    // With badRange the end lies 60 seconds before the start; the create is refused before
    // anything is stored.
    QTest::newRow("range ends too early") << QStringLiteral("写报告") << QString() << true << QString() << QStringLiteral("结束时间必须晚于开始时间");
}

void StoreTaskOperationsTest::creatingATaskTrimsItsTitleAndRefusesMissingFoldersAndBadRanges()
{
    QFETCH(QString, title);
    QFETCH(QString, folder);
    QFETCH(bool, badRange);
    QFETCH(QString, storedTitle);
    QFETCH(QString, error);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // A selection is set first so the refused rows can show it stays, and the successful ones that
    // a create clears it.
    store.setSelection(QStringLiteral("P"));
    // Copy of the data before the call; a refused create must leave the store equal to it.
    const Workspace before = store.data();
    const Instant now = fixture.clock.now();
    const Instant nine = Dates::iso(QStringLiteral("2025-03-06T09:00:00+08:00"));
    // Both timings start at nine, which the stored task's start is compared with below.
    const TaskTiming timing = badRange ? TaskTiming::range(nine, nine.addingSeconds(-60), false) : TaskTiming::deadline(nine, false);

    // Notes carry blanks on both sides to show that, unlike the title, they are stored untrimmed.
    const std::optional<QString> id = store.createTask(title, timing, noneIfEmpty(folder), QStringLiteral("  备注 "));

    QCOMPARE(store.error(), error);
    // An empty storedTitle marks a refused row: no id, data unchanged, no undo step and the old
    // selection.
    if (storedTitle.isEmpty()) {
        QVERIFY(!id);
        QVERIFY(store.data() == before);
        QVERIFY(!store.canUndo());
        QCOMPARE(store.selection(), QStringLiteral("P"));
        return;
    }
    QVERIFY(id);
    // Ids are 36 upper-case characters, the length of a hyphenated UUID's text form (32 hex digits
    // and 4 hyphens).
    QCOMPARE(id->size(), 36);
    QCOMPARE(id->toUpper(), *id);
    // Exactly one task is added, and it is appended, so the new task is the last one.
    QCOMPARE(store.data().tasks.size(), before.tasks.size() + 1);
    const TaskItem &task = store.data().tasks.last();
    QCOMPARE(task.id, *id);
    QCOMPARE(task.title, storedTitle);
    QCOMPARE(task.notes, QStringLiteral("  备注 "));
    QCOMPARE(task.folderID, noneIfEmpty(folder));
    // A created task is top-level with priority 0 and no all-day flag, whatever folder it got.
    QVERIFY(!task.parentID);
    QCOMPARE(task.priority, 0);
    QCOMPARE(task.start, std::optional(nine));
    QVERIFY(!task.allDay);
    // Creation and update stamps both take the fixture clock's current instant.
    QCOMPARE(task.createdAt, now);
    QCOMPARE(task.updatedAt, now);
    // Seconds since 1970: far above the numbers a renumbering hands out.
    QCOMPARE(task.order, now.secondsSince1970());
    // A successful create clears the selection rather than selecting the new task.
    QCOMPARE(store.selection(), QString());
    QVERIFY(store.canUndo());
}

void StoreTaskOperationsTest::addTaskTakesFolderFromView_data()
{
    // The view decides the folder: only "folder:<id>" views give one; other views add a task with
    // no folder.
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("folder"); // "" for none
    QTest::addColumn<QString>("error");

    QTest::newRow("all") << QStringLiteral("all") << QString() << QString();
    QTest::newRow("today") << QStringLiteral("today") << QString() << QString();
    QTest::newRow("folder list") << QStringLiteral("folder:F2") << QStringLiteral("F2") << QString();
    // A view naming a folder the workspace lacks fails with the missing-folder error and adds
    // nothing.
    QTest::newRow("deleted folder") << QStringLiteral("folder:X") << QString() << kMissingFolder;
    // "folder:" with nothing after the colon counts as an unknown folder, not as a view without a
    // folder.
    QTest::newRow("empty folder id") << QStringLiteral("folder:") << QString() << kMissingFolder;
}

void StoreTaskOperationsTest::addTaskTakesFolderFromView()
{
    QFETCH(QString, view);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    store.setView(view);

    // addTask takes only a title and a timing; the folder comes from the view and the notes stay
    // empty.
    const std::optional<QString> id = store.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled());

    QCOMPARE(store.error(), error);
    // An id comes back exactly when no error was set.
    QCOMPARE(id.has_value(), error.isEmpty());
    if (id) {
        QCOMPARE(taskOf(store, *id).folderID, noneIfEmpty(folder));
        QCOMPARE(taskOf(store, *id).notes, QString());
    }
    // Neither success nor failure changes the current view.
    QCOMPARE(store.view(), view);
}

void StoreTaskOperationsTest::createRefusedWhileReadOnly()
{
    StoreFixture fixture;
    // A store opened read-only this way holds no tasks, as the last check shows.
    Store &store = SampleWorkspace::openReadOnly(fixture);
    // "Z" need not name a task; it only shows that the refusal leaves the selection alone.
    store.setSelection(QStringLiteral("Z"));

    QVERIFY(!store.addTask(QStringLiteral("新任务"), TaskTiming::unscheduled()));
    QCOMPARE(store.error(), kReadOnlyEdit);
    QCOMPARE(store.selection(), QStringLiteral("Z"));
    QVERIFY(store.data().tasks.isEmpty());
}

void StoreTaskOperationsTest::completingAParentCompletesItsSubtasksButReopeningLeavesThemDone()
{
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Instant now = fixture.clock.now();

    // Completing P stamps P and its sub-tasks S1 and S2 with the clock's instant; S3, which the
    // trash rows below treat as already in the trash, keeps no completion.
    store.toggleCompletion(QStringLiteral("P"));
    QCOMPARE(taskOf(store, QStringLiteral("P")).completedAt, std::optional(now));
    QCOMPARE(taskOf(store, QStringLiteral("S1")).completedAt, std::optional(now));
    QCOMPARE(taskOf(store, QStringLiteral("S2")).completedAt, std::optional(now));
    QVERIFY(!taskOf(store, QStringLiteral("S3")).completedAt);
    // The whole cascade is one undo step, not one per task.
    QCOMPARE(store.history().size(), 1);

    // Reopening P clears only P's completion; S1 keeps its stamp, and the reopen is a second undo
    // step.
    store.toggleCompletion(QStringLiteral("P"));
    QVERIFY(!taskOf(store, QStringLiteral("P")).completedAt);
    QCOMPARE(taskOf(store, QStringLiteral("S1")).completedAt, std::optional(now));
    QCOMPARE(store.history().size(), 2);
}

void StoreTaskOperationsTest::reschedulingMovesOpenAndTrashedTasksOnly_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("moved");

    // Open and trashed tasks move; a completed task and an unknown id leave the store untouched.
    QTest::newRow("open task") << QStringLiteral("L") << true;
    QTest::newRow("completed task is left alone") << QStringLiteral("S2") << false;
    QTest::newRow("task in the trash moves") << QStringLiteral("S3") << true;
    QTest::newRow("unknown id") << QStringLiteral("X") << false;
}

void StoreTaskOperationsTest::reschedulingMovesOpenAndTrashedTasksOnly()
{
    QFETCH(QString, id);
    QFETCH(bool, moved);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();
    const Instant slot = Dates::iso(QStringLiteral("2025-03-07T14:30:00+08:00"));

    // The moved task must end with the slot as its start, no all-day flag and a fresh updatedAt.
    store.rescheduleTask(id, slot, true);

    // canUndo doubles as "something changed", so an unmoved row must also leave the data equal to
    // the copy.
    QCOMPARE(store.canUndo(), moved);
    if (!moved) {
        QVERIFY(store.data() == before);
        return;
    }
    QCOMPARE(taskOf(store, id).start, std::optional(slot));
    QVERIFY(!taskOf(store, id).allDay);
    QCOMPARE(taskOf(store, id).updatedAt, fixture.clock.now());
}

void StoreTaskOperationsTest::duplicatingCopiesTheTaskWithItsSubtasksOutsideTheTrashAndSelectsTheCopy_data()
{
    QTest::addColumn<QString>("id");
    // Titles of the sub-task copies in the order they are appended after the copy of the task.
    QTest::addColumn<QStringList>("subtaskTitles"); // of the copies, in order

    // P's copy carries copies of its open and completed sub-tasks but not of the one in the trash.
    QTest::newRow("parent: open and completed sub-tasks, not the trashed one")
        << QStringLiteral("P") << QStringList { QStringLiteral("打开的子任务"), QStringLiteral("完成的子任务") };
    // A duplicated sub-task is copied without a parent and has no sub-task copies of its own.
    QTest::newRow("sub-task becomes top-level") << QStringLiteral("S1") << QStringList();
    QTest::newRow("completed sub-task in the trash comes back open") << QStringLiteral("S3") << QStringList();
}

void StoreTaskOperationsTest::duplicatingCopiesTheTaskWithItsSubtasksOutsideTheTrashAndSelectsTheCopy()
{
    QFETCH(QString, id);
    QFETCH(QStringList, subtaskTitles);
    StoreFixture fixture;
    Workspace sample = SampleWorkspace::make();
    // S3 is also marked completed here, so the S3 row shows that a completed, trashed source still
    // yields an open copy outside the trash.
    sample.tasks[sample.taskIndex(QStringLiteral("S3"))].completedAt = SampleWorkspace::earlier();
    Store &store = SampleWorkspace::open(fixture, sample);
    // The source is copied before the clock moves, for comparing timestamps and order afterwards.
    const TaskItem source = taskOf(store, id);
    // Moving the clock 60 seconds separates the copy's new createdAt from every stamp it may keep.
    fixture.clock.advance(60);

    const std::optional<QString> copyID = store.duplicateTask(id);

    QVERIFY(copyID);
    QCOMPARE(store.selection(), *copyID);
    // The count grows by the copy and each sub-task copy: the P row adds 1 + 2 = 3 tasks.
    QCOMPARE(store.data().tasks.size(), sample.tasks.size() + 1 + subtaskTitles.size());
    QCOMPARE(store.history().size(), 1);
    // The copy is appended right after the existing tasks; its sub-task copies follow it in order.
    const TaskItem &copy = store.data().tasks.at(sample.tasks.size());
    QCOMPARE(copy.id, *copyID);
    QVERIFY(copy.id != source.id);
    // The copy's title is the source's title with the suffix appended; nothing else is changed in
    // it.
    QCOMPARE(copy.title, source.title + QStringLiteral("（副本）"));
    QVERIFY(!copy.parentID);
    QVERIFY(!copy.completedAt);
    QVERIFY(!copy.deletedAt);
    QCOMPARE(copy.createdAt, fixture.clock.now());
    // Kept: in manual order the copy stands next to its source.
    QCOMPARE(copy.updatedAt, source.updatedAt);
    QCOMPARE(copy.order, source.order);
    QCOMPARE(copy.folderID, source.folderID);
    for (qsizetype i = 0; i < subtaskTitles.size(); ++i) {
        // Sub-task copies sit right after the copy, at offsets 1, 2, ... in the list.
        const TaskItem &sub = store.data().tasks.at(sample.tasks.size() + 1 + i);
        QCOMPARE(sub.title, subtaskTitles.at(i));
        QCOMPARE(sub.parentID, std::optional(*copyID));
        QVERIFY(!sub.completedAt);
        // Every sub-task copy has a fresh id that no sample task had.
        QVERIFY(sample.taskIndex(sub.id) < 0);
        // Unlike the copy itself, sub-task copies keep the sample's creation stamp rather than the
        // advanced clock.
        QCOMPARE(sub.createdAt, SampleWorkspace::created());
    }
}

void StoreTaskOperationsTest::movingToAFolderCarriesTheSubtasksAndRefusesSubtasksAndUnknownFolders_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("folder"); // "" for none
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("error");

    // All three sub-tasks take the new folder, S3 in the trash included.
    QTest::newRow("sub-tasks follow, trashed ones too") << QStringLiteral("P") << QStringLiteral("F2") << true << QString();
    QTest::newRow("to no folder") << QStringLiteral("P") << QString() << true << QString();
    // Moving P to the folder this row treats as its own still counts as an edit and records an
    // undo step.
    QTest::newRow("same folder still saves") << QStringLiteral("P") << QStringLiteral("F1") << true << QString();
    // A sub-task cannot be moved on its own; it gets this refusal and nothing changes.
    QTest::newRow("sub-task refused") << QStringLiteral("S1") << QStringLiteral("F2") << false << QStringLiteral("子任务沿用父任务的文件夹，请移动父任务。");
    // An unknown folder is not checked up front: the move fails the workspace validation and its
    // general message is shown.
    QTest::newRow("unknown folder fails validation") << QStringLiteral("P") << QStringLiteral("X") << false << QStringLiteral("任务字段或文件夹关联无效");
    // An unknown task id changes nothing and sets no error.
    QTest::newRow("unknown task") << QStringLiteral("X") << QStringLiteral("F2") << false << QString();
}

void StoreTaskOperationsTest::movingToAFolderCarriesTheSubtasksAndRefusesSubtasksAndUnknownFolders()
{
    QFETCH(QString, id);
    QFETCH(QString, folder);
    QFETCH(bool, moved);
    QFETCH(QString, error);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    const Workspace before = store.data();

    // moveTaskToFolder takes the optional folder directly; noneIfEmpty turns the "" rows into a
    // move to no folder.
    store.moveTaskToFolder(id, noneIfEmpty(folder));

    QCOMPARE(store.error(), error);
    QCOMPARE(store.canUndo(), moved);
    if (!moved) {
        QVERIFY(store.data() == before);
        return;
    }
    // Only the moved task's updatedAt is stamped; the sub-tasks take the folder but keep their
    // creation stamp as updatedAt.
    QCOMPARE(taskOf(store, id).folderID, noneIfEmpty(folder));
    QCOMPARE(taskOf(store, id).updatedAt, fixture.clock.now());
    for (const QString &sub : { QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3") }) {
        QCOMPARE(taskOf(store, sub).folderID, noneIfEmpty(folder));
        QCOMPARE(taskOf(store, sub).updatedAt, SampleWorkspace::created());
    }
}

void StoreTaskOperationsTest::trashingTakesTheSubtasksAlongAndKeepsASelectedSubtask_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QStringList>("stamped"); // get deletedAt = now
    QTest::addColumn<QString>("selectionAfter");

    // The group trashed with P: P and its open and completed sub-tasks; S3 is already in the trash
    // and keeps its earlier deletion stamp.
    const QStringList group { QStringLiteral("P"), QStringLiteral("S1"), QStringLiteral("S2") };
    QTest::newRow("parent takes open and completed sub-tasks") << QStringLiteral("P") << QStringLiteral("P") << group << QString();
    // A selected sub-task stays selected even though it goes into the trash with its parent.
    QTest::newRow("selected sub-task stays selected") << QStringLiteral("P") << QStringLiteral("S1") << group << QStringLiteral("S1");
    QTest::newRow("sub-task alone") << QStringLiteral("S1") << QString() << QStringList { QStringLiteral("S1") } << QString();
    // Trashing what is already in the trash stamps nothing and records no undo step, yet the
    // selection on it is cleared.
    QTest::newRow("already in the trash") << QStringLiteral("S3") << QStringLiteral("S3") << QStringList() << QString();
    // An unknown id changes nothing and keeps the selection.
    QTest::newRow("unknown id") << QStringLiteral("X") << QStringLiteral("P") << QStringList() << QStringLiteral("P");
}

void StoreTaskOperationsTest::trashingTakesTheSubtasksAlongAndKeepsASelectedSubtask()
{
    QFETCH(QString, id);
    QFETCH(QString, selection);
    QFETCH(QStringList, stamped);
    QFETCH(QString, selectionAfter);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // Selection is set per row; the empty string stands for no selection.
    store.setSelection(selection);
    const Workspace before = store.data();

    store.moveToTrash(id);

    QCOMPARE(store.selection(), selectionAfter);
    // An undo step exists exactly when some task was stamped.
    QCOMPARE(store.canUndo(), !stamped.isEmpty());
    for (const TaskItem &task : store.data().tasks) {
        // Every task in the store must have existed before; trashing adds no tasks.
        const TaskItem &old = *before.task(task.id);
        // Stamped tasks get deletedAt equal to the clock's instant; all others keep whatever
        // deletedAt they had.
        QCOMPARE(task.deletedAt, stamped.contains(task.id) ? std::optional(fixture.clock.now()) : old.deletedAt);
        // Trashing leaves updatedAt alone on every task, stamped or not.
        QCOMPARE(task.updatedAt, old.updatedAt);
    }
}

void StoreTaskOperationsTest::restoringBringsBackWhatWentIntoTheTrashTogether_data()
{
    QTest::addColumn<QString>("trashFirst"); // trashed a minute after S3, "" for nothing
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("inTrashAfter");

    // P and the sub-tasks that went with it come back together; S3, trashed separately, stays in
    // the trash.
    QTest::newRow("parent brings back what went with it") << QStringLiteral("P") << QStringLiteral("P") << QStringList { QStringLiteral("S3") };
    // Restoring a sub-task also brings back its trashed parent, but not the siblings that went in
    // with that parent.
    QTest::newRow("sub-task brings back its parent only")
        << QStringLiteral("P") << QStringLiteral("S3") << QStringList { QStringLiteral("S1"), QStringLiteral("S2") };
    // With nothing trashed first, S3's parent is open, so only S3 comes back and the trash ends
    // empty.
    QTest::newRow("sub-task with an open parent") << QString() << QStringLiteral("S3") << QStringList();
    // L is not in the trash: the data must stay equal and no undo step is recorded.
    QTest::newRow("not in the trash: no change") << QString() << QStringLiteral("L") << QStringList { QStringLiteral("S3") };
}

void StoreTaskOperationsTest::restoringBringsBackWhatWentIntoTheTrashTogether()
{
    QFETCH(QString, trashFirst);
    QFETCH(QString, id);
    QFETCH(QStringList, inTrashAfter);
    StoreFixture fixture;
    Store &store = SampleWorkspace::open(fixture);
    // Trash P first so a row can restore what went in with it.
    if (!trashFirst.isEmpty()) {
        store.moveToTrash(trashFirst);
    }
    const Workspace before = store.data();
    const qsizetype historyBefore = store.history().size();
    // The clock moves before the restore so any restamping of updatedAt would show in the loop
    // below.
    fixture.clock.advance(60);

    store.restoreFromTrash(id);

    QStringList inTrash;
    // Trashed ids are collected in the store's task order, which inTrashAfter must match.
    for (const TaskItem &task : store.data().tasks) {
        if (task.isTrashed()) {
            inTrash.append(task.id);
        }
        // Restoring never touches updatedAt on any task.
        QCOMPARE(task.updatedAt, before.task(task.id)->updatedAt);
    }
    QCOMPARE(inTrash, inTrashAfter);
    // History grows by one exactly when the restore changed the data, and by nothing otherwise.
    QCOMPARE(store.history().size(), historyBefore + (store.data() == before ? 0 : 1));
    if (id == QLatin1String("L")) {
        QVERIFY(store.data() == before);
    }
}

QTEST_GUILESS_MAIN(StoreTaskOperationsTest)
#include "storetaskoperationstest.moc"
