/*
 * Tests how VoiceTaskRules::proposals turns an AI's JSON answer into create, update and delete
 * proposals, and which answers it refuses. Each call goes through read, which passes the Shanghai
 * zone and a clock fixed to the workspace's current time, and maps a null default folder or
 * transcript to nullopt. The proposals rows reduce each result to a short text with describe and
 * compare the lists. proposalFields looks at the decoded fields directly. refusals and
 * hostileAnswers expect a DataIssue whose message equals one of the fixed messages below.
 */
#include "voice/rules/voicetaskrules.h"

#include "data/model/dataissue.h"

#include "builders.h"
#include "fakeclock.h"
#include "voiceanswers.h"
#include "voiceworkspace.h"

#include <QtTest>

using namespace VoiceAnswers;

namespace {
const QByteArray shanghai("Asia/Shanghai");

// The refusal slots compare these texts exactly with DataIssue::message, so each must match what
// proposals throws word for word.
const QString invalidMessage = QStringLiteral("AI返回的任务操作无效，未执行任何变更，请重试。");
const QString targetFolderMessage = QStringLiteral("原文件夹无法唯一匹配，请重新录入。");
const QString contentMessage = QStringLiteral("AI返回了无效的任务内容，未添加任何任务。");
const QString draftFolderMessage = QStringLiteral("AI指定的文件夹无法唯一匹配，请重试。");
const QString folderGoneMessage = QStringLiteral("原文件夹已变更，请重新录入。");
const QString dateMessage = QStringLiteral("AI返回的日期或时间范围无效，未执行任务操作。");
const QString formatMessage = QStringLiteral("AI返回的任务格式不完整，请重试。");
const QString nothingMessage = QStringLiteral("没有明确要修改的内容，请补充要求后重新录入。");
const QString timeMessage = QStringLiteral("新时刻未完整识别，未执行修改，请重新整理并核对时刻。");

QString repeated(const QString &unit, int count)
{
    // Joins count copies of unit; a count of zero gives an empty string.
    QString text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// A JSON string literal of the text.
QString quoted(const QString &text)
{
    // Serialises a one-element array and strips the brackets, leaving the JSON string literal with
    // its quotes and escapes: for text ab the array is ["ab"] and the result is "ab" with its
    // quotes.
    const QString array = QString::fromUtf8(QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

QString targetTitled(const QString &title)
{
    // Builds a target with only a title and every other member null, for the rows that test the
    // title's length limit.
    return QStringLiteral(R"({"title":)") + quoted(title) + QStringLiteral(R"(,"date":null,"folder":null,"completed":null})");
}

// The answer with an ignored member of spaces that makes it exactly `bytes` UTF-8 bytes long.
QString paddedTo(const QString &answer, qsizetype bytes, const QString &unit = QStringLiteral(" "))
{
    // Drops the answer's closing brace and opens an extra pad member; head and tail are measured
    // in UTF-8 bytes, and the gap between them is filled.
    const QString head = answer.left(answer.size() - 1) + QStringLiteral(R"(,"pad":")");
    const QString tail = QStringLiteral("\"}");
    const qsizetype missing = bytes - head.toUtf8().size() - tail.toUtf8().size();
    const qsizetype unitBytes = unit.toUtf8().size();
    // For 100000 bytes, a 60-byte head and a 2-byte tail, missing is 99938. With unit 中 at 3 bytes
    // that is 33312 units plus 2 spaces, which reaches the target exactly.
    return head + repeated(QStringLiteral(" "), int(missing % unitBytes)) + repeated(unit, int(missing / unitBytes)) + tail;
}

QString nested(int depth)
{
    // Puts depth opening brackets before depth closing ones, so nested(3) is [[[]]].
    return repeated(QStringLiteral("["), depth) + repeated(QStringLiteral("]"), depth);
}

QStringList creates(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        // Titles differ by index, so the merging of identical creates does not collapse them into
        // one.
        list.append(create(draft(QStringLiteral(R"("title":"任务%1")").arg(i).toUtf8().constData())));
    }
    return list;
}

QString describe(const VoiceTaskRules::Proposal &proposal)
{
    // A create shows its title, its folder ID or -, and its start as ISO text in Shanghai or -; an
    // update or delete shows only its target's title.
    switch (proposal.kind) {
    case VoiceTaskRules::Kind::Create:
        return QStringLiteral("create:") + proposal.task->title + u'|' + proposal.task->folderID.value_or(QStringLiteral("-")) + u'|'
            + (proposal.task->start ? proposal.task->start->toDateTime(QTimeZone(shanghai))->toString(Qt::ISODate) : QStringLiteral("-"));
    case VoiceTaskRules::Kind::Update:
        return QStringLiteral("update:") + proposal.target->title;
    case VoiceTaskRules::Kind::Delete:
        return QStringLiteral("delete:") + proposal.target->title;
    }
    return QString();
}

std::optional<QString> noneIfNull(const QString &text)
{
    // Only a null QString means not given; an empty but non-null string is passed on as a value.
    return text.isNull() ? std::nullopt : std::optional(text);
}

QList<VoiceTaskRules::Proposal> read(const QString &answer, const QList<TaskFolder> &folders, const QString &defaultFolder, const QString &transcript)
{
    // The fixed clock gives proposals the same current time on each run.
    const FakeClock clock(VoiceWorkspace::now());
    return VoiceTaskRules::proposals(answer, folders, noneIfNull(defaultFolder), QTimeZone(shanghai), noneIfNull(transcript), clock);
}

QList<TaskFolder> twinFolders()
{
    QList<TaskFolder> folders = VoiceWorkspace::make().folders;
    // The added folder has the same name as a workspace folder that maps to F-WORK, so a target
    // naming it cannot be matched to one folder.
    folders.append(Builders::makeFolder(QStringLiteral("F-TWIN"), QStringLiteral("工作")));
    return folders;
}
} // namespace

class VoiceAnswerFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void proposals_data();
    void proposals();
    void proposalFields();
    void refusals_data();
    void refusals();
    void hostileAnswers_data();
    void hostileAnswers();
};

void VoiceAnswerFormatTest::proposals_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("defaultFolder"); // null for none
    QTest::addColumn<QString>("transcript"); // null for none
    QTest::addColumn<QStringList>("expected");

    const QString meeting = target();
    const QString priorityChange = changes(R"("priority":2)");

    // An empty actions array is accepted and yields no proposals, even when a transcript is given.
    QTest::newRow("no actions") << actions({}) << QString() << QStringLiteral("把周会改到明天下午三点") << QStringList();
    // An answer in the older tasks format is still read; its drafts become creates in order.
    QTest::newRow("older format, no tasks") << olderFormat({}) << QString() << QString() << QStringList();
    // The default folder applies only to drafts without a folder: 买菜 goes to F-HOME, while 买面包
    // names 工作 and goes to F-WORK.
    QTest::newRow("older format") << olderFormat({ draft(), draft(R"("title":"买面包","folder":"工作")") }) << QStringLiteral("F-HOME") << QString()
                                  << QStringList { QStringLiteral("create:买菜|F-HOME|-"), QStringLiteral("create:买面包|F-WORK|-") };
    // A draft with mode none but a date becomes a deadline that starts at local midnight on that
    // day.
    QTest::newRow("older format: a dated none becomes a deadline") << olderFormat({ draft(R"("start":"2026-12-17")") }) << QString() << QString()
                                                                   << QStringList { QStringLiteral("create:买菜|-|2026-12-17T00:00:00+08:00") };
    // The transcript asks for a time of day, but the older format skips the check that refuses a
    // day-only timing in that case, which is the timeMessage row in refusals.
    QTest::newRow("older format: no time-change check")
        << olderFormat({ draft(R"("mode":"deadline","start":"2026-12-17")") }) << QString() << QStringLiteral("把周会改到明天下午三点")
        << QStringList { QStringLiteral("create:买菜|-|2026-12-17T00:00:00+08:00") };
    // When an answer has both tasks and actions, actions is read and the tasks draft is dropped.
    QTest::newRow("both keys: the current format, tasks ignored")
        << QStringLiteral(R"({"tasks":[)") + draft() + QStringLiteral(R"(],"actions":[]})") << QString() << QString() << QStringList();
    // Proposals keep the order of the actions array; they are not grouped by kind.
    QTest::newRow("create, update and delete in spoken order")
        << actions({ create(draft()), update(meeting, priorityChange), remove(target(R"("title":"出差")")) }) << QString() << QString()
        << QStringList { QStringLiteral("create:买菜|-|-"), QStringLiteral("update:周会"), QStringLiteral("delete:出差") };
    QTest::newRow("a create goes into the default folder")
        << actions({ create(draft()) }) << QStringLiteral("F-WORK") << QString() << QStringList { QStringLiteral("create:买菜|F-WORK|-") };
    QTest::newRow("a dated none create becomes a deadline") << actions({ create(draft(R"("end":"2026-12-18")")) }) << QString() << QString()
                                                            << QStringList { QStringLiteral("create:买菜|-|2026-12-18T00:00:00+08:00") };
    // Drafts that differ only by a trailing space in the title count as identical and give one
    // create; a note that differs keeps both.
    QTest::newRow("identical creates give one") << actions({ create(draft()), create(draft(R"("title":"买菜 ")")) }) << QString() << QString()
                                                << QStringList { QStringLiteral("create:买菜|-|-") };
    QTest::newRow("creates differing in notes give two") << actions({ create(draft()), create(draft(R"("notes":"牛奶")")) }) << QString() << QString()
                                                         << QStringList { QStringLiteral("create:买菜|-|-"), QStringLiteral("create:买菜|-|-") };
    // A JSON null task on an update is read as absent, so it does not break the rule that an
    // update carries no task.
    QTest::newRow("a null task on an update counts as not given") << QStringLiteral(R"({"actions":[{"kind":"update","target":)") + meeting
            + QStringLiteral(R"(,"task":null,"changes":)") + priorityChange
            + QStringLiteral("}]}") << QString() << QString() << QStringList { QStringLiteral("update:周会") };
    // Keys the format does not list are ignored at any level, including id inside the target.
    QTest::newRow("keys the format does not list are ignored")
        << QStringLiteral(R"({"id":1,"actions":[{"kind":"delete","id":"X","target":{"title":"周会","id":"M1"}}]})") << QString() << QString()
        << QStringList { QStringLiteral("delete:周会") };
    // Twenty is the largest number of actions accepted; 21 is refused in refusals.
    QTest::newRow("20 actions") << actions(creates(20)) << QString() << QString() << [] {
        QStringList lines;
        for (int i = 0; i < 20; ++i) {
            lines.append(QStringLiteral("create:任务%1|-|-").arg(i));
        }
        return lines;
    }();
    // The 300 limit counts user-perceived characters. 299 family emoji, each several code points
    // joined by ZWJ, plus one character pass, as do 300 letters that each carry five combining
    // marks.
    QTest::newRow("target title of 300 characters") << actions({ remove(targetTitled(repeated(QStringLiteral("会"), 300))) }) << QString() << QString()
                                                    << QStringList { QStringLiteral("delete:") + repeated(QStringLiteral("会"), 300) };
    QTest::newRow("target title of 300 with ZWJ emoji")
        << actions({ remove(targetTitled(QStringLiteral("会") + repeated(QStringLiteral("👨‍👩‍👧"), 299))) }) << QString() << QString()
        << QStringList { QStringLiteral("delete:会") + repeated(QStringLiteral("👨‍👩‍👧"), 299) };
    QTest::newRow("target title of 300 letters with many marks")
        << actions({ remove(targetTitled(repeated(QStringLiteral("a\u0300\u0301\u0302\u0303\u0304"), 300))) }) << QString() << QString()
        << QStringList { QStringLiteral("delete:") + repeated(QStringLiteral("a\u0300\u0301\u0302\u0303\u0304"), 300) };
    // The target date is trimmed before it is parsed, and a folder name that matches exactly one
    // folder is accepted.
    QTest::newRow("target with a day and a unique folder") << actions({ remove(target(R"("date":" 2026-12-17 ","folder":"工作","completed":false)")) })
                                                           << QString() << QString() << QStringList { QStringLiteral("delete:周会") };
    // 100,000 UTF-8 bytes is the largest size accepted, whatever the byte width of the characters;
    // 100,001 is refused.
    QTest::newRow("exactly 100,000 bytes") << paddedTo(actions({ create(draft()) }), 100000) << QString() << QString()
                                           << QStringList { QStringLiteral("create:买菜|-|-") };
    QTest::newRow("exactly 100,000 bytes of three-byte characters")
        << paddedTo(actions({ create(draft()) }), 100000, QStringLiteral("中")) << QString() << QString() << QStringList { QStringLiteral("create:买菜|-|-") };
    // An escaped surrogate pair decodes to a single emoji in the title.
    QTest::newRow("escaped surrogate pair") << actions({ create(draft(R"("title":"\ud83d\ude00买菜")")) }) << QString() << QString()
                                            << QStringList { QStringLiteral("create:😀买菜|-|-") };
    // Nesting 500 deep inside an ignored member is within the depth limit; 3000 deep is refused in
    // hostileAnswers.
    QTest::newRow("nesting inside an ignored key") << QStringLiteral(R"({"actions":[],"x":)") + nested(500) + u'}' << QString() << QString() << QStringList();
    // With a duplicate key only the last value is read, so the earlier invalid 5 does no harm.
    QTest::newRow("duplicate key: the last one counts") << QStringLiteral(R"({"actions":5,"actions":[)") + create(draft()) + QStringLiteral("]}") << QString()
                                                        << QString() << QStringList { QStringLiteral("create:买菜|-|-") };
    // The transcript asks for a time of day, and the check passes because the new timing carries
    // one, 15:00.
    QTest::newRow("time check passes with a time of day")
        << actions({ update(meeting, changes(R"("timing":{"mode":"deadline","start":"2026-12-17T15:00","end":null,"allDay":false})")) }) << QString()
        << QStringLiteral("把周会改到明天下午三点") << QStringList { QStringLiteral("update:周会") };
}

void VoiceAnswerFormatTest::proposals()
{
    QFETCH(QString, answer);
    QFETCH(QString, defaultFolder);
    QFETCH(QString, transcript);
    QFETCH(QStringList, expected);

    QStringList described;
    for (const VoiceTaskRules::Proposal &proposal : read(answer, VoiceWorkspace::make().folders, defaultFolder, transcript)) {
        described.append(describe(proposal));
    }
    QCOMPARE(described, expected);
}

void VoiceAnswerFormatTest::proposalFields()
{
    // The fields each kind carries are checked: a create has only task, an update has target and
    // changes, and a delete has only target.
    const QString answer = actions({ create(draft(R"("priority":2)")), update(target(R"("date":"2026-12-17")"), changes(R"("title":" 周例会 ","priority":1)")),
                                     remove(target(R"("title":"出差","completed":false)")) });
    const QList<VoiceTaskRules::Proposal> result = read(answer, VoiceWorkspace::make().folders, QString(), QString());
    QCOMPARE(result.size(), 3);

    QVERIFY(result.at(0).task && !result.at(0).target && !result.at(0).changes);
    QCOMPARE(result.at(0).task->priority, 2);

    QVERIFY(!result.at(1).task && result.at(1).target && result.at(1).changes);
    QCOMPARE(result.at(1).target->date, std::optional<QString>(QStringLiteral("2026-12-17")));
    QCOMPARE(result.at(1).changes->title, std::optional<QString>(QStringLiteral(" 周例会 "))); // as written, untrimmed
    QCOMPARE(result.at(1).changes->priority, std::optional<qint64>(1));

    QVERIFY(!result.at(2).task && result.at(2).target && !result.at(2).changes);
    QCOMPARE(result.at(2).target->completed, std::optional<bool>(false));
}

void VoiceAnswerFormatTest::refusals_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QList<TaskFolder>>("folders");
    QTest::addColumn<QString>("defaultFolder");
    QTest::addColumn<QString>("transcript");
    QTest::addColumn<QString>("message");

    const QList<TaskFolder> folders = VoiceWorkspace::make().folders;
    const QString meeting = target();
    const QString priorityChange = changes(R"("priority":2)");

    // One byte over the limit is refused with the general invalid message, whatever the character
    // width.
    QTest::newRow("100,001 bytes") << paddedTo(actions({}), 100001) << folders << QString() << QString() << invalidMessage;
    QTest::newRow("100,001 bytes of three-byte characters")
        << paddedTo(actions({}), 100001, QStringLiteral("中")) << folders << QString() << QString() << invalidMessage;
    // The answer must be exactly one JSON object: prose, a top-level array and Markdown fences
    // around the object are refused.
    QTest::newRow("no JSON") << QStringLiteral("好的，已为您添加") << folders << QString() << QString() << invalidMessage;
    QTest::newRow("array at the top") << QStringLiteral("[]") << folders << QString() << QString() << invalidMessage;
    QTest::newRow("Markdown around the object") << QStringLiteral("```json\n") + actions({}) + QStringLiteral("\n```") << folders << QString() << QString()
                                                << invalidMessage;
    QTest::newRow("no actions key") << QStringLiteral(R"({"action":[]})") << folders << QString() << QString() << invalidMessage;
    // More than 20 actions refuses the whole answer rather than cutting it short.
    QTest::newRow("21 actions") << actions(creates(21)) << folders << QString() << QString() << invalidMessage;
    // Kind is matched case-sensitively and must be one of create, update and delete.
    QTest::newRow("kind with a capital") << QStringLiteral(R"({"actions":[{"kind":"Create","task":)") + draft() + QStringLiteral("}]}") << folders << QString()
                                         << QString() << invalidMessage;
    QTest::newRow("unknown kind") << QStringLiteral(R"({"actions":[{"kind":"move","target":)") + meeting + QStringLiteral("}]}") << folders << QString()
                                  << QString() << invalidMessage;
    // Each kind has fixed members: an update needs target and changes but no task, a delete takes
    // no changes, and a create needs a task but no target.
    QTest::newRow("update carrying a task") << QStringLiteral(R"({"actions":[{"kind":"update","target":)") + meeting + QStringLiteral(R"(,"task":)") + draft()
            + QStringLiteral(R"(,"changes":)") + priorityChange + QStringLiteral("}]}")
                                            << folders << QString() << QString() << invalidMessage;
    QTest::newRow("update without a target") << QStringLiteral(R"({"actions":[{"kind":"update","changes":)") + priorityChange + QStringLiteral("}]}") << folders
                                             << QString() << QString() << invalidMessage;
    QTest::newRow("update without changes") << QStringLiteral(R"({"actions":[{"kind":"update","target":)") + meeting + QStringLiteral("}]}") << folders
                                            << QString() << QString() << invalidMessage;
    QTest::newRow("delete carrying changes") << QStringLiteral(R"({"actions":[{"kind":"delete","target":)") + meeting + QStringLiteral(R"(,"changes":)")
            + priorityChange + QStringLiteral("}]}")
                                             << folders << QString() << QString() << invalidMessage;
    QTest::newRow("create carrying a target") << QStringLiteral(R"({"actions":[{"kind":"create","target":)") + meeting + QStringLiteral(R"(,"task":)") + draft()
            + QStringLiteral("}]}") << folders << QString()
                                              << QString() << invalidMessage;
    QTest::newRow("create without a task") << QStringLiteral(R"({"actions":[{"kind":"create"}]})") << folders << QString() << QString() << invalidMessage;
    // A target title made only of punctuation and spaces is refused.
    QTest::newRow("target title of punctuation only") << actions({ remove(target(R"("title":"「」！ …")")) }) << folders << QString() << QString()
                                                      << invalidMessage;
    QTest::newRow("target title of 301 characters") << actions({ remove(targetTitled(repeated(QStringLiteral("会"), 301))) }) << folders << QString()
                                                    << QString() << invalidMessage;
    QTest::newRow("target title of 301 with ZWJ emoji")
        << actions({ remove(targetTitled(QStringLiteral("会") + repeated(QStringLiteral("👨‍👩‍👧"), 300))) }) << folders << QString() << QString()
        << invalidMessage;
    QTest::newRow("target title of 301 letters with marks")
        << actions({ remove(targetTitled(repeated(QStringLiteral("a\u0300\u0301"), 301))) }) << folders << QString() << QString() << invalidMessage;
    // A target date must be a plain, valid day with no time.
    QTest::newRow("target date with a time") << actions({ remove(target(R"("date":"2026-12-17T10:00")")) }) << folders << QString() << QString()
                                             << invalidMessage;
    QTest::newRow("target date 30 February") << actions({ remove(target(R"("date":"2026-02-30")")) }) << folders << QString() << QString() << invalidMessage;
    // A folder name shared by two folders, or one that matches no folder because of a trailing
    // space, gets the target-folder message. Unlike the date, the folder name is not trimmed.
    QTest::newRow("target folder shared by two") << actions({ remove(target(R"("folder":"工作")")) }) << twinFolders() << QString() << QString()
                                                 << targetFolderMessage;
    QTest::newRow("target folder with a trailing space")
        << actions({ remove(target(R"("folder":"工作 ")")) }) << folders << QString() << QString() << targetFolderMessage;
    // notesMode is case-sensitive, so Keep with a capital fails with the general message.
    QTest::newRow("changes that fail the probe") << actions({ update(meeting, changes(R"("notesMode":"Keep","priority":1)")) }) << folders << QString()
                                                 << QString() << invalidMessage;
    // Changes that alter nothing get their own message rather than yielding an empty update.
    QTest::newRow("changes that change nothing") << actions({ update(meeting, changes()) }) << folders << QString() << QString() << nothingMessage;
    QTest::newRow("changes with a bad shift date") << actions(
        { update(meeting, changes(R"("timing":{"mode":"shiftDay","start":"2026-13-01","end":null,"allDay":true})")) })
                                                   << folders << QString() << QString() << dateMessage;
    // Create content has its own checks and messages: priority 4 is out of range, an unknown
    // folder, a default folder ID that no longer exists, and start and end on different days.
    QTest::newRow("create with priority 4") << actions({ create(draft(R"("priority":4)")) }) << folders << QString() << QString() << contentMessage;
    QTest::newRow("create in an unknown folder") << actions({ create(draft(R"("folder":"学习")")) }) << folders << QString() << QString() << draftFolderMessage;
    QTest::newRow("create while the default folder is gone")
        << actions({ create(draft()) }) << folders << QStringLiteral("GONE") << QString() << folderGoneMessage;
    QTest::newRow("create with two different days") << actions({ create(draft(R"("start":"2026-12-17","end":"2026-12-18")")) }) << folders << QString()
                                                    << QString() << dateMessage;
    // In the older format the count limit still holds but gives the format message, and a draft
    // that lacks required members cannot be decoded.
    QTest::newRow("older format with 21 drafts") << olderFormat(QStringList(21, draft())) << folders << QString() << QString() << formatMessage;
    QTest::newRow("older format undecodable") << QStringLiteral(R"({"tasks":[{"title":"买菜"}]})") << folders << QString() << QString() << invalidMessage;
    // The transcript asks for a time of day, so a day-only, all-day timing is refused with the
    // time message.
    QTest::newRow("day given where a time was asked") << actions(
        { update(meeting, changes(R"("timing":{"mode":"shiftDay","start":"2026-12-18","end":null,"allDay":true})")) })
                                                      << folders << QString() << QStringLiteral("把周会改到后天下午三点") << timeMessage;
    // The capitalised kind in the second action is caught before the first action's unknown folder
    // is checked, because the whole answer is decoded before any check runs.
    QTest::newRow("the whole answer is decoded before any check") << QStringLiteral(R"({"actions":[)") + remove(target(R"("folder":"学习")"))
            + QStringLiteral(R"(,{"kind":"Delete","target":)") + meeting + QStringLiteral("}]}")
                                                                  << folders << QString() << QString() << invalidMessage;
    // After decoding, actions are checked in order and the first failure sets the message: the
    // unknown target folder, not the later priority 9.
    QTest::newRow("the first failing action decides") << actions({ remove(target(R"("folder":"学习")")), create(draft(R"("priority":9)")) }) << folders
                                                      << QString() << QString() << targetFolderMessage;
}

void VoiceAnswerFormatTest::refusals()
{
    QFETCH(QString, answer);
    QFETCH(QList<TaskFolder>, folders);
    QFETCH(QString, defaultFolder);
    QFETCH(QString, transcript);
    QFETCH(QString, message);

    // The result is discarded; returning without a DataIssue fails the row.
    try {
        (void)read(answer, folders, defaultFolder, transcript);
        QFAIL("the answer was accepted");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), message);
    }
}

void VoiceAnswerFormatTest::hostileAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");

    const QString meeting = target();
    // Wraps raw action text in the actions envelope without the builders, so members of the wrong
    // type can be written.
    const auto action = [](const char *members) -> QString { return QStringLiteral(R"({"actions":[)") + QString::fromUtf8(members) + QStringLiteral("]}"); };

    // The top level must be an object: empty text, white space, null, a string and a number are
    // each refused.
    QTest::newRow("empty text") << QString() << invalidMessage;
    QTest::newRow("white space only") << QStringLiteral(" \n\t ") << invalidMessage;
    QTest::newRow("null") << QStringLiteral("null") << invalidMessage;
    QTest::newRow("a string") << QStringLiteral(R"("actions")") << invalidMessage;
    QTest::newRow("a number") << QStringLiteral("20") << invalidMessage;
    // Each member must have its expected JSON type; null, an object or a string where an array,
    // object, string or bool is required is refused.
    QTest::newRow("actions null") << QStringLiteral(R"({"actions":null})") << invalidMessage;
    QTest::newRow("actions an object") << QStringLiteral(R"({"actions":{"kind":"create"}})") << invalidMessage;
    QTest::newRow("actions a string") << QStringLiteral(R"({"actions":"[]"})") << invalidMessage;
    QTest::newRow("action a string") << action(R"("create")") << invalidMessage;
    QTest::newRow("action null") << action("null") << invalidMessage;
    QTest::newRow("kind null") << action(R"({"kind":null,"target":{"title":"周会"}})") << invalidMessage;
    QTest::newRow("kind a number") << action(R"({"kind":1,"target":{"title":"周会"}})") << invalidMessage;
    QTest::newRow("target a string") << action(R"({"kind":"delete","target":"周会"})") << invalidMessage;
    QTest::newRow("target title null") << action(R"({"kind":"delete","target":{"title":null}})") << invalidMessage;
    QTest::newRow("target title a number") << action(R"({"kind":"delete","target":{"title":42}})") << invalidMessage;
    QTest::newRow("target completed a string") << action(R"({"kind":"delete","target":{"title":"周会","completed":"true"}})") << invalidMessage;
    QTest::newRow("target date a number") << action(R"({"kind":"delete","target":{"title":"周会","date":20261217}})") << invalidMessage;
    QTest::newRow("changes an array") << action(R"({"kind":"update","target":{"title":"周会"},"changes":[]})") << invalidMessage;
    // In changes, notesMode and changeFolder must both be present with their types, and timing
    // must be an object that includes allDay.
    QTest::newRow("notesMode null") << action(R"({"kind":"update","target":{"title":"周会"},"changes":{"notesMode":null,"changeFolder":false}})")
                                    << invalidMessage;
    QTest::newRow("changeFolder missing") << action(R"({"kind":"update","target":{"title":"周会"},"changes":{"notesMode":"keep","priority":1}})")
                                          << invalidMessage;
    QTest::newRow("changeFolder a number") << action(R"({"kind":"update","target":{"title":"周会"},"changes":{"notesMode":"keep","changeFolder":0}})")
                                           << invalidMessage;
    QTest::newRow("timing an array") << action(
        R"({"kind":"update","target":{"title":"周会"},"changes":{"notesMode":"keep","changeFolder":false,"timing":["shift"]}})")
                                     << invalidMessage;
    QTest::newRow("timing without allDay") << action(
        R"({"kind":"update","target":{"title":"周会"},"changes":{"notesMode":"keep","changeFolder":false,"timing":{"mode":"none"}}})")
                                           << invalidMessage;
    // A draft needs a non-null allDay and must include notes.
    QTest::newRow("draft allDay null") << actions({ create(draft(R"("allDay":null)")) }) << invalidMessage;
    QTest::newRow("draft notes missing") << action(R"({"kind":"create","task":{"title":"买菜","priority":0,"mode":"none","allDay":true}})") << invalidMessage;
    // Priority must be an integral JSON number: a string, 2.5, 1e30 and true are refused as
    // invalid, while 1e15 decodes as an integer and fails later with the content message.
    QTest::newRow("priority a string") << actions({ create(draft(R"("priority":"2")")) }) << invalidMessage;
    QTest::newRow("priority a fraction") << actions({ create(draft(R"("priority":2.5)")) }) << invalidMessage;
    QTest::newRow("priority beyond 64 bits") << actions({ create(draft(R"("priority":1e30)")) }) << invalidMessage;
    QTest::newRow("priority huge but integral") << actions({ create(draft(R"("priority":1e15)")) }) << contentMessage;
    QTest::newRow("priority true") << actions({ create(draft(R"("priority":true)")) }) << invalidMessage;
    // A number beyond double range is refused even inside an ignored member.
    QTest::newRow("number beyond double range") << QStringLiteral(R"({"actions":[],"x":1e400})") << invalidMessage;
    // Deep nesting is refused whether it uses arrays or objects and whether or not it sits inside
    // an ignored member.
    QTest::newRow("deep nesting") << nested(5000) << invalidMessage;
    QTest::newRow("deep nesting inside an ignored key") << QStringLiteral(R"({"actions":[],"x":)") + nested(3000) + u'}' << invalidMessage;
    QTest::newRow("deep nesting of objects") << repeated(QStringLiteral(R"({"a":)"), 4000) + QStringLiteral("1") + repeated(QStringLiteral("}"), 4000)
                                             << invalidMessage;
    // A bad escape, or a surrogate escape without its pair or in reverse order, is refused
    // anywhere in the text, including in a key that is otherwise ignored.
    QTest::newRow("invalid escape") << actions({ create(QStringLiteral(R"({"title":"\uZZZZ","notes":"","priority":0,"mode":"none","allDay":true})")) })
                                    << invalidMessage;
    QTest::newRow("unpaired high surrogate escape") << actions({ create(draft(R"("title":"\ud800买菜")")) }) << invalidMessage;
    QTest::newRow("unpaired low surrogate escape") << actions({ create(draft(R"("notes":"x\udc00")")) }) << invalidMessage;
    QTest::newRow("unpaired surrogate in an ignored key") << QStringLiteral(R"({"actions":[],"\ud800":1})") << invalidMessage;
    QTest::newRow("reversed surrogate pair") << QStringLiteral(R"({"actions":[],"x":"\ude00\ud83d"})") << invalidMessage;
    // With duplicate keys the last value counts, so a bad last value fails even after a good one.
    QTest::newRow("duplicate key, the last one wrong") << QStringLiteral(R"({"actions":[],"actions":5})") << invalidMessage;
    QTest::newRow("duplicate kind, the last one capitalised") << action(R"({"kind":"delete","kind":"Delete","target":{"title":"周会"}})") << invalidMessage;
    // Nothing may follow the object, and the JSON must be strict: no unterminated text, single
    // quotes or comments.
    QTest::newRow("trailing text after the object") << actions({}) + QStringLiteral(" 以上") << invalidMessage;
    QTest::newRow("two objects") << actions({}) + actions({}) << invalidMessage;
    QTest::newRow("unterminated") << QStringLiteral(R"({"actions":[)") << invalidMessage;
    QTest::newRow("single quotes") << QStringLiteral("{'actions':[]}") << invalidMessage;
    QTest::newRow("comment") << QStringLiteral("{\"actions\":[] /* 无 */}") << invalidMessage;
    // A target title made only of comment and separator punctuation is refused like any other
    // punctuation-only title.
    QTest::newRow("instruction-like target title of punctuation") << actions({ remove(target(R"("title":"*/ ; -- ")")) }) << invalidMessage;
    // 301 astral characters, 602 UTF-16 units, break a create's title limit and give the content
    // message rather than the invalid one.
    QTest::newRow("astral title at 301 characters") << actions(
        { create(draft((QStringLiteral(R"("title":")") + repeated(QStringLiteral("𝒜"), 301) + QStringLiteral("\"")).toUtf8().constData())) })
                                                    << contentMessage;
    // The byte limit counts four-byte characters at their full UTF-8 size.
    QTest::newRow("100,001 bytes of four-byte characters") << paddedTo(actions({}), 100001, QStringLiteral("𝒜")) << invalidMessage;
    // Text exactly at the byte limit is still parsed, and is refused because it is not JSON.
    QTest::newRow("100,000 bytes that are no JSON") << repeated(QStringLiteral("{"), 100000) << invalidMessage;
    Q_UNUSED(meeting);
}

void VoiceAnswerFormatTest::hostileAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, message);

    try {
        (void)read(answer, VoiceWorkspace::make().folders, QString(), QStringLiteral("把周会改到明天下午三点"));
        QFAIL("the answer was accepted");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), message);
    }
}

QTEST_GUILESS_MAIN(VoiceAnswerFormatTest)
#include "voiceanswerformattest.moc"
