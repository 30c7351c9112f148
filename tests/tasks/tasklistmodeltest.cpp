#include "tasks/tasklistmodel.h"
#include "builders.h"
#include "data/store/store.h"
#include "sampleworkspace.h"
#include "storefixture.h"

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
