/*
 * Tests how VoiceTaskRules turns an AI answer into new TaskItem values. It covers
 * repairDraftTiming's change to a draft's mode, the tasks makeTask accepts (checked as one
 * describe() line each) and the DataIssue message makeTask throws for each answer it refuses.
 * Answers are built from the VoiceAnswers draft() and olderFormat() builders, with helpers that
 * replace the title or notes, pad the text to a byte count or make distinct titles. Folders come
 * from the VoiceWorkspace fixture and the clock is a FakeClock fixed at VoiceWorkspace::now().
 * Zones are named by IANA id so expected dates can carry their UTC offsets.
 */
#include "voice/rules/voicetaskrules.h"

#include "data/core/uuidtext.h"
#include "data/model/dataissue.h"

#include "builders.h"
#include "dates.h"
#include "fakeclock.h"
#include "voiceanswers.h"
#include "voiceworkspace.h"

#include <QtTest>

using VoiceAnswers::draft;
using VoiceAnswers::olderFormat;

namespace {
// IANA ids handed to QTimeZone. The Shanghai rows expect a +08:00 offset throughout, while the
// Berlin rows on 2026-03-29 expect +01:00 before the clock change and +02:00 after it.
const QByteArray shanghai("Asia/Shanghai");
const QByteArray berlin("Europe/Berlin");

// Messages DataIssue::message() must equal. formatMessage covers answers of the wrong JSON shape,
// type, byte size or draft count. contentMessage covers well-formed drafts with out-of-range
// values, and folderMessage folder names matching zero or several folders. folderGoneMessage
// covers a default folder id missing from the folder list, dateMessage mode and date combinations
// that don't fit, and endMessage ranges whose end is not after their start.
const QString formatMessage = QStringLiteral("AI返回的任务格式不完整，请重试。");
const QString contentMessage = QStringLiteral("AI返回了无效的任务内容，未添加任何任务。");
const QString folderMessage = QStringLiteral("AI指定的文件夹无法唯一匹配，请重试。");
const QString folderGoneMessage = QStringLiteral("原文件夹已变更，请重新录入。");
const QString dateMessage = QStringLiteral("AI返回的日期或时间范围无效，未执行任务操作。");
const QString endMessage = QStringLiteral("结束时间必须晚于开始时间");

// Concatenates `unit` count times; a count of zero or less gives an empty string. The title and
// notes rows use it to sit exactly at a limit (300, 10,000) or one past it.
QString repeated(const QString &unit, int count)
{
    QString text;
    for (int i = 0; i < count; ++i) {
        text += unit;
    }
    return text;
}

// A draft whose title is `title` (JSON-escaped by the builder).
QString titled(const QString &title)
{
    // Parses the builder's default draft, overwrites one member and re-serialises it compactly, so
    // QJsonDocument does the escaping of whatever text is inserted.
    QJsonObject object = QJsonDocument::fromJson(draft().toUtf8()).object();
    object.insert(QStringLiteral("title"), title);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Same as titled but for the notes member; it feeds the 10,000-emoji accepted row and the
// 10,001-character refused row.
QString notesOf(const QString &notes)
{
    QJsonObject object = QJsonDocument::fromJson(draft().toUtf8()).object();
    object.insert(QStringLiteral("notes"), notes);
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The titles 任务0 to 任务(count-1) keep every draft distinct, so the merging of identical drafts
// cannot lower the count: 20 drafts are accepted and 21 are refused.
QStringList distinctDrafts(int count)
{
    QStringList drafts;
    for (int i = 0; i < count; ++i) {
        drafts.append(titled(QStringLiteral("任务%1").arg(i)));
    }
    return drafts;
}

// An older-format answer padded with spaces to exactly `bytes` UTF-8 bytes.
QString paddedTo(const QString &answer, qsizetype bytes)
{
    // Pads by the gap between the target size and the answer's UTF-8 size, one byte per space. An
    // answer of 120 bytes padded to 100000 gets 99880 spaces. The accepted 100,000 row and the
    // refused 100,001 row together show the byte limit is inclusive.
    return answer + QString(bytes - answer.toUtf8().size(), u' ');
}

// An absent instant renders as "-". Any other instant renders in ISO form with the zone's offset,
// e.g. 2026-12-17T00:00:00+08:00 for an all-day Shanghai date.
QString instantText(const std::optional<Instant> &instant, const QTimeZone &zone)
{
    if (!instant) {
        return QStringLiteral("-");
    }
    return instant->toDateTime(zone)->toString(Qt::ISODate);
}

// One line per task: title|notes|folder|start|end|allDay|priority, dates in the zone.
QString describe(const TaskItem &task, const QTimeZone &zone)
{
    // The field order must match the expected strings in the table. A missing folder shows as "-",
    // and notes are joined unescaped, so a newline in them stays inside the line, as in the "title
    // trimmed, notes kept" row.
    return QStringList { task.title,
                         task.notes,
                         task.folderID.value_or(QStringLiteral("-")),
                         instantText(task.start, zone),
                         instantText(task.end, zone),
                         task.allDay ? QStringLiteral("allDay") : QStringLiteral("timed"),
                         QString::number(task.priority) }
        .join(u'|');
}

// The rows rely on these folders including one named 工作 with id F-WORK and one with id F-HOME, and
// on none being named 学习 or having id GONE.
QList<TaskFolder> fixtureFolders()
{
    return VoiceWorkspace::make().folders;
}

// Lets table rows write QString() to mean no default folder; any non-empty id is passed through as
// given.
std::optional<QString> noneIfEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}
} // namespace

class VoiceAnswerTasksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot fills the table that its namesake slot reads with QFETCH, and the test body
    // runs once per row.
    void repairDraftTiming_data();
    void repairDraftTiming();
    void draftsBecomeTasksWithTheirFolderAndTiming_data();
    void draftsBecomeTasksWithTheirFolderAndTiming();
    void draftsOfTheWrongShapeOrSizeAreRefused_data();
    void draftsOfTheWrongShapeOrSizeAreRefused();
    void newTasksAreTopLevelOpenAndFreshlyIdentified();
};

void VoiceAnswerTasksTest::repairDraftTiming_data()
{
    // draft is the JSON of one draft object; mode is the mode expected after repair.
    QTest::addColumn<QString>("draft");
    QTest::addColumn<QString>("mode");

    // Rows that keep the builder's default mode, named none here, become deadline only when they
    // carry one date: the same day twice, a start only, an end only, or one date-time with allDay
    // false. Two different days, an unparseable date, a date-time while all-day, or no date at all
    // leave none. Any other spelling, even None, is left alone.
    QTest::newRow("none with the same day twice") << draft(R"("start":"2026-12-17","end":"2026-12-17")") << QStringLiteral("deadline");
    QTest::newRow("none with two days") << draft(R"("start":"2026-12-17","end":"2026-12-18")") << QStringLiteral("none");
    QTest::newRow("none with a start only") << draft(R"("start":"2026-12-17")") << QStringLiteral("deadline");
    QTest::newRow("none with an end only") << draft(R"("end":"2026-12-17")") << QStringLiteral("deadline");
    QTest::newRow("none with a date that does not parse") << draft(R"("start":"2026-12-17","end":"明天")") << QStringLiteral("none");
    QTest::newRow("none with a date-time in day form") << draft(R"("start":"2026-12-17T15:00")") << QStringLiteral("none");
    QTest::newRow("none timed with one date-time") << draft(R"("allDay":false,"start":"2026-12-17T15:00")") << QStringLiteral("deadline");
    QTest::newRow("none without dates") << draft() << QStringLiteral("none");
    QTest::newRow("capitalised None stays") << draft(R"("mode":"None","start":"2026-12-17")") << QStringLiteral("None");
    QTest::newRow("range stays") << draft(R"("mode":"range","start":"2026-12-17")") << QStringLiteral("range");
}

void VoiceAnswerTasksTest::repairDraftTiming()
{
    QFETCH(QString, draft);
    QFETCH(QString, mode);

    // Builds the Draft by hand instead of through the strict reader, so only title, mode, allDay,
    // start and end are set. A missing mode becomes an empty string and a missing allDay false, by
    // QJsonValue's defaults, and start or end stay unset unless the member is a string.
    const QJsonObject object = QJsonDocument::fromJson(draft.toUtf8()).object();
    VoiceTaskRules::Draft value;
    value.title = object.value(QStringLiteral("title")).toString();
    value.mode = object.value(QStringLiteral("mode")).toString();
    value.allDay = object.value(QStringLiteral("allDay")).toBool();
    if (object.value(QStringLiteral("start")).isString()) {
        value.start = object.value(QStringLiteral("start")).toString();
    }
    if (object.value(QStringLiteral("end")).isString()) {
        value.end = object.value(QStringLiteral("end")).toString();
    }

    // Repair runs in Shanghai for every row; the zone matters only for how date-times are read.
    const VoiceTaskRules::Draft repaired = VoiceTaskRules::repairDraftTiming(value, QTimeZone(shanghai));
    QCOMPARE(repaired.mode, mode);
    // Only the mode ever changes.
    QCOMPARE(repaired.start, value.start);
    QCOMPARE(repaired.end, value.end);
    QCOMPARE(repaired.allDay, value.allDay);
}

void VoiceAnswerTasksTest::draftsBecomeTasksWithTheirFolderAndTiming_data()
{
    // zone is an IANA id, answer the complete answer text, defaultFolder a folder id (empty for
    // none), and expected the describe() lines in output order.
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("defaultFolder");
    QTest::addColumn<QStringList>("expected");

    // An answer with an empty task list yields no tasks and raises no error.
    QTest::newRow("empty list") << shanghai << olderFormat({}) << QString() << QStringList();
    // The title loses its surrounding whitespace, but the notes keep their leading space and
    // trailing newline.
    QTest::newRow("title trimmed, notes kept") << shanghai << olderFormat({ draft(R"("title":" 买菜\n","notes":" 带袋子\n")") }) << QString()
                                               << QStringList { QStringLiteral("买菜| 带袋子\n|-|-|-|allDay|0") };
    // Members the draft does not use, such as id and parentID, are ignored rather than refused,
    // while priority 3 is taken as given.
    QTest::newRow("unknown members ignored") << shanghai << olderFormat({ draft(R"("id":"X","parentID":"P","priority":3)") }) << QString()
                                             << QStringList { QStringLiteral("买菜||-|-|-|allDay|3") };
    // Without a folder name the task gets the default folder id. A given name is looked up among
    // the folders (工作 to F-WORK) and takes precedence over the default.
    QTest::newRow("no folder name: the default folder")
        << shanghai << olderFormat({ draft() }) << QStringLiteral("F-HOME") << QStringList { QStringLiteral("买菜||F-HOME|-|-|allDay|0") };
    QTest::newRow("folder name wins over the default")
        << shanghai << olderFormat({ draft(R"("folder":"工作")") }) << QStringLiteral("F-HOME") << QStringList { QStringLiteral("买菜||F-WORK|-|-|allDay|0") };
    // A deadline is stored as a start with no end, and an all-day date maps to that day's midnight
    // in the zone. The next row shows the date may come in end instead.
    QTest::newRow("all-day deadline") << shanghai << olderFormat({ draft(R"("mode":"deadline","start":"2026-12-17")") }) << QString()
                                      << QStringList { QStringLiteral("买菜||-|2026-12-17T00:00:00+08:00|-|allDay|0") };
    QTest::newRow("deadline given only in end") << shanghai << olderFormat({ draft(R"("mode":"deadline","end":"2026-12-17")") }) << QString()
                                                << QStringList { QStringLiteral("买菜||-|2026-12-17T00:00:00+08:00|-|allDay|0") };
    // Start and end may both carry the deadline when they name the same instant, even in different
    // text forms: T-separated without seconds, and space-separated with seconds.
    QTest::newRow("timed deadline in both, equal") << shanghai
                                                   << olderFormat({ draft(
                                                          R"("mode":"deadline","allDay":false,"start":"2026-12-17T15:00","end":"2026-12-17 15:00:00")") })
                                                   << QString() << QStringList { QStringLiteral("买菜||-|2026-12-17T15:00:00+08:00|-|timed|0") };
    // An all-day range may begin and end on one day; both instants are that midnight, and no
    // strictly-later rule applies to them.
    QTest::newRow("all-day range of one day") << shanghai << olderFormat({ draft(R"("mode":"range","start":"2026-12-17","end":"2026-12-17")") }) << QString()
                                              << QStringList { QStringLiteral("买菜||-|2026-12-17T00:00:00+08:00|2026-12-17T00:00:00+08:00|allDay|0") };
    QTest::newRow("timed range") << shanghai << olderFormat({ draft(R"("mode":"range","allDay":false,"start":"2026-12-17T14:00","end":"2026-12-17T15:30")") })
                                 << QString() << QStringList { QStringLiteral("买菜||-|2026-12-17T14:00:00+08:00|2026-12-17T15:30:00+08:00|timed|0") };
    QTest::newRow("Berlin: all-day deadline on the change day") << berlin << olderFormat({ draft(R"("mode":"deadline","start":"2026-03-29")") }) << QString()
                                                                << QStringList { QStringLiteral("买菜||-|2026-03-29T00:00:00+01:00|-|allDay|0") };
    // Each time takes the offset in force at that wall time: 01:30 gets +01:00 and 03:30 gets
    // +02:00. The range therefore lasts one real hour although the wall clock spans two.
    QTest::newRow("Berlin: timed range over the change")
        << berlin << olderFormat({ draft(R"("mode":"range","allDay":false,"start":"2026-03-29T01:30","end":"2026-03-29T03:30")") }) << QString()
        << QStringList { QStringLiteral("买菜||-|2026-03-29T01:30:00+01:00|2026-03-29T03:30:00+02:00|timed|0") };
    // The second title's leading space is trimmed, so both drafts become the same task and only
    // one is kept. Drafts whose notes differ stay separate, in answer order.
    QTest::newRow("identical drafts give one task") << shanghai << olderFormat({ draft(), draft(R"("title":" 买菜")") }) << QString()
                                                    << QStringList { QStringLiteral("买菜||-|-|-|allDay|0") };
    QTest::newRow("drafts differing in notes give two") << shanghai << olderFormat({ draft(), draft(R"("notes":"牛奶")") }) << QString()
                                                        << QStringList { QStringLiteral("买菜||-|-|-|allDay|0"), QStringLiteral("买菜|牛奶|-|-|-|allDay|0") };
    // The limit of 300 is counted per user-perceived character. The astral row is 600 UTF-16 units
    // and the combining-mark row 900 code points (three per letter), yet both are accepted. Each
    // of the 10,000 emoji with a skin-tone modifier is two code points, and that notes row is
    // still accepted.
    QTest::newRow("title of 300 characters") << shanghai << olderFormat({ titled(repeated(QStringLiteral("字"), 300)) }) << QString()
                                             << QStringList { repeated(QStringLiteral("字"), 300) + QStringLiteral("||-|-|-|allDay|0") };
    QTest::newRow("title of 300 astral characters") << shanghai << olderFormat({ titled(repeated(QStringLiteral("𠀀"), 300)) }) << QString()
                                                    << QStringList { repeated(QStringLiteral("𠀀"), 300) + QStringLiteral("||-|-|-|allDay|0") };
    QTest::newRow("title of 300 letters with combining marks")
        << shanghai << olderFormat({ titled(repeated(QStringLiteral("e\u0301\u0302"), 300)) }) << QString()
        << QStringList { repeated(QStringLiteral("e\u0301\u0302"), 300) + QStringLiteral("||-|-|-|allDay|0") };
    QTest::newRow("notes of 10,000 emoji with modifiers")
        << shanghai << olderFormat({ notesOf(repeated(QStringLiteral("👍🏽"), 10000)) }) << QString()
        << QStringList { QStringLiteral("买菜|") + repeated(QStringLiteral("👍🏽"), 10000) + QStringLiteral("|-|-|-|allDay|0") };
    // Twenty distinct drafts, the most accepted, come out in the same order as their titles were
    // generated.
    QTest::newRow("20 drafts") << shanghai << olderFormat(distinctDrafts(20)) << QString() << [] {
        QStringList lines;
        for (int i = 0; i < 20; ++i) {
            lines.append(QStringLiteral("任务%1||-|-|-|allDay|0").arg(i));
        }
        return lines;
    }();
    // The answer at exactly the byte limit, padded with trailing spaces after the JSON, is still
    // read.
    QTest::newRow("exactly 100,000 bytes") << shanghai << paddedTo(olderFormat({ draft() }), 100000) << QString()
                                           << QStringList { QStringLiteral("买菜||-|-|-|allDay|0") };
}

void VoiceAnswerTasksTest::draftsBecomeTasksWithTheirFolderAndTiming()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, answer);
    QFETCH(QString, defaultFolder);
    QFETCH(QStringList, expected);

    // The clock is fixed so makeTask's stamps are deterministic. Only the described fields are
    // compared here; ids and times are checked in newTasksAreTopLevelOpenAndFreshlyIdentified.
    const FakeClock clock(VoiceWorkspace::now());
    const QTimeZone timeZone(zone);
    const QList<TaskItem> tasks = VoiceTaskRules::makeTask(answer, fixtureFolders(), noneIfEmpty(defaultFolder), timeZone, clock);
    QStringList described;
    for (const TaskItem &task : tasks) {
        // Dates are rendered in the same zone the tasks were read in, so the expected offsets in
        // the table match.
        described.append(describe(task, timeZone));
    }
    QCOMPARE(described, expected);
}

void VoiceAnswerTasksTest::draftsOfTheWrongShapeOrSizeAreRefused_data()
{
    // The folder list is a column so one row can supply a list in which two folders share a name.
    QTest::addColumn<QList<TaskFolder>>("folders");
    QTest::addColumn<QString>("defaultFolder");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");

    const QList<TaskFolder> folders = fixtureFolders();
    QList<TaskFolder> twins = folders;
    // twins adds a second folder named 工作, so that name now matches two folders.
    twins.append(Builders::makeFolder(QStringLiteral("F-TWIN"), QStringLiteral("工作")));

    // Shape and size faults all give formatMessage: too many bytes, no JSON, a non-object top
    // level, tasks not an array, a non-object draft, a required member missing or of the wrong
    // type, and more than 20 drafts.
    QTest::newRow("100,001 bytes") << folders << QString() << paddedTo(olderFormat({ draft() }), 100001) << formatMessage;
    QTest::newRow("no JSON") << folders << QString() << QStringLiteral("买菜") << formatMessage;
    QTest::newRow("array at the top") << folders << QString() << QStringLiteral("[]") << formatMessage;
    QTest::newRow("tasks not an array") << folders << QString() << QStringLiteral(R"({"tasks":{}})") << formatMessage;
    QTest::newRow("draft not an object") << folders << QString() << QStringLiteral(R"({"tasks":["买菜"]})") << formatMessage;
    QTest::newRow("draft without allDay") << folders << QString() << QStringLiteral(R"({"tasks":[{"title":"买菜","notes":"","priority":0,"mode":"none"}]})")
                                          << formatMessage;
    QTest::newRow("null title") << folders << QString() << olderFormat({ draft(R"("title":null)") }) << formatMessage;
    // Priority must be a whole JSON number, so "1" and 1.5 are format faults. Whole numbers
    // outside 0 to 3, such as -1 and 4, are content faults instead.
    QTest::newRow("priority as text") << folders << QString() << olderFormat({ draft(R"("priority":"1")") }) << formatMessage;
    QTest::newRow("priority 1.5") << folders << QString() << olderFormat({ draft(R"("priority":1.5)") }) << formatMessage;
    QTest::newRow("allDay as text") << folders << QString() << olderFormat({ draft(R"("allDay":"true")") }) << formatMessage;
    QTest::newRow("start as number") << folders << QString() << olderFormat({ draft(R"("mode":"deadline","start":20261217)") }) << formatMessage;
    QTest::newRow("21 drafts") << folders << QString() << olderFormat(distinctDrafts(21)) << formatMessage;
    // A title of only spaces and newlines is blank once trimmed and is refused as content.
    QTest::newRow("blank title") << folders << QString() << olderFormat({ draft(R"("title":" \n ")") }) << contentMessage;
    QTest::newRow("title of 301 characters") << folders << QString() << olderFormat({ titled(repeated(QStringLiteral("字"), 301)) }) << contentMessage;
    QTest::newRow("title of 301 astral characters") << folders << QString() << olderFormat({ titled(repeated(QStringLiteral("𠀀"), 301)) }) << contentMessage;
    QTest::newRow("notes of 10,001 characters") << folders << QString() << olderFormat({ notesOf(repeated(QStringLiteral("a"), 10001)) }) << contentMessage;
    QTest::newRow("priority -1") << folders << QString() << olderFormat({ draft(R"("priority":-1)") }) << contentMessage;
    QTest::newRow("priority 4") << folders << QString() << olderFormat({ draft(R"("priority":4)") }) << contentMessage;
    QTest::newRow("unknown folder") << folders << QString() << olderFormat({ draft(R"("folder":"学习")") }) << folderMessage;
    // Folder names are matched exactly and without trimming, so a trailing space fails just like
    // an unknown name.
    QTest::newRow("folder name with a trailing space") << folders << QString() << olderFormat({ draft(R"("folder":"工作 ")") }) << folderMessage;
    QTest::newRow("folder name shared by two folders") << twins << QString() << olderFormat({ draft(R"("folder":"工作")") }) << folderMessage;
    // A default folder id absent from the folders gets its own message, distinct from the message
    // for a folder name that does not resolve.
    QTest::newRow("default folder deleted since the capture") << folders << QStringLiteral("GONE") << olderFormat({ draft() }) << folderGoneMessage;
    // makeTask refuses a none draft that has a start date, whereas repairDraftTiming would turn
    // that same draft into a deadline. A none draft also needs allDay true.
    QTest::newRow("none with a date pair") << folders << QString() << olderFormat({ draft(R"("start":"2026-12-17")") }) << dateMessage;
    QTest::newRow("none, not all-day") << folders << QString() << olderFormat({ draft(R"("allDay":false)") }) << dateMessage;
    // A deadline needs exactly one valid date. No date, an impossible day such as 02-30, two
    // different days, or a day paired with a date-time are all refused even when both fall on one
    // day.
    QTest::newRow("deadline without a date") << folders << QString() << olderFormat({ draft(R"("mode":"deadline")") }) << dateMessage;
    QTest::newRow("deadline with a bad date") << folders << QString() << olderFormat({ draft(R"("mode":"deadline","start":"2026-02-30")") }) << dateMessage;
    QTest::newRow("deadline with two instants") << folders << QString()
                                                << olderFormat({ draft(R"("mode":"deadline","start":"2026-12-17","end":"2026-12-18")") }) << dateMessage;
    QTest::newRow("deadline, day and date-time, all-day")
        << folders << QString() << olderFormat({ draft(R"("mode":"deadline","start":"2026-12-17","end":"2026-12-17T00:00")") }) << dateMessage;
    QTest::newRow("range without an end") << folders << QString() << olderFormat({ draft(R"("mode":"range","start":"2026-12-17")") }) << dateMessage;
    // Modes compare case-sensitively, so Deadline counts as unknown, just like weekly.
    QTest::newRow("unknown mode") << folders << QString() << olderFormat({ draft(R"("mode":"weekly")") }) << dateMessage;
    QTest::newRow("mode with a capital") << folders << QString() << olderFormat({ draft(R"("mode":"Deadline","start":"2026-12-17")") }) << dateMessage;
    // A timed range must end strictly after it starts, so equal times fail. An all-day range may
    // share one day but may not end the day before it starts.
    QTest::newRow("timed range of no length") << folders << QString()
                                              << olderFormat({ draft(R"("mode":"range","allDay":false,"start":"2026-12-17T14:00","end":"2026-12-17T14:00")") })
                                              << endMessage;
    QTest::newRow("all-day range ending before it starts")
        << folders << QString() << olderFormat({ draft(R"("mode":"range","start":"2026-12-18","end":"2026-12-17")") }) << endMessage;
    // Validation is all-or-nothing: one draft with priority 9 refuses the whole answer, and the
    // message is that draft's content message.
    QTest::newRow("one bad draft refuses all") << folders << QString() << olderFormat({ draft(), draft(R"("priority":9)") }) << contentMessage;
}

void VoiceAnswerTasksTest::draftsOfTheWrongShapeOrSizeAreRefused()
{
    QFETCH(QList<TaskFolder>, folders);
    QFETCH(QString, defaultFolder);
    QFETCH(QString, answer);
    QFETCH(QString, message);

    const FakeClock clock(VoiceWorkspace::now());
    // Exceptions other than DataIssue are not caught here. QFAIL is reached only if makeTask
    // returns normally.
    try {
        (void)VoiceTaskRules::makeTask(answer, folders, noneIfEmpty(defaultFolder), QTimeZone(shanghai), clock);
        QFAIL("the answer was accepted");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), message);
    }
}

void VoiceAnswerTasksTest::newTasksAreTopLevelOpenAndFreshlyIdentified()
{
    FakeClock clock(VoiceWorkspace::now());
    // Both tasks come from one makeTask call with no default folder, so both see the same clock
    // reading.
    const QList<TaskItem> tasks
        = VoiceTaskRules::makeTask(olderFormat({ draft(), draft(R"("title":"买面包")") }), fixtureFolders(), std::nullopt, QTimeZone(shanghai), clock);
    QCOMPARE(tasks.size(), 2);
    for (const TaskItem &task : tasks) {
        // Each id must parse as UUID text and be written in upper case. Both stamps equal the
        // clock, and order is that time in whole seconds since 1970, so both tasks share one order
        // value.
        QVERIFY(UuidText::parse(task.id).has_value());
        QCOMPARE(task.id, task.id.toUpper());
        QCOMPARE(task.createdAt, VoiceWorkspace::now());
        QCOMPARE(task.updatedAt, VoiceWorkspace::now());
        QCOMPARE(task.order, VoiceWorkspace::now().secondsSince1970());
        QVERIFY(!task.parentID);
        QVERIFY(!task.completedAt);
        QVERIFY(!task.deletedAt);
    }
    // The two tasks share a clock time and an order, so only their ids must differ.
    QVERIFY(tasks.at(0).id != tasks.at(1).id);
}

QTEST_GUILESS_MAIN(VoiceAnswerTasksTest)
#include "voiceanswertaskstest.moc"
