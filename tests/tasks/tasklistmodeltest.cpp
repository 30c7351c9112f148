/*
 * Tests TaskListModel, the flat list of section, task and sub-task rows that it builds from a
 * Store. The tests cover sections and their counts, expanding a parent into sub-task rows, the
 * notes, progress and time roles, and the signals sent on edits and refreshes. Most tests edit the
 * store and then compare the model's rows with those of a TaskListModel built afresh over the same
 * store, so an incremental update must end where a full rebuild does. QAbstractItemModelTester
 * checks the model's notice contract, and NoticeProbe checks what readers see while a notice is
 * running. The helpers in the anonymous namespace turn rows into strings so that QCOMPARE can
 * print whole row lists.
 */
#include "tasks/tasklistmodel.h"
#include "builders.h"
#include "data/store/store.h"
#include "noticeprobe.h"
#include "sampleworkspace.h"
#include "shell/sidebarlistmodel.h"
#include "storecalls.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using Builders::makeTask;
using Builders::makeWorkspace;

namespace {

// One line per row: "# title count" for sections, "id" for tasks, "  id" for sub-task rows.
QStringList rowsOf(const TaskListModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // A section line takes its title from the display role and its count from CountRole; task
        // and sub-task lines show only the id, so a change of title or order shows up only as a
        // change of position.
        switch (index.data(TaskListModel::KindRole).value<TaskListModel::Kind>()) {
        case TaskListModel::Kind::Section:
            rows.append(QStringLiteral("# ") + index.data().toString() + QLatin1Char(' ') + index.data(TaskListModel::CountRole).toString());
            break;
        case TaskListModel::Kind::Task:
            rows.append(index.data(TaskListModel::TaskIDRole).toString());
            break;
        case TaskListModel::Kind::Subtask:
            rows.append(QStringLiteral("  ") + index.data(TaskListModel::TaskIDRole).toString());
            break;
        }
    }
    return rows;
}

QModelIndex indexOf(const TaskListModel &model, const QString &id)
{
    // Looks rows up by task id through rowOf, because row positions shift as sections and sub-task
    // rows come and go.
    return model.index(model.rowOf(id));
}


// Everything the rows show, one line per row.
QStringList shownRows(const TaskListModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        // The kind is written as its integer value, followed by the display text, so a change of
        // kind or of title alone makes two lines differ.
        QStringList parts { QString::number(int(index.data(TaskListModel::KindRole).value<TaskListModel::Kind>())), index.data().toString() };
        // toString turns bool roles into "true" or "false" and numbers into digits, and an unset
        // role gives an empty field; two rows compare equal only when every role listed here
        // matches.
        for (const int role : { int(TaskListModel::TaskIDRole), int(TaskListModel::CountRole), int(TaskListModel::FirstSectionRole),
                                int(TaskListModel::NotesLineRole), int(TaskListModel::ProgressRole), int(TaskListModel::ExpandedRole),
                                int(TaskListModel::CompletedRole), int(TaskListModel::PriorityRole) }) {
            parts.append(index.data(role).toString());
        }
        // The fields are joined with '|' so that a QCOMPARE failure prints each whole row on one
        // line.
        rows.append(parts.join(QLatin1Char('|')));
    }
    return rows;
}

// Dated, timed, overdue, prioritised and folder tasks around the sample's parent "P" (sub-tasks
// S1 open, S2 completed, S3 trashed): "A" alone on its day, "B1"/"B2" sharing a later day,
// "T" timed later today, "O" overdue, "C" completed, "X" in the trash.
Workspace editedWorkspace()
{
    Workspace workspace = SampleWorkspace::make();
    const Instant now = StoreFixture::defaultNow();
    // The day three days on is shared by B1 and B2, so one edit can leave that section with one
    // task or move the first of the pair.
    const Instant day = now.addingSeconds(86400 * 3);
    workspace.tasks << TaskBuilder(QStringLiteral("A")).titled(QStringLiteral("交房租")).dueOn(now.addingSeconds(86400 * 5)).inFolder(QStringLiteral("F1"))
                    << TaskBuilder(QStringLiteral("B1")).titled(QStringLiteral("写周报")).dueOn(day).ordered(1)
                    << TaskBuilder(QStringLiteral("B2")).titled(QStringLiteral("开会")).dueOn(day).ordered(2).inFolder(QStringLiteral("F2"))
                    << TaskBuilder(QStringLiteral("T")).titled(QStringLiteral("看牙医")).timed(now.addingSeconds(600))
                    << TaskBuilder(QStringLiteral("O")).titled(QStringLiteral("还书")).timed(now.addingSeconds(-86400 * 2))
                    << TaskBuilder(QStringLiteral("C")).titled(QStringLiteral("买票")).completed(SampleWorkspace::earlier())
                    << TaskBuilder(QStringLiteral("X")).titled(QStringLiteral("旧任务")).trashed(SampleWorkspace::earlier());
    // L gets priority 2; the "priority" edit case then changes it to 3 under priority sort and
    // grouping.
    workspace.tasks[workspace.taskIndex(QStringLiteral("L"))].priority = 2;
    return workspace;
}

// Every role the model gives.
QList<int> allRoles()
{
    QList<int> roles { Qt::DisplayRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole };
    // The loop takes every custom role from KindRole to HasEndRole, so it relies on those roles
    // being numbered one after another with HasEndRole last.
    for (int role = TaskListModel::KindRole; role <= TaskListModel::HasEndRole; ++role) {
        roles.append(role);
    }
    return roles;
}

// The roles that show the task as the rows were built; the time texts are worked out against
// the store's reference date when asked, which a refresh for a new date has already moved.
QList<int> builtRoles()
{
    QList<int> roles = allRoles();
    // Each of these roles appears once in allRoles, so removeOne drops it entirely.
    for (const int role : { int(Qt::AccessibleDescriptionRole), int(TaskListModel::TimeLabelsRole), int(TaskListModel::TimeValuesRole),
                            int(TaskListModel::OverdueRole), int(TaskListModel::TimeToolTipRole) }) {
        roles.removeOne(role);
    }
    return roles;
}

QList<int> sidebarRoles()
{
    QList<int> roles { Qt::DisplayRole, Qt::AccessibleTextRole, Qt::AccessibleDescriptionRole };
    // The same pattern as allRoles, over the sidebar's roles from its KindRole to
    // DividerAboveRole.
    for (int role = SidebarListModel::KindRole; role <= SidebarListModel::DividerAboveRole; ++role) {
        roles.append(role);
    }
    return roles;
}

// Where the rows of `model` differ from those of a model built afresh over the same store with
// the same expanded tasks and filter; empty when they do not.
QString differenceFromFresh(Store &store, const TaskListModel &model)
{
    // This model is built after the edit, so it reflects the store as it stands now. Only the
    // expansion set and the priority filter are copied over, because the model holds them rather
    // than the store.
    TaskListModel fresh(store);
    // toggleExpanded flips one id; the fresh model starts with nothing expanded, so flipping each
    // id once gives the same expanded set.
    for (const QString &id : model.expanded()) {
        fresh.toggleExpanded(id);
    }
    fresh.setFilterPriority(model.filterPriority());
    // Every role is compared here, the time texts included, because both models read them now
    // against the same reference date.
    const QStringList rows = NoticeProbe::describeRows(model, allRoles());
    const QStringList expected = NoticeProbe::describeRows(fresh, allRoles());
    if (rows == expected) {
        return {};
    }
    // Both row lists go into the message, so a failing QVERIFY2 shows the two sets one above the
    // other.
    return QStringLiteral("rows:\n  ") + rows.join(QStringLiteral("\n  ")) + QStringLiteral("\nrows of a fresh model:\n  ")
        + expected.join(QStringLiteral("\n  "));
}

QString differenceFromFresh(Store &store, const SidebarListModel &model)
{
    // The sidebar model has no expansion or filter state to copy, so a plain fresh model is the
    // reference.
    const SidebarListModel fresh(store);
    const QStringList rows = NoticeProbe::describeRows(model, sidebarRoles());
    const QStringList expected = NoticeProbe::describeRows(fresh, sidebarRoles());
    return rows == expected
        ? QString()
        : QStringLiteral("sidebar rows:\n  ") + rows.join(QStringLiteral("\n  ")) + QStringLiteral("\nfresh:\n  ") + expected.join(QStringLiteral("\n  "));
}

} // namespace

// Each slot builds its own StoreFixture and store, so no rows or settings pass from one test to
// the next.
class TaskListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsRowsAndExpansion()
    {
        StoreFixture fixture;
        // The model is built on an empty workspace and then filled by replaceWithBackup, so the
        // rows come from the update path rather than the first build; the tester is attached
        // before that change so it checks the notices it sends.
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        TaskListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.replaceWithBackup(SampleWorkspace::make());

        // The untimed tasks form one section counted as 3, for P, L and N; P's sub-tasks stay
        // hidden until P is expanded.
        QCOMPARE(rowsOf(model), (QStringList { QStringLiteral("# 未设置时间 3"), QStringLiteral("P"), QStringLiteral("L"), QStringLiteral("N") }));
        // "1/2": of P's sub-tasks, S1 is open, S2 is completed and S3 is trashed, so the trashed
        // one is not counted and one of the remaining two is done.
        QCOMPARE(indexOf(model, QStringLiteral("P")).data(TaskListModel::ProgressRole).toString(), QStringLiteral("1/2"));
        // P can expand because it has sub-tasks; L has none.
        QVERIFY(indexOf(model, QStringLiteral("P")).data(TaskListModel::ExpandableRole).toBool());
        QVERIFY(!indexOf(model, QStringLiteral("L")).data(TaskListModel::ExpandableRole).toBool());

        model.toggleExpanded(QStringLiteral("P"));
        // The section still counts three tasks: sub-task rows are not counted.
        QCOMPARE(rowsOf(model),
                 (QStringList { QStringLiteral("# 未设置时间 3"), QStringLiteral("P"), QStringLiteral("  S1"), QStringLiteral("  S2"), QStringLiteral("L"),
                                QStringLiteral("N") }));
        // A sub-task row never offers expansion of its own.
        QVERIFY(!indexOf(model, QStringLiteral("S1")).data(TaskListModel::ExpandableRole).toBool());

        // A second toggle collapses P again, leaving the section row and three task rows.
        model.toggleExpanded(QStringLiteral("P"));
        QCOMPARE(rowsOf(model).size(), 4);
    }

    void secondLineShowsTheNotesOnOneLine_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("notesLine");

        // No notes give an empty notes line.
        QTest::newRow("none") << QString() << QString();
        // Each newline becomes a space, the trailing one included, so the line ends in a space;
        // nothing is trimmed.
        QTest::newRow("several lines") << QStringLiteral("第一行\n第二行\n") << QStringLiteral("第一行 第二行 ");
    }

    void secondLineShowsTheNotesOnOneLine()
    {
        QFETCH(QString, notes);
        QFETCH(QString, notesLine);
        TaskItem task = makeTask(QStringLiteral("T"), QString());
        task.notes = notes;
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { task }));
        TaskListModel model(store);

        const QModelIndex index = indexOf(model, QStringLiteral("T"));
        QCOMPARE(index.data(TaskListModel::NotesLineRole).toString(), notesLine);
        // A task with no sub-tasks shows an empty progress text, not "0/0".
        QCOMPARE(index.data(TaskListModel::ProgressRole).toString(), QString());
        // An empty title shows the placeholder text instead.
        QCOMPARE(index.data().toString(), QStringLiteral("无标题任务"));
    }

    void oneTaskEditsGiveTheRowsOfAFullRefresh_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<TaskList::Sort>("sort");
        QTest::addColumn<TaskList::Grouping>("grouping");
        QTest::addColumn<QString>("taskID");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<double>("secondsLater");

        // Each row sets the view, sort and grouping, the task to edit, the kind of edit applied by
        // the lambda in the test, and how many seconds the clock advances before the edit.
        const auto date = TaskList::Sort::Date;
        const auto byDate = TaskList::Grouping::Date;
        QTest::addRow("title") << u"all"_qs << date << byDate << u"B1"_qs << u"title"_qs << 0.0;
        QTest::addRow("notes") << u"all"_qs << date << byDate << u"L"_qs << u"notes"_qs << 0.0;
        QTest::addRow("title under title order") << u"all"_qs << TaskList::Sort::Title << TaskList::Grouping::None << u"B1"_qs << u"title"_qs << 0.0;
        QTest::addRow("complete one of two") << u"all"_qs << date << byDate << u"B2"_qs << u"complete"_qs << 0.0;
        // Completing B1 takes the first of the two tasks that share a day, which tests that a
        // section keeps its position when its first row goes.
        QTest::addRow("complete the first of two") << u"all"_qs << date << byDate << u"B1"_qs << u"complete"_qs << 0.0;
        // A is alone on its day, so completing it can empty its section.
        QTest::addRow("complete alone in its section") << u"all"_qs << date << byDate << u"A"_qs << u"complete"_qs << 0.0;
        // O is the only task in the first section, so completing it can take the first section row
        // away too.
        QTest::addRow("complete the first section's only task") << u"all"_qs << date << byDate << u"O"_qs << u"complete"_qs << 0.0;
        // The same completion under manual order and folder grouping, where B2 sits in folder F2.
        QTest::addRow("complete, by folder") << u"all"_qs << TaskList::Sort::Manual << TaskList::Grouping::Folder << u"B2"_qs << u"complete"_qs << 0.0;
        // The today view grouped by priority, where the timed task T goes to the trash.
        QTest::addRow("trash") << u"today"_qs << date << TaskList::Grouping::Priority << u"T"_qs << u"trash"_qs << 0.0;
        // In the completed view, reopening C takes it out of the list.
        QTest::addRow("reopen in the completed list") << u"completed"_qs << date << byDate << u"C"_qs << u"reopen"_qs << 0.0;
        // In the trash view, restoring X takes it out of the list.
        QTest::addRow("restore in the trash") << u"trash"_qs << date << byDate << u"X"_qs << u"restore"_qs << 0.0;
        QTest::addRow("priority") << u"all"_qs << TaskList::Sort::Priority << TaskList::Grouping::Priority << u"L"_qs << u"priority"_qs << 0.0;
        QTest::addRow("date") << u"all"_qs << date << byDate << u"B2"_qs << u"date"_qs << 0.0;
        // Moving A's start an hour before now brings it into the today view.
        QTest::addRow("date into today") << u"today"_qs << date << byDate << u"A"_qs << u"date"_qs << 0.0;
        // Completing sub-task S1 changes both its own row and P's progress text.
        QTest::addRow("sub-task") << u"all"_qs << date << byDate << u"S1"_qs << u"complete"_qs << 0.0;
        QTest::addRow("sub-task title") << u"all"_qs << date << byDate << u"S1"_qs << u"title"_qs << 0.0;
        QTest::addRow("parent title") << u"all"_qs << date << byDate << u"P"_qs << u"title"_qs << 0.0;
        QTest::addRow("parent") << u"all"_qs << date << byDate << u"P"_qs << u"complete"_qs << 0.0;
        // 1200 s takes the clock past T's time 600 s after now, so T falls due between building
        // the rows and the edit; after the edit the rows must still match a fresh model.
        QTest::addRow("title after a timed task fell due") << u"all"_qs << date << byDate << u"B1"_qs << u"title"_qs << 1200.0;
        QTest::addRow("complete after a timed task fell due") << u"all"_qs << date << byDate << u"B2"_qs << u"complete"_qs << 1200.0;
    }

    // The list updates one row, or removes it, after a one-task edit: the rows must be those a
    // model built afresh shows.
    void oneTaskEditsGiveTheRowsOfAFullRefresh()
    {
        QFETCH(QString, view);
        QFETCH(TaskList::Sort, sort);
        QFETCH(TaskList::Grouping, grouping);
        QFETCH(QString, taskID);
        QFETCH(QString, edit);
        QFETCH(double, secondsLater);
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, editedWorkspace());
        store.setView(view);
        store.setTaskSort(sort);
        store.setTaskGrouping(grouping);
        TaskListModel model(store);
        // P is expanded here and in the fresh model, so sub-task rows are part of the comparison.
        model.toggleExpanded(QStringLiteral("P"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The rows are taken before both the clock moves and the edit, so the final check proves
        // the edit changed what is shown.
        const QStringList before = shownRows(model);
        fixture.clock.advance(secondsLater);

        // The time after the clock advance; the complete, trash and date edits stamp this value.
        const Instant now = store.now();
        store.updateTask(true, taskID, [&](TaskItem &task) {
            if (edit == u"title"_qs) {
                task.title = QStringLiteral("新的标题");
            } else if (edit == u"notes"_qs) {
                task.notes = QStringLiteral("带上发票\n和收据");
            } else if (edit == u"complete"_qs) {
                task.completedAt = now;
            } else if (edit == u"reopen"_qs) {
                task.completedAt.reset();
            } else if (edit == u"trash"_qs) {
                task.deletedAt = now;
            } else if (edit == u"restore"_qs) {
                task.deletedAt.reset();
            } else if (edit == u"priority"_qs) {
                task.priority = 3;
            } else if (edit == u"date"_qs) {
                // The start moves to one hour before now, which changes the section a dated task
                // falls into.
                task.start = now.addingSeconds(-3600);
            }
        });
        TaskListModel fresh(store);
        fresh.toggleExpanded(QStringLiteral("P"));
        // Both models read the same store with the same expansion, so equal rows mean the one-task
        // update matched a full rebuild.
        QCOMPARE(shownRows(model), shownRows(fresh));
        // This guards against a case whose edit changes nothing shown, which would pass the
        // comparison above with nothing tested.
        QVERIFY(shownRows(model) != before);
    }

    void editKeepsOtherRowsInPlace()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        TaskListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // A persistent index on the last row: a reset would invalidate it, and a removal above it
        // would move it.
        const QPersistentModelIndex lastRow = indexOf(model, QStringLiteral("N"));
        QSignalSpy resets(&model, &TaskListModel::modelReset);
        QSignalSpy removals(&model, &TaskListModel::rowsRemoved);
        QSignalSpy changes(&model, &TaskListModel::dataChanged);

        store.updateTask(false, QStringLiteral("L"), [](TaskItem &task) { task.title = QStringLiteral("买菜和水果"); });

        // A title edit must neither reset the model nor remove rows.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 0);
        // Exactly one dataChanged, and its top-left index is L's row, so no other row was
        // reported.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).value<QModelIndex>(), indexOf(model, QStringLiteral("L")));
        QVERIFY(lastRow.isValid());
        // N still sits at the same persistent index, so no row above it was moved.
        QCOMPARE(lastRow.data(TaskListModel::TaskIDRole).toString(), QStringLiteral("N"));
    }

    void aLongListRefreshTellsTheRowsThatChanged()
    {
        // Long enough that its rows are worked out on several threads.
        QList<TaskItem> tasks;
        // Due dates cycle over 40 days (i % 40), so grouping by date gives 40 sections of 750
        // tasks each.
        for (int i = 0; i < 30000; ++i) {
            tasks << TaskBuilder(QStringLiteral("T%1").arg(i)).titled(QStringLiteral("任务 %1").arg(i)).ordered(i).dueOn(StoreFixture::defaultNow().addingSeconds(86400.0 * (i % 40)));
        }
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, tasks));
        TaskListModel model(store);
        QSignalSpy changes(&model, &TaskListModel::dataChanged);
        QSignalSpy resets(&model, &TaskListModel::modelReset);

        // A refresh when nothing has changed must send no dataChanged and no reset.
        model.refresh();

        QCOMPARE(changes.count(), 0);
        QCOMPARE(resets.count(), 0);
        // 30000 task rows plus one section row for each of the 40 days.
        QCOMPARE(model.rowCount(), 30000 + 40);

        // A title edited through a whole-list change: the full refresh finds that row, in the
        // last piece of rows, changed and no other.
        const QModelIndex last = model.index(model.rowCount() - 1);
        const QString lastID = last.data(TaskListModel::TaskIDRole).toString();
        // mutate edits the whole workspace, so the model is not told which task changed and has to
        // compare rows.
        QVERIFY(store.mutate(true, [&lastID](Workspace &workspace) { workspace.tasks[workspace.taskIndex(lastID)].title = QStringLiteral("改过的标题"); }));
        QCOMPARE(changes.count(), 1);
        // The top-left and bottom-right of the change are both the last row, so the change covers
        // that row alone.
        QCOMPARE(changes.first().at(0).value<QModelIndex>(), last);
        QCOMPARE(changes.first().at(1).value<QModelIndex>(), last);
    }

    void selectionUpdatesOnlyItsRows()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        TaskListModel model(store);
        // L is selected before the spy is attached, so only the move to N is counted.
        store.setSelection(QStringLiteral("L"));
        QSignalSpy changes(&model, &TaskListModel::dataChanged);

        store.setSelection(QStringLiteral("N"));

        // Two notices: one for the row that loses the selection and one for the row that gains it.
        QCOMPARE(changes.count(), 2);
        QVERIFY(!indexOf(model, QStringLiteral("L")).data(TaskListModel::SelectedRole).toBool());
        QVERIFY(indexOf(model, QStringLiteral("N")).data(TaskListModel::SelectedRole).toBool());
    }

    void subTaskOfAFilteredOutParentStandsAlone()
    {
        Workspace workspace = SampleWorkspace::make();
        for (TaskItem &task : workspace.tasks) {
            // Only S1, a sub-task of P, gets priority 2; P keeps its own priority.
            if (task.id == QLatin1String("S1")) {
                task.priority = 2;
            }
        }
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, workspace);
        TaskListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        // Filtering to priority 2 hides P, so S1 shows as a task row of its own rather than an
        // indented sub-task row, in a section counted as 1.
        model.setFilterPriority(2);

        QCOMPARE(rowsOf(model), (QStringList { QStringLiteral("# 未设置时间 1"), QStringLiteral("S1") }));
        // visibleTasks holds S1 alone.
        QCOMPARE(model.visibleTasks().size(), 1);
    }

    void rowsFollowEveryStoreCallAfterASave_data()
    {
        // StoreCalls::addRows makes one row for each store call in each of these views, giving the
        // view and call columns the test fetches.
        StoreCalls::addRows(
            { QStringLiteral("all"), QStringLiteral("today"), QStringLiteral("completed"), QStringLiteral("trash"), QStringLiteral("folder:F1") });
    }

    // After a save the store's list is shared with what the save kept, so a change, or a read
    // that copies, moves the tasks to other storage. Readers inside the row notices (views, the
    // accessibility bridge) must still read the rows as they were, and afterwards the rows must
    // be those a fresh model shows: a call that changes nothing once left the trash list blank.
    void rowsFollowEveryStoreCallAfterASave()
    {
        QFETCH(QString, view);
        QFETCH(int, call);
        StoreFixture fixture;
        // The store has saved once before the model is built, which is the shared-list state
        // described above.
        Store &store = StoreCalls::openAfterASave(fixture);
        store.setView(view);
        TaskListModel model(store);
        model.toggleExpanded(QStringLiteral("P"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Attached after the model and its first rows exist; the probe reads builtRoles inside
        // each notice, leaving out the time texts that a call moving the reference date would
        // change under it.
        NoticeProbe probe(model, builtRoles());
        // The call runs one second after the save.
        fixture.clock.advance(1);

        StoreCalls::all().at(call).run(store, fixture);

        QVERIFY2(probe.failures().isEmpty(), qPrintable(probe.failures().join(QLatin1Char('\n'))));
        const QString difference = differenceFromFresh(store, model);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void randomStoreCallsKeepTheRowsOfAFreshModel_data()
    {
        QTest::addColumn<quint32>("seed");

        // Fixed seeds make each sequence repeatable; a failure names the seed and the step.
        for (const quint32 seed : { 20250305u, 1u, 36u, 4242u }) {
            QTest::addRow("seed %u", seed) << seed;
        }
    }

    // Any sequence of calls, views, filters and expansions: the rows read inside every notice
    // are rows shown before, and after each call the rows are those of a fresh model.
    void randomStoreCallsKeepTheRowsOfAFreshModel()
    {
        QFETCH(quint32, seed);
        StoreFixture fixture;
        Store &store = StoreCalls::openAfterASave(fixture);
        TaskListModel model(store);
        SidebarListModel sidebar(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        QAbstractItemModelTester sidebarTester(&sidebar, QAbstractItemModelTester::FailureReportingMode::Fatal);
        NoticeProbe probe(model, builtRoles());
        NoticeProbe sidebarProbe(sidebar, sidebarRoles());
        QRandomGenerator random(seed);

        // 300 steps per seed; each first moves the clock one second on.
        for (int step = 0; step < 300; ++step) {
            fixture.clock.advance(1);
            QString name;
            // About one step in eight, when there are tasks, toggles the expansion of a random
            // task, which may be a sub-task or a task with no sub-tasks.
            if (random.bounded(8) == 0 && !store.data().tasks.isEmpty()) {
                const QString id = store.data().tasks.at(random.bounded(int(store.data().tasks.size()))).id;
                name = QStringLiteral("toggleExpanded(") + id + QLatin1Char(')');
                model.toggleExpanded(id);
            } else if (random.bounded(12) == 0) {
                const int priority = random.bounded(-1, 4);
                name = QStringLiteral("setFilterPriority(") + QString::number(priority) + QLatin1Char(')');
                model.setFilterPriority(priority);
            } else {
                // All other steps run a store call picked with the current store in mind.
                const StoreCalls::Call call = StoreCalls::random(random, store);
                name = call.name;
                try {
                    call.run(store, fixture);
                } catch (const std::exception &) {
                    // Voice plans and pulls throw to their controllers; the store stays as it was.
                }
            }
            // The seed, step and action name are attached to every failure so the sequence can be
            // replayed up to that point.
            const QString where = QStringLiteral("seed %1, step %2, %3").arg(seed).arg(step).arg(name);
            QVERIFY2(probe.failures().isEmpty(), qPrintable(where + QLatin1Char('\n') + probe.failures().join(QLatin1Char('\n'))));
            QVERIFY2(sidebarProbe.failures().isEmpty(), qPrintable(where + QLatin1Char('\n') + sidebarProbe.failures().join(QLatin1Char('\n'))));
            // Both models are compared with fresh ones after every step, not only at the end, so a
            // mismatch points at the step that caused it.
            const QString difference = differenceFromFresh(store, model) + differenceFromFresh(store, sidebar);
            QVERIFY2(difference.isEmpty(), qPrintable(where + QLatin1Char('\n') + difference));
        }
        // The sequence did reach the notices it is about.
        QVERIFY2(probe.notices() > 0, qPrintable(QStringLiteral("seed %1").arg(seed)));
    }

    void timeColumnRolesCarryTheDatesAndTheOverdueState()
    {
        TaskItem task = makeTask(QStringLiteral("T"));
        // Timed an hour before the fixture's now, with allDay off, so the task is already overdue
        // and shows a clock time.
        task.start = StoreFixture::defaultNow().addingSeconds(-3600);
        task.allDay = false;
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { task }));
        TaskListModel model(store);

        const QModelIndex index = indexOf(model, QStringLiteral("T"));
        // Only a start is set, so there is a single label and a single value.
        QCOMPARE(index.data(TaskListModel::TimeLabelsRole).toStringList(), QStringList { QStringLiteral("完成") });
        QCOMPARE(index.data(TaskListModel::TimeValuesRole).toStringList(), QStringList { QStringLiteral("3月5日 09:00") });
        QVERIFY(index.data(TaskListModel::OverdueRole).toBool());
        // The tooltip joins the label and the value.
        QCOMPARE(index.data(TaskListModel::TimeToolTipRole).toString(), QStringLiteral("完成：3月5日 09:00"));
    }
};

// QTEST_MAIN creates the application and runs each private slot in turn, feeding each test the
// rows of its _data slot.
QTEST_MAIN(TaskListModelTest)
#include "tasklistmodeltest.moc"
