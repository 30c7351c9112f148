/*
 * Checks VoiceTaskRules in two parts: normalizeTitle is driven by rows of text and their expected
 * normal form, and candidates is run against the VoiceWorkspace fixture with one Target per row,
 * comparing the returned ids in order. The target() helper leaves date and folder unset when given
 * empty text, so each row applies only the filters it names. A second table checks that a timed
 * task's day is judged in the zone passed to candidates. A last test checks matching on Latin
 * titles built in place.
 */
#include "voice/rules/voicetaskrules.h"

#include "builders.h"
#include "dates.h"
#include "voiceworkspace.h"

#include <QtTest>

using Dates::iso;

namespace {
// The zones passed to candidates: Shanghai for the workspace rows, Berlin only in the day-in-zone
// table.
const QByteArray shanghai("Asia/Shanghai");
const QByteArray berlin("Europe/Berlin");

// Empty date or folder text leaves that field unset, so the filter is skipped rather than matched
// against an empty value; completed is copied as given, and nullopt accepts either state.
VoiceTaskRules::Target target(const QString &title, const QString &date = QString(), const QString &folder = QString(),
                              std::optional<bool> completed = std::nullopt)
{
    VoiceTaskRules::Target value;
    value.title = title;
    if (!date.isEmpty()) {
        value.date = date;
    }
    if (!folder.isEmpty()) {
        value.folder = folder;
    }
    value.completed = completed;
    return value;
}

// Keeps the order of the returned tasks, so each comparison also checks the order candidates
// gives.
QStringList ids(const QList<TaskItem> &tasks)
{
    QStringList list;
    for (const TaskItem &task : tasks) {
        list.append(task.id);
    }
    return list;
}
} // namespace

// Needed so QTest::addColumn and QFETCH can carry a Target through the data table.
Q_DECLARE_METATYPE(VoiceTaskRules::Target)

class VoiceTaskMatchingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void titlesCompareWithoutCasePunctuationAndEmoji_data();
    void titlesCompareWithoutCasePunctuationAndEmoji();
    void candidatesAreAnEqualTitleElseEveryTitleContainingTheTargetAfterTheFilters_data();
    void candidatesAreAnEqualTitleElseEveryTitleContainingTheTargetAfterTheFilters();
    void noTargetHasNoCandidates();
    void dayInTheCaptureZone_data();
    void dayInTheCaptureZone();
    void latinTitlesMatchIgnoringCaseAndPunctuation();
};

// In the normal form the text is lower-cased and loses spaces, punctuation (full-width included),
// emoji and their skin-tone modifiers. Letters, digits, other number signs and ideographs outside
// the basic plane stay. An E followed by a combining acute becomes the single precomposed é.
void VoiceTaskMatchingTest::titlesCompareWithoutCasePunctuationAndEmoji_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("case and punctuation") << QStringLiteral("Weekly-Meeting!") << QStringLiteral("weeklymeeting");
    QTest::newRow("Chinese, spaces and full-width punctuation") << QStringLiteral("周 会，（重要）") << QStringLiteral("周会重要");
    QTest::newRow("digits stay") << QStringLiteral("3号楼 会议") << QStringLiteral("3号楼会议");
    QTest::newRow("emoji and modifiers go") << QStringLiteral("🎉周会👍🏽") << QStringLiteral("周会");
    QTest::newRow("full-width letters lower-cased") << QStringLiteral("ＡＢＣ") << QStringLiteral("ａｂｃ");
    QTest::newRow("combining mark stays with its letter") << QStringLiteral("CAFE\u0301") << QStringLiteral("caf\u00e9");
    QTest::newRow("astral ideograph") << QStringLiteral("𠀀 会") << QStringLiteral("𠀀会");
    QTest::newRow("other numbers") << QStringLiteral("Ⅻ x²") << QStringLiteral("ⅻx²");
    QTest::newRow("only punctuation and spaces") << QStringLiteral("！？ 。\n") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void VoiceTaskMatchingTest::titlesCompareWithoutCasePunctuationAndEmoji()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(VoiceTaskRules::normalizeTitle(text), expected);
}

void VoiceTaskMatchingTest::candidatesAreAnEqualTitleElseEveryTitleContainingTheTargetAfterTheFilters_data()
{
    QTest::addColumn<VoiceTaskRules::Target>("target");
    QTest::addColumn<QStringList>("expected");

    // As the rows expect it, when any filtered task's normalized title equals the normalized
    // target, only the equal ones are candidates, here M1 and M2. Otherwise every task whose title
    // contains the target comes back, in workspace order.
    QTest::newRow("an equal title wins over containing ones") << target(QStringLiteral("周会")) << QStringList { QStringLiteral("M1"), QStringLiteral("M2") };
    QTest::newRow("punctuation in the target") << target(QStringLiteral("「周会」！")) << QStringList { QStringLiteral("M1"), QStringLiteral("M2") };
    QTest::newRow("no equal title: all containing it, in order") << target(QStringLiteral("发布")) << QStringList { QStringLiteral("P"), QStringLiteral("S1") };
    QTest::newRow("a fragment of one title") << target(QStringLiteral("纪要")) << QStringList { QStringLiteral("N") };
    // A one-character target finds only a title equal to it; with none equal, the result is empty
    // even though titles contain it.
    QTest::newRow("one character matches only a whole title") << target(QStringLiteral("会")) << QStringList();
    QTest::newRow("sub-tasks are candidates") << target(QStringLiteral("测试安装包")) << QStringList { QStringLiteral("S2") };
    QTest::newRow("never a task in the trash") << target(QStringLiteral("旧的草稿")) << QStringList();
    QTest::newRow("completed: not given") << target(QStringLiteral("买牛奶")) << QStringList { QStringLiteral("C") };
    // With completed true the completed task C stays. With false, in the next row, it is dropped,
    // while the row after shows that false still keeps the open M1 and M2.
    QTest::newRow("completed: true") << target(QStringLiteral("买牛奶"), QString(), QString(), true) << QStringList { QStringLiteral("C") };
    QTest::newRow("completed: false") << target(QStringLiteral("买牛奶"), QString(), QString(), false) << QStringList();
    QTest::newRow("open only") << target(QStringLiteral("周会"), QString(), QString(), false) << QStringList { QStringLiteral("M1"), QStringLiteral("M2") };
    QTest::newRow("folder") << target(QStringLiteral("周会"), QString(), QStringLiteral("工作")) << QStringList { QStringLiteral("M1") };
    // The folder name is compared as given: a trailing space makes it differ, so nothing matches.
    QTest::newRow("folder with a trailing space") << target(QStringLiteral("周会"), QString(), QStringLiteral("工作 ")) << QStringList();
    QTest::newRow("folder of no task without folder") << target(QStringLiteral("周会"), QString(), QStringLiteral("家庭")) << QStringList();
    QTest::newRow("day of a timed task") << target(QStringLiteral("周会"), QStringLiteral("2026-12-17")) << QStringList { QStringLiteral("M1") };
    QTest::newRow("day of an all-day due date") << target(QStringLiteral("周会"), QStringLiteral("2026-12-18")) << QStringList { QStringLiteral("M2") };
    // A ranged task matches only its first and last day; the day between them, two rows below,
    // does not.
    QTest::newRow("first day of a range") << target(QStringLiteral("出差"), QStringLiteral("2026-12-20")) << QStringList { QStringLiteral("R") };
    QTest::newRow("last day of a range") << target(QStringLiteral("出差"), QStringLiteral("2026-12-22")) << QStringList { QStringLiteral("R") };
    QTest::newRow("a day inside a range") << target(QStringLiteral("出差"), QStringLiteral("2026-12-21")) << QStringList();
    QTest::newRow("a task without dates never matches a day") << target(QStringLiteral("周会纪要"), QStringLiteral("2026-12-17")) << QStringList();
    // Text that does not parse as a day is ignored, giving the same result as no date.
    QTest::newRow("a date that is no day filters nothing")
        << target(QStringLiteral("周会"), QStringLiteral("明天")) << QStringList { QStringLiteral("M1"), QStringLiteral("M2") };
    // The date, folder and completed filters run before the title comparison, so the equal title
    // is looked for only among the tasks left.
    QTest::newRow("equal title after the filters") << target(QStringLiteral("周会"), QStringLiteral("2026-12-17"), QStringLiteral("工作"), false)
                                                   << QStringList { QStringLiteral("M1") };
}

void VoiceTaskMatchingTest::candidatesAreAnEqualTitleElseEveryTitleContainingTheTargetAfterTheFilters()
{
    QFETCH(VoiceTaskRules::Target, target);
    QFETCH(QStringList, expected);

    const Workspace workspace = VoiceWorkspace::make();
    // Shanghai is the zone in which a target's day is judged for every workspace row.
    QCOMPARE(ids(VoiceTaskRules::candidates(target, workspace.folders, workspace.tasks, QTimeZone(shanghai))), expected);
}

void VoiceTaskMatchingTest::noTargetHasNoCandidates()
{
    const Workspace workspace = VoiceWorkspace::make();
    // std::nullopt means no target at all, and the result must be empty whatever the workspace
    // holds.
    QVERIFY(VoiceTaskRules::candidates(std::nullopt, workspace.folders, workspace.tasks, QTimeZone(shanghai)).isEmpty());
}

void VoiceTaskMatchingTest::dayInTheCaptureZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("matches");

    // The task starts at 2026-12-17 23:30 in Shanghai, 16:30 the same day in Berlin.
    QTest::newRow("Shanghai: late evening on that day") << shanghai << QStringLiteral("2026-12-17") << true;
    QTest::newRow("Shanghai: not the next day") << shanghai << QStringLiteral("2026-12-18") << false;
    QTest::newRow("Berlin: same day there") << berlin << QStringLiteral("2026-12-17") << true;
    QTest::newRow("Berlin: not the day before") << berlin << QStringLiteral("2026-12-16") << false;
}

void VoiceTaskMatchingTest::dayInTheCaptureZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, day);
    QFETCH(bool, matches);

    // A timed task: with allDay false, its start instant is taken into the zone given to
    // candidates before its day is compared.
    TaskItem task = Builders::makeTask(QStringLiteral("T"), QStringLiteral("夜宵"));
    task.start = iso(QStringLiteral("2026-12-17T23:30:00+08:00"));
    task.allDay = false;
    const QList<TaskItem> found = VoiceTaskRules::candidates(target(QStringLiteral("夜宵"), day), {}, { task }, QTimeZone(zone));
    QCOMPARE(found.size(), matches ? 1 : 0);
}

void VoiceTaskMatchingTest::latinTitlesMatchIgnoringCaseAndPunctuation()
{
    const QList<TaskItem> tasks { Builders::makeTask(QStringLiteral("A"), QStringLiteral("Weekly Sync (team)")),
                                  Builders::makeTask(QStringLiteral("B"), QStringLiteral("weekly-sync")) };
    // WEEKLY SYNC normalizes to weeklysync, which equals B's title. The equal rule therefore
    // leaves out A, whose weeklysyncteam only contains it.
    QCOMPARE(ids(VoiceTaskRules::candidates(target(QStringLiteral("WEEKLY SYNC")), {}, tasks, QTimeZone(shanghai))), QStringList { QStringLiteral("B") });
    // sync equals neither title, so both containing titles come back in list order.
    QCOMPARE(ids(VoiceTaskRules::candidates(target(QStringLiteral("sync")), {}, tasks, QTimeZone(shanghai))),
             (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
}

QTEST_GUILESS_MAIN(VoiceTaskMatchingTest)
#include "voicetaskmatchingtest.moc"
