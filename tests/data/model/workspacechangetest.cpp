// Checking only what an edit can break must give validate()'s verdict, and name the same rule.
#include "builders.h"
#include "data/model/dataissue.h"
#include "data/model/workspace.h"

#include <QTest>

#include <algorithm>
#include <functional>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;

namespace {
using Edit = std::function<void(Workspace &)>;

// The task is taken by value, so the caller gets back a changed copy and its own task is left as
// it was.
TaskItem inFolder(TaskItem task, const QString &folder)
{
    task.folderID = folder;
    return task;
}

// Sets parent and folder together, since the cases below expect a sub-task to share its parent's
// folder.
TaskItem subtask(TaskItem task, const QString &parent, const QString &folder)
{
    task.parentID = parent;
    task.folderID = folder;
    return task;
}

// "S0" lies before its parent "Q", so a broken sub-task comes first in validate()'s order.
Workspace base()
{
    // Two folders. Every task except N lies in F1, and N has no folder. P has the sub-tasks S1 and
    // S2, and T is childless. S0 is the only task whose parent comes after it in the list.
    return makeWorkspace({ makeFolder(QStringLiteral("F1")), makeFolder(QStringLiteral("F2")) },
                         { subtask(makeTask(QStringLiteral("S0")), QStringLiteral("Q"), QStringLiteral("F1")),
                           inFolder(makeTask(QStringLiteral("Q")), QStringLiteral("F1")), inFolder(makeTask(QStringLiteral("P")), QStringLiteral("F1")),
                           subtask(makeTask(QStringLiteral("S1")), QStringLiteral("P"), QStringLiteral("F1")),
                           subtask(makeTask(QStringLiteral("S2")), QStringLiteral("P"), QStringLiteral("F1")),
                           inFolder(makeTask(QStringLiteral("T")), QStringLiteral("F1")), makeTask(QStringLiteral("N")) });
}

// Returns a reference into the workspace's own task list, so each edit changes next in place. The
// id must exist there.
TaskItem &task(Workspace &workspace, const QString &id)
{
    // The index comes from taskIndex, which looks the task up by its id.
    return workspace.tasks[workspace.taskIndex(id)];
}

// Turns both validation outcomes into one string, "valid" or the DataIssue message, so the full
// and the incremental checks can be compared as text. Exceptions of other types are not caught.
QString verdict(const std::function<void()> &check)
{
    try {
        check();
        return QStringLiteral("valid");
    } catch (const DataIssue &issue) {
        return issue.message();
    }
}
} // namespace

// Q_DECLARE_METATYPE lets std::function values be stored in a QTest data column.
Q_DECLARE_METATYPE(Edit)

class WorkspaceChangeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameVerdictAsAFullCheck_data();
    void sameVerdictAsAFullCheck();
};

void WorkspaceChangeTest::sameVerdictAsAFullCheck_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("expected");
    // taskBroken and subtaskBroken are the exact message texts that validate() reports for those
    // two rules.
    const QString taskBroken = QStringLiteral("任务字段或文件夹关联无效");
    const QString subtaskBroken = QStringLiteral("子任务关联无效");
    // A fixed instant. The rows that set an end one second before it break the end-before-start
    // rule.
    const Instant t = Instant::fromSecondsSinceReference(1000);
    QTest::newRow("title") << Edit([](Workspace &w) { task(w, QStringLiteral("S1")).title = QStringLiteral("新标题"); }) << QStringLiteral("valid");
    // Priority 7 lies outside the accepted range, so the task rule fails on T.
    QTest::newRow("priority out of range") << Edit([](Workspace &w) { task(w, QStringLiteral("T")).priority = 7; }) << taskBroken;
    QTest::newRow("end before start") << Edit([t](Workspace &w) {
        task(w, QStringLiteral("N")).start = t;
        task(w, QStringLiteral("N")).end = t.addingSeconds(-1);
    }) << QStringLiteral("任务结束时间早于开始时间");
    QTest::newRow("unknown folder") << Edit([](Workspace &w) { task(w, QStringLiteral("N")).folderID = QStringLiteral("F9"); }) << taskBroken;
    // P itself stays valid, but S1 and S2 remain in F1 while P moves to F2, so the sub-task rule
    // fails.
    QTest::newRow("parent leaves its sub-tasks' folder")
        << Edit([](Workspace &w) { task(w, QStringLiteral("P")).folderID = QStringLiteral("F2"); }) << subtaskBroken;
    // Moving the parent together with both of its sub-tasks keeps every folder link consistent, so
    // the workspace stays valid.
    QTest::newRow("parent and its sub-tasks move together") << Edit([](Workspace &w) {
        for (const QString &id : { QStringLiteral("P"), QStringLiteral("S1"), QStringLiteral("S2") }) {
            task(w, id).folderID = QStringLiteral("F2");
        }
    }) << QStringLiteral("valid");
    // P still has sub-tasks, so making it a child of T would create two levels of nesting.
    QTest::newRow("parent becomes a sub-task") << Edit([](Workspace &w) { task(w, QStringLiteral("P")).parentID = QStringLiteral("T"); }) << subtaskBroken;
    // T has no children and already lies in P's folder F1, so it can become P's sub-task.
    QTest::newRow("childless task becomes a sub-task")
        << Edit([](Workspace &w) { task(w, QStringLiteral("T")).parentID = QStringLiteral("P"); }) << QStringLiteral("valid");
    QTest::newRow("sub-task of itself") << Edit([](Workspace &w) { task(w, QStringLiteral("T")).parentID = QStringLiteral("T"); }) << subtaskBroken;
    QTest::newRow("missing parent") << Edit([](Workspace &w) { task(w, QStringLiteral("S1")).parentID = QStringLiteral("X"); }) << subtaskBroken;
    // S1 is already a sub-task, so T would sit two levels deep.
    QTest::newRow("sub-task of a sub-task") << Edit([](Workspace &w) { task(w, QStringLiteral("T")).parentID = QStringLiteral("S1"); }) << subtaskBroken;
    QTest::newRow("sub-task leaves its parent's folder")
        << Edit([](Workspace &w) { task(w, QStringLiteral("S2")).folderID = QStringLiteral("F2"); }) << subtaskBroken;
    // Clearing the parent leaves S2 in F1 as an ordinary top-level task.
    QTest::newRow("sub-task becomes top level") << Edit([](Workspace &w) { task(w, QStringLiteral("S2")).parentID.reset(); }) << QStringLiteral("valid");
    // Q now breaks the task rule, and its child S0 breaks the folder rule. S0 comes first in the
    // list, so the sub-task message must win even though only Q was edited.
    QTest::newRow("earlier sub-task named before the parent's own fault") << Edit([](Workspace &w) {
        task(w, QStringLiteral("Q")).folderID = QStringLiteral("F2");
        task(w, QStringLiteral("Q")).priority = 9;
    }) << subtaskBroken;
    // T (index 5) comes before N (index 6), so T's priority fault is reported rather than N's end
    // fault.
    QTest::newRow("two faults: the earlier task's") << Edit([t](Workspace &w) {
        task(w, QStringLiteral("N")).start = t;
        task(w, QStringLiteral("N")).end = t.addingSeconds(-1);
        task(w, QStringLiteral("T")).priority = -1;
    }) << taskBroken;
    // An empty id is reported by the task rule, not by the rule on ids.
    QTest::newRow("empty id") << Edit([](Workspace &w) { task(w, QStringLiteral("N")).id.clear(); }) << taskBroken;
    // A repeated id gets the same message as a blank folder name.
    QTest::newRow("duplicate id") << Edit([](Workspace &w) { task(w, QStringLiteral("N")).id = QStringLiteral("T"); })
                                  << QStringLiteral("文件夹名称为空或标识重复");
    // Changing a folder name alone is enough to break the folder rule, so the check cannot look at
    // tasks only.
    QTest::newRow("folder renamed blank") << Edit([](Workspace &w) { w.folders[0].name = QStringLiteral("  "); }) << QStringLiteral("文件夹名称为空或标识重复");
    // Tasks added at the end.
    QTest::newRow("new task") << Edit([](Workspace &w) { w.tasks.append(makeTask(QStringLiteral("X"))); }) << QStringLiteral("valid");
    QTest::newRow("new task in an unknown folder")
        << Edit([](Workspace &w) { w.tasks.append(inFolder(makeTask(QStringLiteral("X")), QStringLiteral("F9"))); }) << taskBroken;
    // X is placed in P's folder F1, so it is a valid new sub-task.
    QTest::newRow("new sub-task in its parent's folder")
        << Edit([](Workspace &w) { w.tasks.append(subtask(makeTask(QStringLiteral("X")), QStringLiteral("P"), QStringLiteral("F1"))); }) << QStringLiteral("valid");
    QTest::newRow("new sub-task outside its parent's folder")
        << Edit([](Workspace &w) { w.tasks.append(subtask(makeTask(QStringLiteral("X")), QStringLiteral("P"), QStringLiteral("F2"))); }) << subtaskBroken;
    QTest::newRow("new sub-task of a sub-task")
        << Edit([](Workspace &w) { w.tasks.append(subtask(makeTask(QStringLiteral("X")), QStringLiteral("S1"), QStringLiteral("F1"))); }) << subtaskBroken;
    QTest::newRow("new task with a used id") << Edit([](Workspace &w) { w.tasks.append(makeTask(QStringLiteral("T"))); })
                                             << QStringLiteral("文件夹名称为空或标识重复");
    // Neither X clashes with an old id, only with the other new task, so the new tasks must also
    // be checked against each other.
    QTest::newRow("two new tasks with one id") << Edit([](Workspace &w) {
        w.tasks.append(makeTask(QStringLiteral("X")));
        w.tasks.append(makeTask(QStringLiteral("X")));
    }) << QStringLiteral("文件夹名称为空或标识重复");
    // N's fault at index 6 comes before the new task's priority fault at index 7, so the
    // end-before-start message wins.
    QTest::newRow("an earlier task's fault before the new task's") << Edit([t](Workspace &w) {
        task(w, QStringLiteral("N")).start = t;
        task(w, QStringLiteral("N")).end = t.addingSeconds(-1);
        TaskItem added = makeTask(QStringLiteral("X"));
        added.priority = 9;
        w.tasks.append(added);
    }) << QStringLiteral("任务结束时间早于开始时间");
    // N is the last task, so removing it shifts no index and the changed list stays empty.
    QTest::newRow("a task removed") << Edit([](Workspace &w) { w.tasks.removeAt(w.taskIndex(QStringLiteral("N"))); }) << QStringLiteral("valid");
}

// Each row's edit is checked three ways: by a full validate(), by validateChanges, and, where it
// applies, by validateReplacement. All three must give the row's expected verdict.
void WorkspaceChangeTest::sameVerdictAsAFullCheck()
{
    QFETCH(Edit, edit);
    QFETCH(QString, expected);
    // The starting workspace must pass validate() itself before it is used as the earlier state
    // for the incremental checks.
    const Workspace valid = base();
    valid.validate();
    // The edit works on a copy, so valid stays unchanged for the comparisons below.
    Workspace next = valid;
    edit(next);
    QCOMPARE(verdict([&] { next.validate(); }), expected);

    // Holds the indexes, present in both lists, whose task differs between the two workspaces.
    QList<qsizetype> changed;
    // The loop stops at the shorter length, so appended or removed tasks never appear in the
    // changed list.
    for (qsizetype i = 0; i < std::min(next.tasks.size(), valid.tasks.size()); ++i) {
        // The id is compared separately too, so a change to the id alone counts as a change
        // whatever TaskItem's equality covers.
        if (!(next.tasks.at(i) == valid.tasks.at(i)) || next.tasks.at(i).id != valid.tasks.at(i).id) {
            changed.append(i);
        }
    }
    // validateChanges gets the earlier workspace and the changed indexes, and must reach the same
    // verdict as the full check.
    QCOMPARE(verdict([&] { next.validateChanges(valid, changed); }), expected);
    // validateReplacement can only express one task swapped in place, so it is tried only when the
    // folders and the task count are unchanged and one index differs.
    if (changed.size() == 1 && next.folders == valid.folders && next.tasks.size() == valid.tasks.size()) {
        // Called on the unedited workspace with the index and the new task, without building the
        // edited workspace.
        QCOMPARE(verdict([&] { valid.validateReplacement(changed.first(), next.tasks.at(changed.first())); }), expected);
    }
}

QTEST_GUILESS_MAIN(WorkspaceChangeTest)
#include "workspacechangetest.moc"
