/*
 * Tests VoiceTaskRules planning. Proposals read from an answer become, through plan(), a Plan
 * holding the workspace before and after plus the ids added, updated and deleted. The tests also
 * check the summary, changeLines and formatDate texts. Cases use the VoiceWorkspace fixture, whose
 * tasks have short ids: parent P with sub-tasks S1, S2 and trashed S3, and others R, N, C, M1 and
 * M2. Answers are read at VoiceWorkspace::now and plans built at planNow, a minute later, so
 * changed tasks carry the later time. Refusals are checked by DataIssue message and by the input
 * workspace staying unchanged; one case applies a plan through Store and then applies it in
 * reverse.
 */
#include "voice/rules/voiceplan.h"

#include "data/model/dataissue.h"
#include "data/store/store.h"

#include "dates.h"
#include "fakeclock.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "voiceanswers.h"
#include "voicechangesvalue.h"
#include "voiceworkspace.h"

#include <QtTest>

using namespace VoiceAnswers;
using Dates::iso;

namespace {
const QByteArray shanghai("Asia/Shanghai");
const QByteArray berlin("Europe/Berlin");

// chooseMessage is expected when a target has several candidates and no valid selection.
// conflictMessage is expected when actions meet on one task, directly or through a parent's
// cascade.
const QString chooseMessage = QStringLiteral("请先选择要操作的任务。");
const QString conflictMessage = QStringLiteral("同一任务有重复或冲突操作，请合并要求后重新录入。");

// When the plan is built: a minute after the answer was read.
Instant planNow()
{
    // The one-minute gap makes stamps from the plan distinguishable from the reading clock's time.
    return VoiceWorkspace::now().addingSeconds(60);
}

// Only the workspace's folders reach the reader, and read() is called outside the refusal
// try-blocks. Finding candidate tasks therefore happens in plan(), never here.
QList<VoiceTaskRules::Proposal> read(const QString &answer, const Workspace &workspace = VoiceWorkspace::make())
{
    const FakeClock clock(VoiceWorkspace::now());
    return VoiceTaskRules::proposals(answer, workspace.folders, std::nullopt, QTimeZone(shanghai), std::nullopt, clock);
}

// "0=M2" rows into selections.
VoiceTaskRules::Selections selectionsOf(const QStringList &rows)
{
    // Each row maps an action's position in the answer to a chosen task id. Positions count every
    // action, creates included, so with a create first the remove sits at position 1.
    VoiceTaskRules::Selections selections;
    for (const QString &row : rows) {
        const QStringList parts = row.split(u'=');
        selections.insert(parts.at(0).toLongLong(), parts.at(1));
    }
    return selections;
}

// The lookup is dereferenced directly, so only ids present in the workspace may be passed.
const TaskItem &taskIn(const Workspace &workspace, const char *id)
{
    return *workspace.task(QString::fromUtf8(id));
}
} // namespace

class VoicePlanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void planAppliesCreatesUpdatesAndDeletesToTheChosenTasks_data();
    void planAppliesCreatesUpdatesAndDeletesToTheChosenTasks();
    void planRefusesMissingAmbiguousOrConflictingTargets_data();
    void planRefusesMissingAmbiguousOrConflictingTargets();
    void deleteCascadesToOpenSubtasks();
    void completionCascades();
    void folderChangeCascades();
    void changeTimesNeverGoBack();
    void changesFailOnTheChosenTask();
    void appliesThroughTheStore();
    void changeLinesDescribeEachAskedChange_data();
    void changeLinesDescribeEachAskedChange();
    void datesShowInTheCapturesZone_data();
    void datesShowInTheCapturesZone();
};

void VoicePlanTest::planAppliesCreatesUpdatesAndDeletesToTheChosenTasks_data()
{
    // selections holds "position=id" rows; updated and deleted are the expected id lists and
    // summary the expected summary text.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("selections");
    QTest::addColumn<int>("added");
    QTest::addColumn<QStringList>("updated");
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QString>("summary");

    QTest::newRow("creates only") << actions({ create(draft()), create(draft(R"("title":"买面包")")) }) << QStringList() << 2 << QStringList() << QStringList()
                                  << QStringLiteral("新增 2 项");
    // Deleting or completing a parent cascades to its open sub-tasks S1 and S2 but not to the
    // trashed S3, and the summary counts all three affected tasks.
    QTest::newRow("delete a parent") << actions({ remove(target(R"("title":"项目发布")")) }) << QStringList() << 0 << QStringList()
                                     << QStringList { QStringLiteral("P"), QStringLiteral("S1"), QStringLiteral("S2") } << QStringLiteral("移入垃圾桶 3 项");
    QTest::newRow("complete a parent") << actions({ update(target(R"("title":"项目发布")"), changes(R"("completed":true)")) }) << QStringList() << 0
                                       << QStringList { QStringLiteral("P"), QStringLiteral("S1"), QStringLiteral("S2") } << QStringList()
                                       << QStringLiteral("修改 3 项");
    QTest::newRow("reopen a completed task") << actions({ update(target(R"("title":"买牛奶")"), changes(R"("completed":false)")) }) << QStringList() << 0
                                             << QStringList { QStringLiteral("C") } << QStringList() << QStringLiteral("修改 1 项");
    // The summary lists its parts in a fixed order (added, modified, trashed) whatever order the
    // actions came in.
    QTest::newRow("an update and a delete") << actions({ remove(target(R"("title":"纪要")")), update(target(R"("title":"出差")"), changes(R"("priority":2)")) })
                                            << QStringList() << 0 << QStringList { QStringLiteral("R") } << QStringList { QStringLiteral("N") }
                                            << QStringLiteral("修改 1 项，移入垃圾桶 1 项");
    QTest::newRow("all three kinds") << actions(
        { create(draft()), update(target(R"("title":"出差")"), changes(R"("priority":2)")), remove(target(R"("title":"纪要")")) })
                                     << QStringList() << 1 << QStringList { QStringLiteral("R") } << QStringList { QStringLiteral("N") }
                                     << QStringLiteral("新增 1 项，修改 1 项，移入垃圾桶 1 项");
    // Setting a field to the value it already has changes nothing, so no id is listed and the
    // summary reports no change.
    QTest::newRow("a change to the same value") << actions({ update(target(R"("title":"出差")"), changes(R"("priority":0)")) }) << QStringList() << 0
                                                << QStringList() << QStringList() << QStringLiteral("没有需要变更的任务");
    // target() with no members matches both M1 and M2, and the selection 0=M2 picks one. A
    // selection naming the only candidate is also accepted.
    QTest::newRow("a chosen one of two candidates") << actions({ update(target(), changes(R"("priority":1)")) }) << QStringList { QStringLiteral("0=M2") } << 0
                                                    << QStringList { QStringLiteral("M2") } << QStringList() << QStringLiteral("修改 1 项");
    QTest::newRow("a selection on a single candidate") << actions({ remove(target(R"("title":"出差")")) }) << QStringList { QStringLiteral("0=R") } << 0
                                                       << QStringList() << QStringList { QStringLiteral("R") } << QStringLiteral("移入垃圾桶 1 项");
    // Deleting a sub-task on its own leaves its parent untouched.
    QTest::newRow("an open sub-task alone") << actions({ remove(target(R"("title":"写发布说明")")) }) << QStringList() << 0 << QStringList()
                                            << QStringList { QStringLiteral("S1") } << QStringLiteral("移入垃圾桶 1 项");
    // A folder change cascades to all four sub-tasks, including the trashed S3, unlike delete and
    // completion.
    QTest::newRow("folder change of a parent") << actions({ update(target(R"("title":"项目发布")"), changes(R"("changeFolder":true,"folder":"家庭")")) })
                                               << QStringList() << 0
                                               << QStringList { QStringLiteral("P"), QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3") }
                                               << QStringList() << QStringLiteral("修改 4 项");
    // Actions name R first and then S1, but updated lists S1 before R, so the list follows the
    // tasks' order in the workspace, not the answer's order.
    QTest::newRow("two updates of different tasks") << actions(
        { update(target(R"("title":"出差")"), changes(R"("priority":2)")), update(target(R"("title":"写发布说明")"), changes(R"("priority":1)")) })
                                                    << QStringList() << 0 << QStringList { QStringLiteral("S1"), QStringLiteral("R") } << QStringList()
                                                    << QStringLiteral("修改 2 项");
}

void VoicePlanTest::planAppliesCreatesUpdatesAndDeletesToTheChosenTasks()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, selections);
    QFETCH(int, added);
    QFETCH(QStringList, updated);
    QFETCH(QStringList, deleted);
    QFETCH(QString, summary);

    const Workspace workspace = VoiceWorkspace::make();
    const QList<VoiceTaskRules::Proposal> proposals = read(answer);
    const VoiceTaskRules::Plan plan = VoiceTaskRules::plan(proposals, selectionsOf(selections), workspace, planNow(), QTimeZone(shanghai));

    // plan.before is the workspace it was given, and the after state keeps the same version and
    // folders; only tasks change.
    QVERIFY(plan.before == workspace);
    QCOMPARE(plan.after.version, workspace.version);
    QVERIFY(plan.after.folders == workspace.folders);
    QCOMPARE(plan.added.size(), qsizetype(added));
    QCOMPARE(plan.updated, updated);
    QCOMPARE(plan.deleted, deleted);
    QCOMPARE(VoiceTaskRules::summary(plan), summary);

    // New tasks at the end in proposal order, existing ones in place; nothing else moves.
    QCOMPARE(plan.after.tasks.size(), workspace.tasks.size() + added);
    // Each existing task keeps its index and id, and differs from before exactly when it is listed
    // as updated or deleted. That is how the same-value row proves nothing was written.
    for (qsizetype i = 0; i < workspace.tasks.size(); ++i) {
        QCOMPARE(plan.after.tasks.at(i).id, workspace.tasks.at(i).id);
        const bool listed = updated.contains(workspace.tasks.at(i).id) || deleted.contains(workspace.tasks.at(i).id);
        QCOMPARE(!(plan.after.tasks.at(i) == workspace.tasks.at(i)), listed);
    }
    // Created tasks follow all existing ones in proposal order. Each equals the task its proposal
    // carried, and plan.added lists their ids in that same order.
    qsizetype create = 0;
    for (const VoiceTaskRules::Proposal &proposal : proposals) {
        if (proposal.kind == VoiceTaskRules::Kind::Create) {
            QCOMPARE(plan.added.at(create), proposal.task->id);
            QVERIFY(plan.after.tasks.at(workspace.tasks.size() + create) == *proposal.task);
            ++create;
        }
    }
    // Deletion stamps both deletedAt and updatedAt with the plan time, not the reading clock's
    // time.
    for (const QString &id : deleted) {
        QCOMPARE(plan.after.task(id)->deletedAt, std::optional(planNow()));
        QCOMPARE(plan.after.task(id)->updatedAt, planNow());
    }
}

void VoicePlanTest::planRefusesMissingAmbiguousOrConflictingTargets_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("selections");
    QTest::addColumn<QString>("message");

    // A missing target's message quotes its title. Trashed tasks are never candidates, and a
    // selection cannot supply a candidate that the title does not match.
    QTest::newRow("no candidate") << actions({ remove(target(R"("title":"不存在的任务")")) }) << QStringList()
                                  << QStringLiteral("没有找到「不存在的任务」，未执行操作。");
    QTest::newRow("no candidate despite a selection") << actions({ remove(target(R"("title":"不存在")")) }) << QStringList { QStringLiteral("0=M1") }
                                                      << QStringLiteral("没有找到「不存在」，未执行操作。");
    QTest::newRow("a trashed task is not found") << actions({ remove(target(R"("title":"旧的草稿")")) }) << QStringList()
                                                 << QStringLiteral("没有找到「旧的草稿」，未执行操作。");
    QTest::newRow("two candidates, no selection") << actions({ remove(target()) }) << QStringList() << chooseMessage;
    // A selection naming a task outside the candidates, or keyed to a different position, leaves
    // the choice unmade.
    QTest::newRow("a selection outside the candidates") << actions({ remove(target()) }) << QStringList { QStringLiteral("0=R") } << chooseMessage;
    QTest::newRow("a selection for another position") << actions({ create(draft()), remove(target()) }) << QStringList { QStringLiteral("0=M1") }
                                                      << chooseMessage;
    // Conflicts include two actions on one task, and a parent action whose cascade reaches a
    // sub-task that another action also changes, whichever comes first.
    QTest::newRow("delete and update of one task") << actions(
        { remove(target(R"("title":"出差")")), update(target(R"("title":"出差")"), changes(R"("priority":1)")) })
                                                   << QStringList() << conflictMessage;
    QTest::newRow("two updates of one task") << actions(
        { update(target(R"("title":"出差")"), changes(R"("priority":1)")), update(target(R"("title":"出差")"), changes(R"("title":"旅行")")) })
                                             << QStringList() << conflictMessage;
    QTest::newRow("delete of a parent, update of its sub-task")
        << actions({ remove(target(R"("title":"项目发布")")), update(target(R"("title":"写发布说明")"), changes(R"("priority":1)")) }) << QStringList()
        << conflictMessage;
    QTest::newRow("update of a sub-task, then completing its parent") << actions(
        { update(target(R"("title":"测试安装包")"), changes(R"("priority":1)")), update(target(R"("title":"项目发布")"), changes(R"("completed":true)")) })
                                                                      << QStringList() << conflictMessage;
    // Tasks created in the same answer are not yet candidates for its other actions.
    QTest::newRow("a task created by the same answer is no candidate")
        << actions({ create(draft(R"("title":"新任务")")), remove(target(R"("title":"新任务")")) }) << QStringList()
        << QStringLiteral("没有找到「新任务」，未执行操作。");
    // Moving a sub-task alone into a folder other than its parent's breaks the sub-task link and
    // is refused.
    QTest::newRow("a sub-task moved away from its parent's folder")
        << actions({ update(target(R"("title":"写发布说明")"), changes(R"("changeFolder":true,"folder":"家庭")")) }) << QStringList()
        << QStringLiteral("子任务关联无效");
}

void VoicePlanTest::planRefusesMissingAmbiguousOrConflictingTargets()
{
    QFETCH(QString, answer);
    QFETCH(QStringList, selections);
    QFETCH(QString, message);

    const Workspace workspace = VoiceWorkspace::make();
    const QList<VoiceTaskRules::Proposal> proposals = read(answer);
    // Only plan() is inside the try, so every row must read successfully and each refusal must
    // come from planning.
    try {
        (void)VoiceTaskRules::plan(proposals, selectionsOf(selections), workspace, planNow(), QTimeZone(shanghai));
        QFAIL("the plan was built");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), message);
    }
    // Compared with a fresh fixture, the input workspace is unchanged after the refusal.
    QVERIFY(workspace == VoiceWorkspace::make());
}

void VoicePlanTest::deleteCascadesToOpenSubtasks()
{
    const Workspace workspace = VoiceWorkspace::make();
    const VoiceTaskRules::Plan plan
        = VoiceTaskRules::plan(read(actions({ remove(target(R"("title":"项目发布")")) })), {}, workspace, planNow(), QTimeZone(shanghai));
    // The sub-task already in the trash keeps its own trash time.
    QVERIFY(taskIn(plan.after, "S3") == taskIn(workspace, "S3"));
    // The open sub-task S1 is trashed at the plan time, like its parent.
    QCOMPARE(taskIn(plan.after, "S1").deletedAt, std::optional(planNow()));
}

void VoicePlanTest::completionCascades()
{
    const Workspace workspace = VoiceWorkspace::make();
    const QTimeZone zone(shanghai);
    const VoiceTaskRules::Plan completed
        = VoiceTaskRules::plan(read(actions({ update(target(R"("title":"项目发布")"), changes(R"("completed":true)")) })), {}, workspace, planNow(), zone);
    // P, S1 and S2 get completedAt and updatedAt set to the plan time, while the trashed S3 stays
    // uncompleted.
    for (const char *id : { "P", "S1", "S2" }) {
        QCOMPARE(taskIn(completed.after, id).completedAt, std::optional(planNow()));
        QCOMPARE(taskIn(completed.after, id).updatedAt, planNow());
    }
    QVERIFY(!taskIn(completed.after, "S3").completedAt);

    // Reopening a parent leaves its completed sub-tasks completed.
    const VoiceTaskRules::Plan reopened = VoiceTaskRules::plan(read(actions({ update(target(R"("title":"项目发布")"), changes(R"("completed":false)")) })), {},
                                                               completed.after, planNow().addingSeconds(60), zone);
    // The second plan starts from the completed state a minute later. Only P is reopened and
    // listed; S1 keeps the completion time from the first plan.
    QVERIFY(!taskIn(reopened.after, "P").completedAt);
    QCOMPARE(taskIn(reopened.after, "S1").completedAt, std::optional(planNow()));
    QCOMPARE(reopened.updated, QStringList { QStringLiteral("P") });
}

void VoicePlanTest::folderChangeCascades()
{
    const Workspace workspace = VoiceWorkspace::make();
    // changeFolder true with no folder name takes P and every sub-task out of any folder. S3 is
    // moved even though trashed, and its trash time stays as it was.
    const VoiceTaskRules::Plan plan = VoiceTaskRules::plan(read(actions({ update(target(R"("title":"项目发布")"), changes(R"("changeFolder":true)")) })), {},
                                                           workspace, planNow(), QTimeZone(shanghai));
    for (const char *id : { "P", "S1", "S2", "S3" }) {
        QVERIFY(!taskIn(plan.after, id).folderID);
        QCOMPARE(taskIn(plan.after, id).updatedAt, planNow());
    }
    QCOMPARE(taskIn(plan.after, "S3").deletedAt, taskIn(workspace, "S3").deletedAt);
}

void VoicePlanTest::changeTimesNeverGoBack()
{
    // A task edited on another device with a clock ahead of this one.
    Workspace workspace = VoiceWorkspace::make();
    // An hour ahead of planNow, so the stored time is later than the time the plan would stamp.
    const Instant ahead = planNow().addingSeconds(3600);
    workspace.tasks[workspace.taskIndex(QStringLiteral("R"))].updatedAt = ahead;
    workspace.tasks[workspace.taskIndex(QStringLiteral("P"))].updatedAt = ahead;

    const VoiceTaskRules::Plan plan = VoiceTaskRules::plan(
        read(actions({ update(target(R"("title":"出差")"), changes(R"("priority":3)")), remove(target(R"("title":"项目发布")")) }), workspace), {}, workspace,
        planNow(), QTimeZone(shanghai));
    // An update still applies and is listed, but updatedAt takes the later of the stored time and
    // the plan time. R and P keep the later stored time, while S1, reached by the cascade, gets
    // planNow.
    QCOMPARE(taskIn(plan.after, "R").priority, 3);
    QCOMPARE(taskIn(plan.after, "R").updatedAt, ahead);
    QCOMPARE(taskIn(plan.after, "P").updatedAt, ahead);
    QCOMPARE(taskIn(plan.after, "S1").updatedAt, planNow());
    QCOMPARE(plan.updated, QStringList { QStringLiteral("R") });
}

void VoicePlanTest::changesFailOnTheChosenTask()
{
    // The probe has no notes; the real task's notes leave no room for the appended text.
    Workspace workspace = VoiceWorkspace::make();
    // The real notes hold 9995 characters, and appending the 7-character text gives at least
    // 10002, past the 10,000 limit. The read succeeds because the check against the chosen task's
    // notes runs in plan().
    workspace.tasks[workspace.taskIndex(QStringLiteral("R"))].notes = QString(9995, u'字');
    const QList<VoiceTaskRules::Proposal> proposals
        = read(actions({ update(target(R"("title":"出差")"), changes(R"("notesMode":"append","notes":"带护照和充电器")")) }), workspace);
    try {
        (void)VoiceTaskRules::plan(proposals, {}, workspace, planNow(), QTimeZone(shanghai));
        QFAIL("the plan was built");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), QStringLiteral("AI返回的任务操作无效，未执行任何变更，请重试。"));
    }
}

void VoicePlanTest::appliesThroughTheStore()
{
    // The store is opened on the voice fixture with a clock at VoiceWorkspace::now, and the plan
    // is built from its current data.
    StoreFixture fixture(VoiceWorkspace::now());
    Store &store = SampleWorkspace::open(fixture, VoiceWorkspace::make());
    const Workspace current = store.data();

    const VoiceTaskRules::Plan plan = VoiceTaskRules::plan(
        read(actions({ create(draft()), update(target(R"("title":"出差")"), changes(R"("priority":2)")), remove(target(R"("title":"纪要")")) })), {}, current,
        planNow(), QTimeZone(shanghai));
    // Applying after over before replaces the store's data exactly, sets the saved-voice-operation
    // status and makes undo available.
    store.applyVoicePlan(plan.after, plan.before, true);
    QVERIFY(store.data() == plan.after);
    QCOMPARE(store.status(), QStringLiteral("语音操作已保存"));
    QVERIFY(store.canUndo());

    // Applying before over after, a minute later, restores the earlier tasks: the created task is
    // gone, R's priority is 0 again and N is out of the trash.
    fixture.clock.advance(60);
    store.applyVoicePlan(plan.before, plan.after, false);
    QCOMPARE(store.data().tasks.size(), current.tasks.size());
    QCOMPARE(store.data().task(QStringLiteral("R"))->priority, 0);
    QVERIFY(!store.data().task(QStringLiteral("N"))->deletedAt);
}

void VoicePlanTest::changeLinesDescribeEachAskedChange_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("expected");

    // changeLines writes one line per asked field, joined by newlines in a fixed order: title,
    // time, priority, folder, notes, completion. A changes object with nothing asked gives a
    // single fallback line.
    QTest::newRow("nothing asked") << shanghai << changes() << QStringLiteral("未要求变更字段");
    // Dates show as year, month and day, with HH:mm when timed. shiftDay and shift each add their
    // own suffix to the date.
    QTest::newRow("every field") << shanghai
                                 << changes(R"("title":"周例会","timing":{"mode":"shiftDay","start":"2026-11-20","end":null,"allDay":true},"priority":3,)"
                                            R"("changeFolder":true,"folder":"家庭","notesMode":"append","notes":"带电脑","completed":true)")
                                 << QStringLiteral(
                                        "标题 → 周例会\n时间 → 2026年11月20日（保留原时刻）\n优先级 → 高\n文件夹 → 家庭\n追加备注：带电脑\n标记完成");
    QTest::newRow("shift to a time") << shanghai << changes(R"("timing":{"mode":"shift","start":"2026-11-17T14:00","end":null,"allDay":false})")
                                     << QStringLiteral("时间 → 2026年11月17日 14:00（保留原时长）");
    QTest::newRow("deadline given in end") << shanghai << changes(R"("timing":{"mode":"deadline","start":null,"end":"2026-12-01","allDay":true})")
                                           << QStringLiteral("时间 → 2026年12月1日");
    // Missing dates render as empty text, so a deadline without dates leaves the arrow with
    // nothing after it, and a range with only an end starts with an empty side.
    QTest::newRow("deadline without dates") << shanghai << changes(R"("timing":{"mode":"deadline","start":null,"end":null,"allDay":true})")
                                            << QStringLiteral("时间 → ");
    QTest::newRow("range") << shanghai << changes(R"("timing":{"mode":"range","start":"2026-12-01T09:00","end":"2026-12-01T10:30","allDay":false})")
                           << QStringLiteral("时间 → 2026年12月1日 09:00 至 2026年12月1日 10:30");
    QTest::newRow("range with an end only") << shanghai << changes(R"("timing":{"mode":"range","start":null,"end":"2026-12-03","allDay":true})")
                                            << QStringLiteral("时间 →  至 2026年12月3日");
    QTest::newRow("schedule removed") << shanghai << changes(R"("timing":{"mode":"none","start":null,"end":null,"allDay":true})") << QStringLiteral("移除排期");
    // Text that does not parse as a date is shown exactly as written.
    QTest::newRow("a date that does not parse, as written")
        << shanghai << changes(R"("timing":{"mode":"shiftDay","start":"下周一","end":null,"allDay":true})") << QStringLiteral("时间 → 下周一（保留原时刻）");
    QTest::newRow("priorities") << shanghai << changes(R"("priority":0)") << QStringLiteral("优先级 → 无");
    QTest::newRow("out of its folder") << shanghai << changes(R"("changeFolder":true)") << QStringLiteral("文件夹 → 无文件夹");
    QTest::newRow("notes cleared") << shanghai << changes(R"("notesMode":"clear")") << QStringLiteral("清空备注");
    QTest::newRow("notes replaced") << shanghai << changes(R"("notesMode":"replace","notes":"三楼")") << QStringLiteral("替换备注：三楼");
    QTest::newRow("notes replaced without text") << shanghai << changes(R"("notesMode":"replace")") << QStringLiteral("替换备注：");
    QTest::newRow("reopened") << shanghai << changes(R"("completed":false,"priority":1)") << QStringLiteral("优先级 → 低\n重新打开");
    // 03:30 exists on the Berlin change day and is formatted. 02:30 falls in the skipped hour, so
    // its raw text is shown instead.
    QTest::newRow("Berlin: time after the clock change")
        << berlin << changes(R"("timing":{"mode":"shift","start":"2026-03-29T03:30","end":null,"allDay":false})")
        << QStringLiteral("时间 → 2026年3月29日 03:30（保留原时长）");
    QTest::newRow("Berlin: time in the skipped hour, as written")
        << berlin << changes(R"("timing":{"mode":"shift","start":"2026-03-29T02:30","end":null,"allDay":false})")
        << QStringLiteral("时间 → 2026-03-29T02:30（保留原时长）");
}

void VoicePlanTest::changeLinesDescribeEachAskedChange()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, changes);
    QFETCH(QString, expected);

    QCOMPARE(VoiceTaskRules::changeLines(changesValue(changes), QTimeZone(zone)), expected);
}

void VoicePlanTest::datesShowInTheCapturesZone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("expected");

    // With allDay true a day shows as a date. With allDay false, a date-time carrying an offset is
    // converted into Shanghai time, so 01:00Z shows as 09:00.
    QTest::newRow("day") << QStringLiteral("2026-11-20") << true << QStringLiteral("2026年11月20日");
    QTest::newRow("date-time with an offset, shown in the zone") << QStringLiteral("2026-11-20T01:00Z") << false << QStringLiteral("2026年11月20日 09:00");
    // A plain day where a time is expected, and text that is no date, are both returned unchanged.
    QTest::newRow("day where a time is expected") << QStringLiteral("2026-11-20") << false << QStringLiteral("2026-11-20");
    QTest::newRow("no date") << QStringLiteral("明天") << true << QStringLiteral("明天");
}

void VoicePlanTest::datesShowInTheCapturesZone()
{
    QFETCH(QString, text);
    QFETCH(bool, allDay);
    QFETCH(QString, expected);

    // The text is the timing's start with no end, and allDay decides whether it is read as a day
    // or as a date-time.
    const VoiceTaskRules::TimingChange timing { QStringLiteral("deadline"), text, std::nullopt, allDay };
    QCOMPARE(VoiceTaskRules::formatDate(text, timing, QTimeZone(shanghai)), expected);
}

QTEST_GUILESS_MAIN(VoicePlanTest)
#include "voiceplantest.moc"
