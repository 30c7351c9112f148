/*
 * Tests the voice review panel at two levels: the pure VoiceReview helpers and the
 * VoiceReviewPanel widget. The helpers build a task's detail line, warn about affected sub-tasks,
 * and decide whether confirming is allowed. The widget tests fill a FakeVoiceCaptureView with a
 * phase, proposals, candidates and sub-task counts, then build the panel over it. They act through
 * the accessibility tree and read back the calls the panel made on the fake, such as select,
 * confirm and cancel. The fake's state is set before the panel is constructed, and later changes
 * go through the fake's change method.
 */
#include "accessibility.h"
#include "builders.h"
#include "dates.h"
#include "fakevoicecaptureview.h"

#include "shell/symbolbutton.h"
#include "voice/ui/voicereviewpanel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// Registering Proposal and TaskItem as metatypes lets QTest data columns carry them.
Q_DECLARE_METATYPE(VoiceTaskRules::Proposal)
Q_DECLARE_METATYPE(TaskItem)

using namespace Qt::StringLiterals;
using Kind = VoiceTaskRules::Kind;
using Phase = VoiceController::Phase;

namespace {

// Builds a proposal of the given kind. A target is set only for a non-empty title, with its other
// three fields left as nullopt, so an empty title yields a proposal with no target at all.
VoiceTaskRules::Proposal proposal(Kind kind, const QString &targetTitle = QString())
{
    VoiceTaskRules::Proposal p;
    p.kind = kind;
    if (!targetTitle.isEmpty()) {
        p.target = VoiceTaskRules::Target { targetTitle, std::nullopt, std::nullopt, std::nullopt };
    }
    return p;
}

// Builds a task through Builders::makeTask. The start is parsed with Dates::iso only when one is
// given, so an empty start leaves the task unscheduled; allDay defaults to true.
TaskItem task(const QString &id, const QString &title, const QString &start = QString(), bool allDay = true)
{
    TaskItem item = Builders::makeTask(id, title);
    if (!start.isEmpty()) {
        item.start = Dates::iso(start);
    }
    item.allDay = allDay;
    return item;
}

} // namespace

class VoiceReviewPanelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a task, a folder name and a time zone with the expected line. In the Berlin
    // row, 15:00 at +08:00 is 07:00 UTC, which is 08:00 in Berlin in November, so the line shows
    // 08:00. The all-day row drops the time. The last row has no start, so it reads as unscheduled
    // and appends the completed mark after the folder.
    void detailLine_data()
    {
        QTest::addColumn<TaskItem>("item");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("line");
        QTest::newRow("timed, in a folder") << task(u"a"_s, u"周报"_s, u"2026-11-17T15:00:00+08:00"_s, false) << u"工作"_s << u"Asia/Shanghai"_s
                                            << u"2026年11月17日 15:00 · 工作"_s;
        QTest::newRow("all day") << task(u"a"_s, u"周报"_s, u"2026-11-17T00:00:00+08:00"_s) << u"工作"_s << u"Asia/Shanghai"_s << u"2026年11月17日 · 工作"_s;
        QTest::newRow("the capture's zone decides") << task(u"a"_s, u"周报"_s, u"2026-11-17T15:00:00+08:00"_s, false) << u"工作"_s << u"Europe/Berlin"_s
                                                    << u"2026年11月17日 08:00 · 工作"_s;
        TaskItem done = task(u"b"_s, u"买菜"_s);
        done.completedAt = Dates::iso(u"2026-11-01T10:00:00+08:00"_s);
        QTest::newRow("completed, unscheduled, no folder") << done << u"无文件夹"_s << u"Asia/Shanghai"_s << u"未排期 · 无文件夹 · 已完成"_s;
    }

    void detailLine()
    {
        QFETCH(TaskItem, item);
        QFETCH(QString, folder);
        QFETCH(QString, zone);
        // The zone name is converted to UTF-8 because QTimeZone takes its IANA id as a byte array.
        QTEST(VoiceReview::detailLine(item, QTimeZone(zone.toUtf8()), folder), "line");
    }

    // Deletion, a folder move and completion warn when the sub-task count is nonzero. Reopening,
    // which sets completed to false, and a title change never warn. Only the folder move also
    // counts trashed sub-tasks.
    void subtaskWarning_data()
    {
        QTest::addColumn<VoiceTaskRules::Proposal>("proposalValue");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("countsTrashed");
        VoiceTaskRules::Proposal move = proposal(Kind::Update);
        move.changes = VoiceTaskRules::Changes {};
        move.changes->changeFolder = true;
        VoiceTaskRules::Proposal complete = proposal(Kind::Update);
        complete.changes = VoiceTaskRules::Changes {};
        complete.changes->completed = true;
        // reopen copies complete, changes included, then flips completed, so the two proposals
        // differ only in that flag.
        VoiceTaskRules::Proposal reopen = complete;
        reopen.changes->completed = false;
        VoiceTaskRules::Proposal rename = proposal(Kind::Update);
        rename.changes = VoiceTaskRules::Changes {};
        rename.changes->title = u"新名字"_s;
        QTest::newRow("deletion") << proposal(Kind::Delete) << 1 << u"也会影响其 1 项关联子任务"_s << false;
        QTest::newRow("deletion without sub-tasks") << proposal(Kind::Delete) << 0 << QString() << false;
        QTest::newRow("move counts trashed ones too") << move << 2 << u"也会影响其 2 项关联子任务"_s << true;
        QTest::newRow("completion") << complete << 3 << u"也会影响其 3 项关联子任务"_s << false;
        QTest::newRow("reopening") << reopen << 3 << QString() << false;
        QTest::newRow("title change") << rename << 2 << QString() << false;
    }

    void subtaskWarning()
    {
        QFETCH(VoiceTaskRules::Proposal, proposalValue);
        QFETCH(int, count);
        QFETCH(QString, warning);
        // An absent warning compares as an empty QString, which matches the rows that expect none.
        QCOMPARE(VoiceReview::subtaskWarning(proposalValue, count).value_or(QString()), warning);
        QTEST(VoiceReview::countsTrashedSubtasks(proposalValue), "countsTrashed");
    }

    // Confirm is allowed only while reviewing, with every choice made and no plan issue. Each
    // other row breaks exactly one of these three.
    void confirmEnabled_data()
    {
        QTest::addColumn<bool>("reviewing");
        QTest::addColumn<bool>("allSelected");
        QTest::addColumn<std::optional<QString>>("issue");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("ready") << true << true << std::optional<QString>() << true;
        QTest::newRow("a choice missing") << true << false << std::optional<QString>() << false;
        QTest::newRow("plan fails") << true << true << std::optional<QString>(u"任务已不存在"_s) << false;
        QTest::newRow("no longer reviewing") << false << true << std::optional<QString>() << false;
    }

    void confirmEnabled()
    {
        QFETCH(bool, reviewing);
        QFETCH(bool, allSelected);
        QFETCH(std::optional<QString>, issue);
        QTEST(VoiceReview::confirmEnabled(reviewing, allSelected, issue), "enabled");
    }

    void choosingACandidateEnablesConfirm()
    {
        FakeVoiceCaptureView view;
        view.m_phase = Phase::Reviewing;
        view.m_presented = true;
        // Proposal 1 deletes a title shared by tasks a and b. Only b has a sub-task, so choosing b
        // should bring up the sub-task warning.
        VoiceTaskRules::Proposal create = proposal(Kind::Create);
        create.task = task(u"n"_s, u"<img src=file:///etc/passwd>"_s);
        view.m_proposals = { create, proposal(Kind::Delete, u"周报"_s) };
        // Candidates are keyed by proposal index, here 1 for the deletion.
        view.m_candidates.insert(1, { task(u"a"_s, u"周报"_s), task(u"b"_s, u"周报"_s) });
        view.m_allSelected = false;
        view.m_subtasks.insert(u"b"_s, 1);
        VoiceReviewPanel panel(&view);
        panel.resize(520, 520);
        panel.show();
        auto *confirm = panel.findChild<QPushButton *>(u"confirmVoiceActions"_s);
        // No candidate is chosen yet (m_allSelected is false), so confirm starts disabled.
        QVERIFY(!confirm->isEnabled());
        // The new task's title is shown as typed.
        QVERIFY(Accessibility::find(&panel, QAccessible::StaticText, u"<img src=file:///etc/passwd>"_s));
        QVERIFY(Accessibility::find(&panel, QAccessible::StaticText, u"找到 2 项，请选择要操作的任务"_s));
        QVERIFY(Accessibility::find(&panel, QAccessible::StaticText, u"删除仅移入垃圾桶，可恢复；整批操作可以撤销。"_s));
        // Both candidates carry the same title and are told apart only by order; the second one is
        // task b.
        const QList<QAccessibleInterface *> candidates = Accessibility::findAll(&panel, QAccessible::Button, u"周报"_s);
        QCOMPARE(candidates.size(), 2);
        QVERIFY(Accessibility::doAction(candidates.at(1), QAccessibleActionInterface::pressAction()));
        // The press should reach the fake as a single select call for task b on proposal 1.
        QTRY_COMPARE(view.calls, QStringList { u"select b 1"_s });
        // The fake, not the panel, decides when every choice is made. Confirm is checked right
        // after this change.
        view.change([](FakeVoiceCaptureView &v) { v.m_allSelected = true; });
        QVERIFY(confirm->isEnabled());
        // Object names follow voiceCandidate-<proposal index>-<task id>. The chosen candidate
        // shows a filled check mark, and the other shows a plain circle.
        QCOMPARE(panel.findChild<SymbolButton *>(u"voiceCandidate-1-b"_s)->symbol(), u"checkmark.circle.fill"_s);
        QCOMPARE(panel.findChild<SymbolButton *>(u"voiceCandidate-1-a"_s)->symbol(), u"circle"_s);
        QCOMPARE(panel.findChild<SymbolButton *>(u"voiceCandidate-1-b"_s)->accessibleDescription(), u"已选择"_s);
        // The count of 1 comes from b's entry in m_subtasks.
        QTRY_VERIFY(Accessibility::find(&panel, QAccessible::StaticText, u"也会影响其 1 项关联子任务"_s));
        confirm->click();
        QVERIFY(view.calls.endsWith(u"confirm"_s));
        QAccessibleInterface *close = Accessibility::find(&panel, QAccessible::Button, u"取消本次操作"_s);
        QVERIFY(close);
        QVERIFY(Accessibility::doAction(close, QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(view.calls.endsWith(u"cancel"_s));
    }

    // An update whose target matches no task shows a "not found" line naming that title. The
    // preview error appears in voiceReviewIssue and keeps confirm disabled.
    void noCandidateAndPlanFailure()
    {
        FakeVoiceCaptureView view;
        view.m_phase = Phase::Reviewing;
        view.m_presented = true;
        view.m_proposals = { proposal(Kind::Update, u"不存在的任务"_s) };
        view.m_allSelected = false;
        view.m_previewError = u"无法执行"_s;
        VoiceReviewPanel panel(&view);
        panel.resize(520, 520);
        panel.show();
        QVERIFY(Accessibility::find(&panel, QAccessible::StaticText, u"没有找到「不存在的任务」"_s));
        auto *issue = panel.findChild<QLabel *>(u"voiceReviewIssue"_s);
        QVERIFY(issue);
        QCOMPARE(issue->text(), u"无法执行"_s);
        QVERIFY(!panel.findChild<QPushButton *>(u"confirmVoiceActions"_s)->isEnabled());
    }

    // Every element a screen reader meets in the panel has a Chinese name; the card's painted
    // ornaments are not met at all.
    void noUnnamedElements()
    {
        FakeVoiceCaptureView view;
        view.m_phase = Phase::Reviewing;
        view.m_presented = true;
        VoiceTaskRules::Proposal create = proposal(Kind::Create);
        create.task = task(u"n"_s, u"买菜"_s);
        // The proposals mix a create, a delete with two same-titled candidates, and an update with
        // no match, so every kind of row is built.
        view.m_proposals = { create, proposal(Kind::Delete, u"周报"_s), proposal(Kind::Update, u"不存在的任务"_s) };
        view.m_candidates.insert(1, { task(u"a"_s, u"周报"_s), task(u"b"_s, u"周报"_s) });
        view.m_allSelected = false;
        VoiceReviewPanel panel(&view);
        panel.resize(520, 520);
        panel.show();
        // Waiting for exposure lets the window be shown before its accessibility tree is walked.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // On failure, the message lists each unnamed element found.
        QVERIFY2(Accessibility::unnamed(&panel).isEmpty(), qPrintable(Accessibility::unnamed(&panel).join(u"; "_s)));
    }
};

QTEST_MAIN(VoiceReviewPanelTest)
#include "voicereviewpaneltest.moc"
