#include "tasks/tasklistmodel.h"
#include "builders.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include <QAbstractItemModelTester>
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
    return model.index(model.rowOf(id));
}


// Everything the rows show, one line per row.
QStringList shownRows(const TaskListModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row);
        QStringList parts { QString::number(int(index.data(TaskListModel::KindRole).value<TaskListModel::Kind>())), index.data().toString() };
        for (const int role : { int(TaskListModel::TaskIDRole), int(TaskListModel::CountRole), int(TaskListModel::FirstSectionRole),
                                int(TaskListModel::NotesLineRole), int(TaskListModel::ProgressRole), int(TaskListModel::ExpandedRole),
                                int(TaskListModel::CompletedRole), int(TaskListModel::PriorityRole) }) {
            parts.append(index.data(role).toString());
        }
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
    const Instant day = now.addingSeconds(86400 * 3);
    workspace.tasks << TaskBuilder(QStringLiteral("A")).titled(QStringLiteral("交房租")).dueOn(now.addingSeconds(86400 * 5)).inFolder(QStringLiteral("F1"))
                    << TaskBuilder(QStringLiteral("B1")).titled(QStringLiteral("写周报")).dueOn(day).ordered(1)
                    << TaskBuilder(QStringLiteral("B2")).titled(QStringLiteral("开会")).dueOn(day).ordered(2).inFolder(QStringLiteral("F2"))
                    << TaskBuilder(QStringLiteral("T")).titled(QStringLiteral("看牙医")).timed(now.addingSeconds(600))
                    << TaskBuilder(QStringLiteral("O")).titled(QStringLiteral("还书")).timed(now.addingSeconds(-86400 * 2))
                    << TaskBuilder(QStringLiteral("C")).titled(QStringLiteral("买票")).completed(SampleWorkspace::earlier())
                    << TaskBuilder(QStringLiteral("X")).titled(QStringLiteral("旧任务")).trashed(SampleWorkspace::earlier());
    workspace.tasks[workspace.taskIndex(QStringLiteral("L"))].priority = 2;
    return workspace;
}

} // namespace

class TaskListModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sectionsRowsAndExpansion()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        TaskListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        store.replaceWithBackup(SampleWorkspace::make());

        QCOMPARE(rowsOf(model), (QStringList { QStringLiteral("# 未设置时间 3"), QStringLiteral("P"), QStringLiteral("L"), QStringLiteral("N") }));
        QCOMPARE(indexOf(model, QStringLiteral("P")).data(TaskListModel::ProgressRole).toString(), QStringLiteral("1/2"));
        QVERIFY(indexOf(model, QStringLiteral("P")).data(TaskListModel::ExpandableRole).toBool());
        QVERIFY(!indexOf(model, QStringLiteral("L")).data(TaskListModel::ExpandableRole).toBool());

        model.toggleExpanded(QStringLiteral("P"));
        // The section still counts three tasks: sub-task rows are not counted.
        QCOMPARE(rowsOf(model),
                 (QStringList { QStringLiteral("# 未设置时间 3"), QStringLiteral("P"), QStringLiteral("  S1"), QStringLiteral("  S2"), QStringLiteral("L"),
                                QStringLiteral("N") }));
        QVERIFY(!indexOf(model, QStringLiteral("S1")).data(TaskListModel::ExpandableRole).toBool());

        model.toggleExpanded(QStringLiteral("P"));
        QCOMPARE(rowsOf(model).size(), 4);
    }

    void secondLineShowsTheNotesOnOneLine_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("notesLine");

        QTest::newRow("none") << QString() << QString();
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
        QCOMPARE(index.data(TaskListModel::ProgressRole).toString(), QString());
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

        const auto date = TaskList::Sort::Date;
        const auto byDate = TaskList::Grouping::Date;
        QTest::addRow("title") << u"all"_qs << date << byDate << u"B1"_qs << u"title"_qs << 0.0;
        QTest::addRow("notes") << u"all"_qs << date << byDate << u"L"_qs << u"notes"_qs << 0.0;
        QTest::addRow("title under title order") << u"all"_qs << TaskList::Sort::Title << TaskList::Grouping::None << u"B1"_qs << u"title"_qs << 0.0;
        QTest::addRow("complete one of two") << u"all"_qs << date << byDate << u"B2"_qs << u"complete"_qs << 0.0;
        QTest::addRow("complete the first of two") << u"all"_qs << date << byDate << u"B1"_qs << u"complete"_qs << 0.0;
        QTest::addRow("complete alone in its section") << u"all"_qs << date << byDate << u"A"_qs << u"complete"_qs << 0.0;
        QTest::addRow("complete the first section's only task") << u"all"_qs << date << byDate << u"O"_qs << u"complete"_qs << 0.0;
        QTest::addRow("complete, by folder") << u"all"_qs << TaskList::Sort::Manual << TaskList::Grouping::Folder << u"B2"_qs << u"complete"_qs << 0.0;
        QTest::addRow("trash") << u"today"_qs << date << TaskList::Grouping::Priority << u"T"_qs << u"trash"_qs << 0.0;
        QTest::addRow("reopen in the completed list") << u"completed"_qs << date << byDate << u"C"_qs << u"reopen"_qs << 0.0;
        QTest::addRow("restore in the trash") << u"trash"_qs << date << byDate << u"X"_qs << u"restore"_qs << 0.0;
        QTest::addRow("priority") << u"all"_qs << TaskList::Sort::Priority << TaskList::Grouping::Priority << u"L"_qs << u"priority"_qs << 0.0;
        QTest::addRow("date") << u"all"_qs << date << byDate << u"B2"_qs << u"date"_qs << 0.0;
        QTest::addRow("date into today") << u"today"_qs << date << byDate << u"A"_qs << u"date"_qs << 0.0;
        QTest::addRow("sub-task") << u"all"_qs << date << byDate << u"S1"_qs << u"complete"_qs << 0.0;
        QTest::addRow("sub-task title") << u"all"_qs << date << byDate << u"S1"_qs << u"title"_qs << 0.0;
        QTest::addRow("parent title") << u"all"_qs << date << byDate << u"P"_qs << u"title"_qs << 0.0;
        QTest::addRow("parent") << u"all"_qs << date << byDate << u"P"_qs << u"complete"_qs << 0.0;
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
        model.toggleExpanded(QStringLiteral("P"));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QStringList before = shownRows(model);
        fixture.clock.advance(secondsLater);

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
                task.start = now.addingSeconds(-3600);
            }
        });
        TaskListModel fresh(store);
        fresh.toggleExpanded(QStringLiteral("P"));
        QCOMPARE(shownRows(model), shownRows(fresh));
        QVERIFY(shownRows(model) != before);
    }

    void editKeepsOtherRowsInPlace()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        TaskListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QPersistentModelIndex lastRow = indexOf(model, QStringLiteral("N"));
        QSignalSpy resets(&model, &TaskListModel::modelReset);
        QSignalSpy removals(&model, &TaskListModel::rowsRemoved);
        QSignalSpy changes(&model, &TaskListModel::dataChanged);

        store.updateTask(false, QStringLiteral("L"), [](TaskItem &task) { task.title = QStringLiteral("买菜和水果"); });

        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 0);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.at(0).at(0).value<QModelIndex>(), indexOf(model, QStringLiteral("L")));
        QVERIFY(lastRow.isValid());
        QCOMPARE(lastRow.data(TaskListModel::TaskIDRole).toString(), QStringLiteral("N"));
    }

    void aLongListRefreshTellsTheRowsThatChanged()
    {
        // Long enough that its rows are worked out on several threads.
        QList<TaskItem> tasks;
        for (int i = 0; i < 30000; ++i) {
            tasks << TaskBuilder(QStringLiteral("T%1").arg(i)).titled(QStringLiteral("任务 %1").arg(i)).ordered(i).dueOn(StoreFixture::defaultNow().addingSeconds(86400.0 * (i % 40)));
        }
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, tasks));
        TaskListModel model(store);
        QSignalSpy changes(&model, &TaskListModel::dataChanged);
        QSignalSpy resets(&model, &TaskListModel::modelReset);

        model.refresh();

        QCOMPARE(changes.count(), 0);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(model.rowCount(), 30000 + 40);

        // A title edited through a whole-list change: the full refresh finds that row, in the
        // last piece of rows, changed and no other.
        const QModelIndex last = model.index(model.rowCount() - 1);
        const QString lastID = last.data(TaskListModel::TaskIDRole).toString();
        QVERIFY(store.mutate(true, [&lastID](Workspace &workspace) { workspace.tasks[workspace.taskIndex(lastID)].title = QStringLiteral("改过的标题"); }));
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().at(0).value<QModelIndex>(), last);
        QCOMPARE(changes.first().at(1).value<QModelIndex>(), last);
    }

    void selectionUpdatesOnlyItsRows()
    {
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture);
        TaskListModel model(store);
        store.setSelection(QStringLiteral("L"));
        QSignalSpy changes(&model, &TaskListModel::dataChanged);

        store.setSelection(QStringLiteral("N"));

        QCOMPARE(changes.count(), 2);
        QVERIFY(!indexOf(model, QStringLiteral("L")).data(TaskListModel::SelectedRole).toBool());
        QVERIFY(indexOf(model, QStringLiteral("N")).data(TaskListModel::SelectedRole).toBool());
    }

    void subTaskOfAFilteredOutParentStandsAlone()
    {
        Workspace workspace = SampleWorkspace::make();
        for (TaskItem &task : workspace.tasks) {
            if (task.id == QLatin1String("S1")) {
                task.priority = 2;
            }
        }
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, workspace);
        TaskListModel model(store);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

        model.setFilterPriority(2);

        QCOMPARE(rowsOf(model), (QStringList { QStringLiteral("# 未设置时间 1"), QStringLiteral("S1") }));
        QCOMPARE(model.visibleTasks().size(), 1);
    }

    void timeColumnRolesCarryTheDatesAndTheOverdueState()
    {
        TaskItem task = makeTask(QStringLiteral("T"));
        task.start = StoreFixture::defaultNow().addingSeconds(-3600);
        task.allDay = false;
        StoreFixture fixture;
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { task }));
        TaskListModel model(store);

        const QModelIndex index = indexOf(model, QStringLiteral("T"));
        QCOMPARE(index.data(TaskListModel::TimeLabelsRole).toStringList(), QStringList { QStringLiteral("完成") });
        QCOMPARE(index.data(TaskListModel::TimeValuesRole).toStringList(), QStringList { QStringLiteral("3月5日 09:00") });
        QVERIFY(index.data(TaskListModel::OverdueRole).toBool());
        QCOMPARE(index.data(TaskListModel::TimeToolTipRole).toString(), QStringLiteral("完成：3月5日 09:00"));
    }
};

QTEST_MAIN(TaskListModelTest)
#include "tasklistmodeltest.moc"
