/*
 * Tests for VoiceTaskRules that check how applyChanges turns a JSON changes object into an edited
 * copy of a fixture task, which changes it refuses with a DataIssue and its exact message, that
 * the input task is left alone, that far-out dates still give finite results, and when
 * checkTimeChanges refuses a date-only timing because the transcript asked for a clock time. The
 * helpers build tasks from a fresh VoiceWorkspace, rewrite the default changes JSON, and flatten a
 * task into a pipe-joined string, which the data rows give as their expected value. Every edit
 * uses VoiceWorkspace::now() as the change time, so rows can say whether updatedAt moved.
 */
#include "voice/rules/voicetaskrules.h"

#include "data/model/dataissue.h"

#include "dates.h"
#include "fakeclock.h"
#include "voiceanswers.h"
#include "voicechangesvalue.h"
#include "voiceworkspace.h"

#include <QtTest>

using Dates::iso;
using Dates::isoOrNone;
using VoiceAnswers::changes;

namespace {
// Shanghai stays at +08:00 all year, so its rows have fixed offsets; Berlin rows cover the March
// 2026 daylight-saving change.
const QByteArray shanghai("Asia/Shanghai");
const QByteArray berlin("Europe/Berlin");

// These are compared exactly with DataIssue::message(), so any change to the wording in the rules
// must be made here too.
const QString invalidMessage = QStringLiteral("AI返回的任务操作无效，未执行任何变更，请重试。");
const QString nothingMessage = QStringLiteral("没有明确要修改的内容，请补充要求后重新录入。");
const QString dateMessage = QStringLiteral("AI返回的日期或时间范围无效，未执行任务操作。");
const QString contentMessage = QStringLiteral("AI返回了无效的任务内容，未添加任何任务。");
const QString endMessage = QStringLiteral("结束时间必须晚于开始时间");
const QString timeMessage = QStringLiteral("新时刻未完整识别，未执行修改，请重新整理并核对时刻。");

// A fixture task, optionally with another title, notes or timing ("start|end|allDay|timed", ISO
// with offsets, "" for an unset date).
TaskItem fixtureTask(const QString &id, const QString &title, const QString &notes, const QString &timing)
{
    // A fresh workspace per call means each fixture task is independent of any other row.
    const Workspace workspace = VoiceWorkspace::make();
    // Dereferenced without a check, so id must name a task in the VoiceWorkspace fixture.
    TaskItem task = *workspace.task(id);
    // An empty title keeps the fixture's title, but notes are always overwritten, so an empty
    // string clears them.
    if (!title.isEmpty()) {
        task.title = title;
    }
    task.notes = notes;
    // A non-empty timing needs all three fields; "2026-12-17T09:00:00+08:00||timed" gives a start,
    // no end and a timed task, and any third field other than "allDay" means timed.
    if (!timing.isEmpty()) {
        const QStringList parts = timing.split(u'|');
        task.start = isoOrNone(parts.at(0));
        task.end = isoOrNone(parts.at(1));
        task.allDay = parts.at(2) == u"allDay";
    }
    return task;
}

// Renders in the given zone, so the expected strings carry that zone's offset; "-" marks an unset
// instant.
QString instantText(const std::optional<Instant> &instant, const QTimeZone &zone)
{
    return instant ? instant->toDateTime(zone)->toString(Qt::ISODate) : QStringLiteral("-");
}

// title|notes|folder|start|end|allDay|priority|completed
QString describe(const TaskItem &task, const QTimeZone &zone)
{
    // Fields follow the order in the comment above; a task with no folder shows "-", and
    // completedAt goes last.
    return QStringList { task.title,
                         task.notes,
                         task.folderID.value_or(QStringLiteral("-")),
                         instantText(task.start, zone),
                         instantText(task.end, zone),
                         task.allDay ? QStringLiteral("allDay") : QStringLiteral("timed"),
                         QString::number(task.priority),
                         instantText(task.completedAt, zone) }
        .join(u'|');
}

// With an astral unit such as an emoji, each repeat adds two UTF-16 units, so 300 emoji are 600
// units long.
QString repeated(const QString &unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// Inserts the title through QJsonObject rather than by splicing text, so long or unusual strings
// are escaped correctly in the compact JSON.
QString withTitle(const QString &title)
{
    QJsonObject object = QJsonDocument::fromJson(changes().toUtf8()).object();
    object.insert(QStringLiteral("title"), title);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The mode is passed through exactly as given, which lets a row send a wrongly capitalised mode to
// the rules.
QString withNotes(const char *mode, const QString &notes)
{
    QJsonObject object = QJsonDocument::fromJson(changes().toUtf8()).object();
    object.insert(QStringLiteral("notesMode"), QString::fromUtf8(mode));
    object.insert(QStringLiteral("notes"), notes);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Parses a whole AI answer into proposals with a clock fixed at the workspace's now, the workspace
// folders and the Shanghai zone.
QList<VoiceTaskRules::Proposal> read(const QString &answer)
{
    const FakeClock clock(VoiceWorkspace::now());
    return VoiceTaskRules::proposals(answer, VoiceWorkspace::make().folders, std::nullopt, QTimeZone(shanghai), std::nullopt, clock);
}
} // namespace

class VoiceAnswerChangesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs each *_data function first and feeds its rows to the slot of the same name.
    void applyChanges_data();
    void applyChanges();
    void applyChangesRefuses_data();
    void applyChangesRefuses();
    void inputTaskStaysUnchanged();
    void damagedDatesStayDefined();
    void checkTimeChanges_data();
    void checkTimeChanges();
};

void VoiceAnswerChangesTest::applyChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("taskID");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("timing");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("expected");
    // When false, the result must keep the fixture's updatedAt, which shows that a change with no
    // real effect does not count as an edit.
    QTest::addColumn<bool>("touched"); // updatedAt moved to now

    // M1's fixture start and end as rendered in Shanghai; rows that leave the timing alone expect
    // them unchanged.
    const QString m1 = QStringLiteral("2026-12-17T14:00:00+08:00|2026-12-17T15:30:00+08:00");
    // 300 emoji are accepted although they take 600 UTF-16 units, so the title limit counts
    // characters, not code units; compare the 301 rows among the refusals.
    QTest::newRow("title of 300 astral characters") << shanghai << QStringLiteral("N") << QString() << QString()
                                                    << withTitle(repeated(QStringLiteral("😀"), 300))
                                                    << repeated(QStringLiteral("😀"), 300) + QStringLiteral("||-|-|-|allDay|0|-") << true;
    // " 周例会 " is stored as "周例会": the title is trimmed before it is saved.
    QTest::newRow("new title, trimmed") << shanghai << QStringLiteral("M1") << QString() << QString() << changes(R"("title":" 周例会 ")")
                                        << QStringLiteral("周例会||F-WORK|") + m1 + QStringLiteral("|timed|0|-") << true;
    // Appending to empty notes gives the text alone, with no leading separator.
    QTest::newRow("append to empty notes") << shanghai << QStringLiteral("M1") << QString() << QString() << withNotes("append", QStringLiteral("带电脑"))
                                           << QStringLiteral("周会|带电脑|F-WORK|") + m1 + QStringLiteral("|timed|0|-") << true;
    // Appended text is joined to the existing notes with a newline: "三楼" plus "带电脑" becomes
    // "三楼\n带电脑".
    QTest::newRow("append to notes") << shanghai << QStringLiteral("M1") << QStringLiteral("三楼") << QString() << withNotes("append", QStringLiteral("带电脑"))
                                     << QStringLiteral("周会|三楼\n带电脑|F-WORK|") + m1 + QStringLiteral("|timed|0|-") << true;
    // Appending an empty text changes nothing, so updatedAt keeps its old value.
    QTest::newRow("append nothing keeps notes and change time")
        << shanghai << QStringLiteral("M1") << QStringLiteral("三楼") << QString() << withNotes("append", QString())
        << QStringLiteral("周会|三楼|F-WORK|") + m1 + QStringLiteral("|timed|0|-") << false;
    // Replace with an empty text, clear with an empty text and clear with no notes member all end
    // with empty notes.
    QTest::newRow("replace with empty text") << shanghai << QStringLiteral("M1") << QStringLiteral("三楼") << QString() << withNotes("replace", QString())
                                             << QStringLiteral("周会||F-WORK|") + m1 + QStringLiteral("|timed|0|-") << true;
    QTest::newRow("clear with empty text") << shanghai << QStringLiteral("M1") << QStringLiteral("三楼") << QString() << withNotes("clear", QString())
                                           << QStringLiteral("周会||F-WORK|") + m1 + QStringLiteral("|timed|0|-") << true;
    QTest::newRow("clear without text") << shanghai << QStringLiteral("M1") << QStringLiteral("三楼") << QString() << changes(R"("notesMode":"clear")")
                                        << QStringLiteral("周会||F-WORK|") + m1 + QStringLiteral("|timed|0|-") << true;
    QTest::newRow("priority") << shanghai << QStringLiteral("M1") << QString() << QString() << changes(R"("priority":3)")
                              << QStringLiteral("周会||F-WORK|") + m1 + QStringLiteral("|timed|3|-") << true;
    // Setting the priority the task already has is not an edit, so updatedAt stays.
    QTest::newRow("same priority keeps the change time") << shanghai << QStringLiteral("M1") << QString() << QString() << changes(R"("priority":0)")
                                                         << QStringLiteral("周会||F-WORK|") + m1 + QStringLiteral("|timed|0|-") << false;
    // changeFolder without a folder name moves the task out of its folder.
    QTest::newRow("out of its folder") << shanghai << QStringLiteral("M1") << QString() << QString() << changes(R"("changeFolder":true)")
                                       << QStringLiteral("周会||-|") + m1 + QStringLiteral("|timed|0|-") << true;
    // The folder is named by title and resolved to its id: "家庭" becomes F-HOME.
    QTest::newRow("into another folder") << shanghai << QStringLiteral("M1") << QString() << QString() << changes(R"("changeFolder":true,"folder":"家庭")")
                                         << QStringLiteral("周会||F-HOME|") + m1 + QStringLiteral("|timed|0|-") << true;
    // Completing an already completed task keeps its completion time and its updatedAt.
    QTest::newRow("complete a completed task: its time stays")
        << shanghai << QStringLiteral("C") << QString() << QString() << changes(R"("completed":true)")
        << QStringLiteral("买牛奶||F-HOME|2026-12-15T00:00:00+08:00|-|allDay|0|2026-12-15T08:00:00+08:00") << false;
    // Completing an open task stamps completedAt with the change time, shown here as 10:00 in
    // Shanghai.
    QTest::newRow("complete an open task: now") << shanghai << QStringLiteral("M1") << QString() << QString() << changes(R"("completed":true)")
                                                << QStringLiteral("周会||F-WORK|") + m1 + QStringLiteral("|timed|0|2026-12-16T10:00:00+08:00") << true;
    // Reopening clears completedAt.
    QTest::newRow("reopen") << shanghai << QStringLiteral("C") << QString() << QString() << changes(R"("completed":false)")
                            << QStringLiteral("买牛奶||F-HOME|2026-12-15T00:00:00+08:00|-|allDay|0|-") << true;
    // shiftDay takes only the new day: M1's 14:00–15:30 on the 17th moves to the 24th with the
    // same times and 90-minute length, and it stays timed although the JSON says allDay.
    QTest::newRow("shiftDay keeps time and length") << shanghai << QStringLiteral("M1") << QString() << QString()
                                                    << changes(R"("timing":{"mode":"shiftDay","start":"2026-12-24","end":null,"allDay":true})")
                                                    << QStringLiteral("周会||F-WORK|2026-12-24T14:00:00+08:00|2026-12-24T15:30:00+08:00|timed|0|-") << true;
    // An all-day range moves by whole days and keeps its span: starting on the 25th it ends on the
    // 27th.
    QTest::newRow("shiftDay moves an all-day range by whole days")
        << shanghai << QStringLiteral("R") << QString() << QString() << changes(R"("timing":{"mode":"shiftDay","start":"2026-12-25","end":null,"allDay":true})")
        << QStringLiteral("出差||F-HOME|2026-12-25T00:00:00+08:00|2026-12-27T00:00:00+08:00|allDay|0|-") << true;
    // An unscheduled task shifted to a day becomes due that day as an all-day task with no end.
    QTest::newRow("shiftDay on an unscheduled task: due that day")
        << shanghai << QStringLiteral("N") << QString() << QString() << changes(R"("timing":{"mode":"shiftDay","start":"2026-12-24","end":null,"allDay":true})")
        << QStringLiteral("周会纪要||-|2026-12-24T00:00:00+08:00|-|allDay|0|-") << true;
    // The timing override gives a 09:00–09:05 task; shifting its start to 16:00 on the 18th keeps
    // the five minutes, so it ends at 16:05.
    QTest::newRow("shift keeps a five-minute length") << shanghai << QStringLiteral("M1") << QString()
                                                      << QStringLiteral("2026-12-17T09:00:00+08:00|2026-12-17T09:05:00+08:00|timed")
                                                      << changes(R"("timing":{"mode":"shift","start":"2026-12-18T16:00","end":null,"allDay":false})")
                                                      << QStringLiteral("周会||F-WORK|2026-12-18T16:00:00+08:00|2026-12-18T16:05:00+08:00|timed|0|-") << true;
    // A clock-time shift on an all-day task makes it timed at that time, with no end.
    QTest::newRow("shift to a time makes an all-day task timed") << shanghai << QStringLiteral("M2") << QString() << QString()
                                                                 << changes(R"("timing":{"mode":"shift","start":"2026-12-19T09:30","end":null,"allDay":false})")
                                                                 << QStringLiteral("周会||-|2026-12-19T09:30:00+08:00|-|timed|0|-") << true;
    // A timed due point with no end, shifted to a bare date with allDay true, becomes all-day at
    // midnight.
    QTest::newRow("shift to a day makes a timed due point all-day")
        << shanghai << QStringLiteral("M1") << QString() << QStringLiteral("2026-12-17T09:00:00+08:00||timed")
        << changes(R"("timing":{"mode":"shift","start":"2026-12-19","end":null,"allDay":true})")
        << QStringLiteral("周会||F-WORK|2026-12-19T00:00:00+08:00|-|allDay|0|-") << true;
    QTest::newRow("shift to a time on an unscheduled task") << shanghai << QStringLiteral("N") << QString() << QString()
                                                            << changes(R"("timing":{"mode":"shift","start":"2026-12-19T09:30","end":null,"allDay":false})")
                                                            << QStringLiteral("周会纪要||-|2026-12-19T09:30:00+08:00|-|timed|0|-") << true;
    // Mode none clears start and end and leaves the task marked all-day.
    QTest::newRow("none removes the schedule") << shanghai << QStringLiteral("M1") << QString() << QString()
                                               << changes(R"("timing":{"mode":"none","start":null,"end":null,"allDay":true})")
                                               << QStringLiteral("周会||F-WORK|-|-|allDay|0|-") << true;
    // A deadline is stored as the start with no end: R gets a timed start at 18:00.
    QTest::newRow("new timed deadline") << shanghai << QStringLiteral("R") << QString() << QString()
                                        << changes(R"("timing":{"mode":"deadline","start":null,"end":"2026-12-21T18:00","allDay":false})")
                                        << QStringLiteral("出差||F-HOME|2026-12-21T18:00:00+08:00|-|timed|0|-") << true;
    QTest::newRow("new range") << shanghai << QStringLiteral("N") << QString() << QString()
                               << changes(R"("timing":{"mode":"range","start":"2026-12-21","end":"2026-12-23","allDay":true})")
                               << QStringLiteral("周会纪要||-|2026-12-21T00:00:00+08:00|2026-12-23T00:00:00+08:00|allDay|0|-") << true;
    // Berlin moves its clocks forward on 29 March 2026; the wall time stays 14:00–15:00 and only
    // the offset changes from +01:00 to +02:00, so the start moves by 71 hours, not 72.
    QTest::newRow("Berlin: shiftDay over the clock change keeps the wall time")
        << berlin << QStringLiteral("M1") << QString() << QStringLiteral("2026-03-27T14:00:00+01:00|2026-03-27T15:00:00+01:00|timed")
        << changes(R"("timing":{"mode":"shiftDay","start":"2026-03-30","end":null,"allDay":true})")
        << QStringLiteral("周会||F-WORK|2026-03-30T14:00:00+02:00|2026-03-30T15:00:00+02:00|timed|0|-") << true;
    // The one-day range moves to the 29th and still ends one calendar day later, at midnight
    // +02:00, although that day is only 23 hours long.
    QTest::newRow("Berlin: all-day range over the clock change")
        << berlin << QStringLiteral("R") << QString() << QStringLiteral("2026-03-27T00:00:00+01:00|2026-03-28T00:00:00+01:00|allDay")
        << changes(R"("timing":{"mode":"shiftDay","start":"2026-03-29","end":null,"allDay":true})")
        << QStringLiteral("出差||F-HOME|2026-03-29T00:00:00+01:00|2026-03-30T00:00:00+02:00|allDay|0|-") << true;
}

// Besides the flattened fields, checks that identity, ordering, creation and deletion fields
// survive every edit unchanged.
void VoiceAnswerChangesTest::applyChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, taskID);
    QFETCH(QString, notes);
    QFETCH(QString, timing);
    QFETCH(QString, changes);
    QFETCH(QString, expected);
    QFETCH(bool, touched);

    const QTimeZone timeZone(zone);
    // An empty title keeps the fixture's title; notes and timing come from the row.
    const TaskItem task = fixtureTask(taskID, QString(), notes, timing);
    const TaskItem result = VoiceTaskRules::applyChanges(changesValue(changes), task, VoiceWorkspace::make().folders, VoiceWorkspace::now(), timeZone);
    QCOMPARE(describe(result, timeZone), expected);
    // touched rows expect the change time; the others expect the fixture's own updatedAt.
    QCOMPARE(result.updatedAt, touched ? VoiceWorkspace::now() : task.updatedAt);
    QCOMPARE(result.id, task.id);
    QCOMPARE(result.parentID, task.parentID);
    QCOMPARE(result.createdAt, task.createdAt);
    QCOMPARE(result.deletedAt, task.deletedAt);
    QCOMPARE(result.order, task.order);
}

void VoiceAnswerChangesTest::applyChangesRefuses_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("title"); // "" keeps the fixture's
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("message");

    // changes() with no members asks for nothing, which gets the message for nothing to change
    // rather than the one for an invalid answer.
    QTest::newRow("nothing at all") << shanghai << QString() << QString() << changes() << nothingMessage;
    // A notes text without notesMode counts as no change at all, but with another change beside it
    // the whole answer is refused as invalid.
    QTest::newRow("keep with a notes text only") << shanghai << QString() << QString() << changes(R"("notes":"带电脑")") << nothingMessage;
    QTest::newRow("keep with a notes text and a title")
        << shanghai << QString() << QString() << changes(R"("notes":"带电脑","title":"周例会")") << invalidMessage;
    // A title that is blank after trimming is refused, not stored as empty.
    QTest::newRow("blank title") << shanghai << QString() << QString() << changes(R"("title":" \n")") << invalidMessage;
    // One character over the 300 accepted above; the astral row shows that the limit counts
    // characters the same way.
    QTest::newRow("title of 301 characters") << shanghai << QString() << QString() << withTitle(repeated(QStringLiteral("字"), 301)) << invalidMessage;
    QTest::newRow("title of 301 astral characters") << shanghai << QString() << QString() << withTitle(repeated(QStringLiteral("😀"), 301)) << invalidMessage;
    // Notes modes must match exactly; "Append" with a capital is not accepted.
    QTest::newRow("notes mode with a capital") << shanghai << QString() << QString() << withNotes("Append", QStringLiteral("x")) << invalidMessage;
    // clear takes no text, while append and replace each need one.
    QTest::newRow("clear with a text") << shanghai << QString() << QString() << withNotes("clear", QStringLiteral("x")) << invalidMessage;
    QTest::newRow("append without a text") << shanghai << QString() << QString() << changes(R"("notesMode":"append")") << invalidMessage;
    QTest::newRow("replace without a text") << shanghai << QString() << QString() << changes(R"("notesMode":"replace")") << invalidMessage;
    // A single appended text over 10,000 characters is refused.
    QTest::newRow("append of 10,001 characters") << shanghai << QString() << QString() << withNotes("append", repeated(QStringLiteral("字"), 10001))
                                                 << invalidMessage;
    // 6,000 existing characters, the newline separator and 4,000 appended make 10,001, so the
    // limit applies to the joined notes.
    QTest::newRow("appended notes over 10,000") << shanghai << QString() << repeated(QStringLiteral("字"), 6000)
                                                << withNotes("append", repeated(QStringLiteral("字"), 4000)) << invalidMessage;
    // Priority must lie between 0 and 3; both out-of-range ends are refused.
    QTest::newRow("priority 4") << shanghai << QString() << QString() << changes(R"("priority":4)") << invalidMessage;
    QTest::newRow("priority -1") << shanghai << QString() << QString() << changes(R"("priority":-1)") << invalidMessage;
    // A folder name that matches no workspace folder is refused rather than ignored.
    QTest::newRow("unknown folder") << shanghai << QString() << QString() << changes(R"("changeFolder":true,"folder":"学习")") << invalidMessage;
    // A folder with no changeFolder flag is refused even when another valid change comes with it.
    QTest::newRow("folder without changeFolder") << shanghai << QString() << QString() << changes(R"("folder":"家庭","priority":1)") << invalidMessage;
    // Timing errors get the date message: shiftDay needs allDay true and a bare date, shift takes
    // no end and needs a start, and a bare date needs allDay true.
    QTest::newRow("shiftDay not all-day") << shanghai << QString() << QString()
                                          << changes(R"("timing":{"mode":"shiftDay","start":"2026-12-24","end":null,"allDay":false})") << dateMessage;
    QTest::newRow("shift with an end") << shanghai << QString() << QString()
                                       << changes(R"("timing":{"mode":"shift","start":"2026-12-24T10:00","end":"2026-12-24T11:00","allDay":false})")
                                       << dateMessage;
    QTest::newRow("shift without a start") << shanghai << QString() << QString()
                                           << changes(R"("timing":{"mode":"shift","start":null,"end":null,"allDay":false})") << dateMessage;
    QTest::newRow("shift to a day while timed") << shanghai << QString() << QString()
                                                << changes(R"("timing":{"mode":"shift","start":"2026-12-24","end":null,"allDay":false})") << dateMessage;
    QTest::newRow("shiftDay to a date-time") << shanghai << QString() << QString()
                                             << changes(R"("timing":{"mode":"shiftDay","start":"2026-12-24T10:00","end":null,"allDay":true})") << dateMessage;
    // 02:30 on 29 March 2026 does not exist in Berlin because the clocks jump from 02:00 to 03:00,
    // so the shift is refused.
    QTest::newRow("Berlin: shift into the skipped hour")
        << berlin << QString() << QString() << changes(R"("timing":{"mode":"shift","start":"2026-03-29T02:30","end":null,"allDay":false})") << dateMessage;
    QTest::newRow("unknown timing mode") << shanghai << QString() << QString()
                                         << changes(R"("timing":{"mode":"weekly","start":"2026-12-24","end":null,"allDay":true})") << dateMessage;
    // An end before the start gets its own message, separate from the other timing errors.
    QTest::newRow("range ending before it starts") << shanghai << QString() << QString()
                                                   << changes(R"("timing":{"mode":"range","start":"2026-12-24T10:00","end":"2026-12-24T09:00","allDay":false})")
                                                   << endMessage;
    // The timing is valid, but the task already has a 301-character title, so the rules check the
    // whole resulting task and refuse it with the content message.
    QTest::newRow("deadline on a task whose title is too long")
        << shanghai << repeated(QStringLiteral("字"), 301) << QString()
        << changes(R"("timing":{"mode":"deadline","start":"2026-12-24","end":null,"allDay":true})") << contentMessage;
}

// Every row edits M1; the test fails if applyChanges returns, and otherwise compares the message
// of the DataIssue it throws.
void VoiceAnswerChangesTest::applyChangesRefuses()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, title);
    QFETCH(QString, notes);
    QFETCH(QString, changes);
    QFETCH(QString, message);

    const TaskItem task = fixtureTask(QStringLiteral("M1"), title, notes, QString());
    try {
        (void)VoiceTaskRules::applyChanges(changesValue(changes), task, VoiceWorkspace::make().folders, VoiceWorkspace::now(), QTimeZone(zone));
        QFAIL("the changes were accepted");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), message);
    }
}

// applyChanges works on its own copy: after a title change, clearing the notes and completing the
// task, the input still equals the copy taken before the call.
void VoiceAnswerChangesTest::inputTaskStaysUnchanged()
{
    const TaskItem task = fixtureTask(QStringLiteral("M1"), QString(), QStringLiteral("三楼"), QString());
    const TaskItem copy = task;
    (void)VoiceTaskRules::applyChanges(changesValue(changes(R"("title":"新","notesMode":"clear","completed":true)")), task, VoiceWorkspace::make().folders,
                                       VoiceWorkspace::now(), QTimeZone(shanghai));
    QVERIFY(task == copy);
}

// Each of these timing modes builds on the task's old start, so the results must still come out
// finite when that start is huge.
void VoiceAnswerChangesTest::damagedDatesStayDefined()
{
    // A task from another device whose dates lie far outside the calendar.
    TaskItem task = fixtureTask(QStringLiteral("M1"), QString(), QString(), QString());
    // 1e300 seconds lies far outside any calendar date.
    task.start = Instant::fromSecondsSinceReference(1e300);
    task.end = Instant::fromSecondsSinceReference(1e300);
    const QTimeZone zone(shanghai);
    for (const char *members : { R"("timing":{"mode":"shiftDay","start":"2026-12-24","end":null,"allDay":true})",
                                 R"("timing":{"mode":"shift","start":"2026-12-24T10:00","end":null,"allDay":false})",
                                 R"("timing":{"mode":"shift","start":"2026-12-24","end":null,"allDay":true})" }) {
        const TaskItem result = VoiceTaskRules::applyChanges(changesValue(changes(members)), task, VoiceWorkspace::make().folders, VoiceWorkspace::now(), zone);
        QVERIFY(result.start && result.start->isFinite());
        QVERIFY(!result.end || result.end->isFinite());
    }
    // Matching a target by title and date must also cope with the damaged dates: the damaged task
    // yields no candidates.
    VoiceTaskRules::Target target;
    target.title = QStringLiteral("周会");
    target.date = QStringLiteral("2026-12-17");
    QVERIFY(VoiceTaskRules::candidates(target, {}, { task }, zone).isEmpty());
}

void VoiceAnswerChangesTest::checkTimeChanges_data()
{
    using VoiceAnswers::actions;
    using VoiceAnswers::target;
    using VoiceAnswers::update;

    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<bool>("refused");

    // The same deadline tomorrow, once as a bare date and once with 15:00, so rows can pair either
    // one with a transcript.
    const QString allDayTomorrow = changes(R"("timing":{"mode":"deadline","start":"2026-12-17","end":null,"allDay":true})");
    const QString timedTomorrow = changes(R"("timing":{"mode":"deadline","start":"2026-12-17T15:00","end":null,"allDay":false})");
    const QString meeting = target();
    const QString minutes = target(R"("title":"周会纪要")");

    // The transcript asks for "下午三点" (three in the afternoon), so a date-only change is refused,
    // while the timed one below passes.
    QTest::newRow("afternoon asked, day given") << actions({ update(meeting, allDayTomorrow) }) << QStringLiteral("把周会改到明天下午三点") << true;
    QTest::newRow("afternoon asked, time given") << actions({ update(meeting, timedTomorrow) }) << QStringLiteral("把周会改到明天下午三点") << false;
    // A clock time counts as asking for a time whether it uses an ASCII or a full-width colon.
    QTest::newRow("clock time with a colon") << actions({ update(meeting, allDayTomorrow) }) << QStringLiteral("周会改成明天14:30") << true;
    QTest::newRow("clock time with a full-width colon") << actions({ update(meeting, allDayTomorrow) }) << QStringLiteral("周会推迟到明天14：30") << true;
    QTest::newRow("only a day asked") << actions({ update(meeting, allDayTomorrow) }) << QStringLiteral("把周会改到明天") << false;
    // A time word in a later clause after the comma is not tied to the move, so the date-only
    // change passes.
    QTest::newRow("time in a clause of its own") << actions({ update(meeting, allDayTomorrow) }) << QStringLiteral("把周会改到明天，下午记得带电脑") << false;
    // With a single update, a clause that does not name its title is still attributed to it.
    QTest::newRow("one update, clause not naming it") << actions({ update(meeting, allDayTomorrow) }) << QStringLiteral("那个会挪到明天下午") << true;
    // With two updates and no title named in the clause, neither can be blamed, so nothing is
    // refused.
    QTest::newRow("two updates, clause naming neither")
        << actions({ update(meeting, allDayTomorrow), update(target(R"("title":"出差")"), allDayTomorrow) }) << QStringLiteral("那个会挪到明天下午") << false;
    // "周会纪要" contains "周会"; the longer matching title owns the clause, so only the minutes update
    // is checked, and its timed change passes.
    QTest::newRow("the longer title owns the clause") << actions({ update(meeting, allDayTomorrow), update(minutes, timedTomorrow) })
                                                      << QStringLiteral("把周会纪要挪到三点") << false;
    // Swapping the timings leaves the minutes with a date-only change, which is now refused.
    QTest::newRow("the longer title's own day-only change")
        << actions({ update(meeting, timedTomorrow), update(minutes, allDayTomorrow) }) << QStringLiteral("把周会纪要挪到三点") << true;
    // Only new dates are checked: removing the schedule or leaving timing out is never refused.
    QTest::newRow("removing the schedule is not checked")
        << actions({ update(meeting, changes(R"("timing":{"mode":"none","start":null,"end":null,"allDay":true})")) }) << QStringLiteral("把周会改到下午")
        << false;
    QTest::newRow("no timing is not checked") << actions({ update(meeting, changes(R"("priority":2)")) }) << QStringLiteral("把周会改到下午") << false;
    // The time word must come within 60 characters after the change word; 61 filler characters put
    // it out of reach, and exactly 60 are still checked and refused.
    QTest::newRow("more than 60 characters between") << actions({ update(meeting, allDayTomorrow) })
                                                     << QStringLiteral("周会改到") + repeated(QStringLiteral("很"), 61) + QStringLiteral("下午") << false;
    QTest::newRow("60 characters between") << actions({ update(meeting, allDayTomorrow) })
                                           << QStringLiteral("周会改到") + repeated(QStringLiteral("很"), 60) + QStringLiteral("下午") << true;
    // Creates and deletes are skipped; only updates are checked.
    QTest::newRow("creates and deletes are not checked")
        << actions({ VoiceAnswers::create(VoiceAnswers::draft(R"("mode":"deadline","start":"2026-12-17")")), VoiceAnswers::remove(meeting) })
        << QStringLiteral("把周会改到明天下午三点") << false;
    QTest::newRow("no actions") << actions({}) << QStringLiteral("把周会改到明天下午三点") << false;
}

// Parses the answer with the fixed clock, then expects either a normal return or a DataIssue with
// the time message, as the row's refused flag says.
void VoiceAnswerChangesTest::checkTimeChanges()
{
    QFETCH(QString, answer);
    QFETCH(QString, transcript);
    QFETCH(bool, refused);

    const QList<VoiceTaskRules::Proposal> proposals = read(answer);
    try {
        VoiceTaskRules::checkTimeChanges(proposals, transcript);
        QVERIFY(!refused);
    } catch (const DataIssue &issue) {
        QVERIFY(refused);
        QCOMPARE(issue.message(), timeMessage);
    }
}

QTEST_GUILESS_MAIN(VoiceAnswerChangesTest)
#include "voiceanswerchangestest.moc"
