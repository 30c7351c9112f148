/*
 * Tests the date logic around tasks on fixed calendars for Asia/Shanghai and Europe/Berlin. It
 * covers TaskTiming equality and how setTiming stores a timing, dueSortKey, view membership
 * through matchesView, completion toggling in a Workspace, rescheduling, overdue checks, detail
 * time lines and date formatting. Data functions give instants as ISO strings with explicit
 * offsets, and an empty string leaves a date unset. Berlin rows sit on daylight-saving changes,
 * where a local day lasts 23 or 25 hours, so day boundaries must come from the calendar rather
 * than from adding 86400 seconds. The last test feeds instants far out of range and expects
 * defined answers.
 */
#include "data/model/tasktiming.h"
#include "data/model/dataissue.h"
#include "data/model/plannercalendar.h"
#include "data/model/workspace.h"

#include "builders.h"
#include "dates.h"
#include "taskbuilder.h"

#include <QtTest>

using Dates::iso;
using Dates::isoOrNone;

namespace {
// QStringList from literals; the build forbids implicit conversions from char strings.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items) {
        // Decodes each literal as UTF-8, so the Chinese labels and messages compare as the text
        // written in the source.
        list.append(QString::fromUtf8(item));
    }
    return list;
}

// Zone ids passed to Dates::calendar. Shanghai keeps UTC+8 all year, while Berlin switches between
// +01:00 and +02:00.
const QByteArray shanghai("Asia/Shanghai");
const QByteArray berlin("Europe/Berlin");

// A task with the given dates; "" leaves a date unset.
TaskItem scheduledTask(const QString &start, const QString &end, bool allDay)
{
    // Only start, end and allDay are set here. Every other field keeps the builder's value, so
    // whole-task comparisons isolate date changes.
    TaskItem task = Builders::makeTask(QStringLiteral("T"));
    task.start = isoOrNone(start);
    task.end = isoOrNone(end);
    task.allDay = allDay;
    return task;
}
} // namespace

class TaskTimingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void timingsAreEqualExactlyWhenModeDatesAndAllDayAgree();
    void settingATimingNormalisesItsDatesOrRefusesABackwardRange_data();
    void settingATimingNormalisesItsDatesOrRefusesABackwardRange();
    void dueSortKeyIsTheEndOfTheDueDayForAllDayTasks_data();
    void dueSortKeyIsTheEndOfTheDueDayForAllDayTasks();
    void listMembershipFollowsTheReferenceDateCompletionAndTrash_data();
    void listMembershipFollowsTheReferenceDateCompletionAndTrash();
    void completionCascadesToSubtasksOnlyWhenCompletingAParent_data();
    void completionCascadesToSubtasksOnlyWhenCompletingAParent();
    void reschedulingKeepsTheTimeOfDayOrTakesTheDropsMode_data();
    void reschedulingKeepsTheTimeOfDayOrTakesTheDropsMode();
    void overdueJudgesAllDayTasksByDayAndTimedTasksByInstant_data();
    void overdueJudgesAllDayTasksByDayAndTimedTasksByInstant();
    void detailTimeLinesDescribeEachTimingMode_data();
    void detailTimeLinesDescribeEachTimingMode();
    void taskDatesShowTheYearOnlyOutsideTheCurrentOneOnTheCalendarsClock_data();
    void taskDatesShowTheYearOnlyOutsideTheCurrentOneOnTheCalendarsClock();
    void damagedDatesStayDefined();
};

void TaskTimingTest::timingsAreEqualExactlyWhenModeDatesAndAllDayAgree()
{
    const Instant a = iso(QStringLiteral("2025-03-05T10:00:00+08:00"));
    const Instant b = iso(QStringLiteral("2025-03-05T11:00:00+08:00"));

    // Equality covers kind, both instants and the all-day flag. The same instant with a different
    // flag, a range with a different end, and a range against a deadline on the same start all
    // compare unequal.
    QVERIFY(TaskTiming::deadline(a, true) == TaskTiming::deadline(a, true));
    QVERIFY(TaskTiming::deadline(a, true) != TaskTiming::deadline(a, false));
    QVERIFY(TaskTiming::deadline(a, false) != TaskTiming::deadline(b, false));
    QVERIFY(TaskTiming::range(a, b, false) == TaskTiming::range(a, b, false));
    QVERIFY(TaskTiming::range(a, b, false) != TaskTiming::range(a, a, false));
    QVERIFY(TaskTiming::range(a, b, false) != TaskTiming::deadline(a, false));
    QVERIFY(TaskTiming::unscheduled() == TaskTiming::unscheduled());
}

void TaskTimingTest::settingATimingNormalisesItsDatesOrRefusesABackwardRange_data()
{
    QTest::addColumn<QByteArray>("zone");
    // The task's dates before: start, end (empty for none), all-day.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    // start, end, all-day ("true"/"false") afterwards; or the error message.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("error");

    // A timed one-hour range used as the prior state. Rows that must be refused expect the task to
    // keep exactly these values.
    const QStringList timedRange { QStringLiteral("2025-01-01T08:00:00+08:00"), QStringLiteral("2025-01-01T09:00:00+08:00"), QStringLiteral("false") };
    // No start, no end and all-day true describes the unscheduled state. Setting unscheduled on a
    // timed task is expected to produce it, flag included.
    const QStringList unscheduled { QString(), QString(), QStringLiteral("true") };
    const QString noError;

    // An all-day deadline given at 18:00 local is stored at midnight starting its day.
    QTest::newRow("all-day deadline at the start of its day") << shanghai << unscheduled << "deadline"
                                                              << "2025-03-05T18:00:00+08:00"
                                                              << "" << true << texts({ "2025-03-05T00:00:00+08:00", "", "true" }) << noError;
    QTest::newRow("timed deadline keeps its time") << shanghai << unscheduled << "deadline"
                                                   << "2025-03-05T18:00:00+08:00"
                                                   << "" << false << texts({ "2025-03-05T18:00:00+08:00", "", "false" }) << noError;
    // A deadline clears any previous end, and its time stays as given when timed.
    QTest::newRow("deadline drops an old end") << shanghai << timedRange << "deadline"
                                               << "2025-03-05T18:00:00+08:00"
                                               << "" << false << texts({ "2025-03-05T18:00:00+08:00", "", "false" }) << noError;
    // Whole days: both ends become 5 March 00:00, a one-day range.
    QTest::newRow("all-day range on one day with reversed times")
        << shanghai << unscheduled << "range"
        << "2025-03-05T18:00:00+08:00"
        << "2025-03-05T09:00:00+08:00" << true << texts({ "2025-03-05T00:00:00+08:00", "2025-03-05T00:00:00+08:00", "true" }) << noError;
    // Start at midnight and end one minute earlier: at day granularity the end falls on the
    // previous day, so the range is refused with the error message and the prior timed range
    // stays.
    QTest::newRow("all-day range ending a day early") << shanghai << timedRange << "range"
                                                      << "2025-03-05T00:00:00+08:00"
                                                      << "2025-03-04T23:59:00+08:00" << true << timedRange << "结束时间必须晚于开始时间";
    QTest::newRow("timed range with reversed times") << shanghai << timedRange << "range"
                                                     << "2025-03-05T18:00:00+08:00"
                                                     << "2025-03-05T09:00:00+08:00" << false << timedRange << "结束时间必须晚于开始时间";
    // For timed ranges the end must be strictly later: an end equal to the start is refused, while
    // the one-second range below is accepted.
    QTest::newRow("timed range ending at its start") << shanghai << timedRange << "range"
                                                     << "2025-03-05T18:00:00+08:00"
                                                     << "2025-03-05T18:00:00+08:00" << false << timedRange << "结束时间必须晚于开始时间";
    QTest::newRow("timed range") << shanghai << unscheduled << "range"
                                 << "2025-03-05T18:00:00+08:00"
                                 << "2025-03-05T18:00:01+08:00" << false << texts({ "2025-03-05T18:00:00+08:00", "2025-03-05T18:00:01+08:00", "false" })
                                 << noError;
    QTest::newRow("unscheduled timed task becomes all-day") << shanghai << timedRange << "unscheduled"
                                                            << ""
                                                            << "" << false << unscheduled << noError;
    // Across the spring change both ends land on local midnight, written with the offset in force
    // on each day: +01:00 before the change, +02:00 after.
    QTest::newRow("all-day range across the spring change")
        << berlin << unscheduled << "range"
        << "2025-03-29T12:00:00+01:00"
        << "2025-03-31T12:00:00+02:00" << true << texts({ "2025-03-29T00:00:00+01:00", "2025-03-31T00:00:00+02:00", "true" }) << noError;
}

void TaskTimingTest::settingATimingNormalisesItsDatesOrRefusesABackwardRange()
{
    QFETCH(QByteArray, zone);
    QFETCH(QStringList, before);
    QFETCH(QString, kind);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(QStringList, expected);
    QFETCH(QString, error);
    // before holds start, end and the all-day flag as strings, so the prior state fits one column.
    const TaskItem original = scheduledTask(before.at(0), before.at(1), before.at(2) == QLatin1String("true"));
    const TaskTiming timing = kind == QLatin1String("deadline") ? TaskTiming::deadline(iso(start), allDay)
        : kind == QLatin1String("range")                        ? TaskTiming::range(iso(start), iso(end), allDay)
                                                                : TaskTiming::unscheduled();
    TaskItem task = original;

    // setTiming signals refusal by throwing DataIssue. A throw must carry the row's message, and
    // returning normally is only allowed when the row expects no error.
    try {
        task.setTiming(timing, Dates::calendar(zone));
        QVERIFY2(error.isEmpty(), "setTiming accepted a range it should refuse");
    } catch (const DataIssue &issue) {
        QCOMPARE(issue.message(), error);
    }

    // The task is compared whether or not it was refused. For refused rows the expected dates are
    // the prior ones, so a refusal must leave the task unchanged.
    TaskItem expectedTask = original;
    expectedTask.start = isoOrNone(expected.at(0));
    expectedTask.end = isoOrNone(expected.at(1));
    expectedTask.allDay = expected.at(2) == QLatin1String("true");
    QCOMPARE(task, expectedTask);
    // What was written reads back as the same timing, normalised.
    const TaskTiming readBack = task.timing();
    // Reading back, the kind follows from the stored fields alone: no start is unscheduled, a
    // start with an end is a range, and a start alone is a deadline.
    QCOMPARE(readBack.kind(), !task.start ? TaskTiming::Kind::Unscheduled : task.end ? TaskTiming::Kind::Range : TaskTiming::Kind::Deadline);
    if (task.start) {
        QCOMPARE(readBack.start(), *task.start);
        QCOMPARE(readBack.allDay(), task.allDay);
    }
}

void TaskTimingTest::dueSortKeyIsTheEndOfTheDueDayForAllDayTasks_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("expected");
    // Subtracted from `expected`: an all-day task sorts at the last millisecond of its due day.
    QTest::addColumn<double>("minus");

    // Shanghai has no daylight saving, so the next midnight is 24 hours on. The key is that
    // midnight minus 0.001 s, the last millisecond of the due day.
    QTest::newRow("all-day deadline") << shanghai << "2025-03-05T00:00:00+08:00"
                                      << "" << true << "2025-03-06T00:00:00+08:00" << 0.001;
    // For an all-day range the end day counts: an end at midnight two days after the start gives
    // the midnight after that end day, minus 0.001 s.
    QTest::newRow("all-day range sorts by its end") << shanghai << "2025-03-05T00:00:00+08:00"
                                                    << "2025-03-07T00:00:00+08:00" << true << "2025-03-08T00:00:00+08:00" << 0.001;
    // Timed tasks sort at the exact instant of their deadline or their end, with nothing
    // subtracted.
    QTest::newRow("timed deadline") << shanghai << "2025-03-05T14:05:00+08:00"
                                    << "" << false << "2025-03-05T14:05:00+08:00" << 0.0;
    QTest::newRow("timed range sorts by its end") << shanghai << "2025-03-05T14:05:00+08:00"
                                                  << "2025-03-06T08:00:00+08:00" << false << "2025-03-06T08:00:00+08:00" << 0.0;
    // Unscheduled tasks of either mode share one fixed far-future key, so they sort after every
    // real date.
    QTest::newRow("unscheduled") << shanghai << ""
                                 << "" << true << "4001-01-01T00:00:00+00:00" << 0.0;
    QTest::newRow("unscheduled timed") << shanghai << ""
                                       << "" << false << "4001-01-01T00:00:00+00:00" << 0.0;
    // A 23-hour day: 86400 s after its start would be 01:00 on the next day.
    QTest::newRow("all-day on the spring change") << berlin << "2025-03-30T00:00:00+01:00"
                                                  << "" << true << "2025-03-31T00:00:00+02:00" << 0.001;
    // The autumn day has 25 hours. The key is still the next local midnight, now at +01:00, minus
    // one millisecond.
    QTest::newRow("all-day on the autumn change") << berlin << "2025-10-26T00:00:00+02:00"
                                                  << "" << true << "2025-10-27T00:00:00+01:00" << 0.001;
}

void TaskTimingTest::dueSortKeyIsTheEndOfTheDueDayForAllDayTasks()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(QString, expected);
    QFETCH(double, minus);

    // addingSeconds(-minus) turns the row's midnight into the last millisecond before it for
    // all-day rows, and leaves the other rows unchanged.
    QCOMPARE(::dueSortKey(scheduledTask(start, end, allDay), Dates::calendar(zone)), iso(expected).addingSeconds(-minus));
}

void TaskTimingTest::listMembershipFollowsTheReferenceDateCompletionAndTrash_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("trashed");
    QTest::addColumn<bool>("expected");

    // The reference date is 5 March 2025, 10:00 in Shanghai; Berlin rows use 30 March, 12:00.
    const QString today = QStringLiteral("2025-03-05T09:00:00+08:00");
    // Every task here is all-day with no end. today takes open tasks whose start falls on or
    // before the reference day, here 10:00 local in Shanghai, so a task overdue for weeks still
    // counts.
    QTest::newRow("today: overdue since February") << shanghai << "today"
                                                   << "2025-02-01T00:00:00+08:00"
                                                   << "" << false << false << true;
    QTest::newRow("today: range begun on 1 March") << shanghai << "today"
                                                   << "2025-03-01T00:00:00+08:00"
                                                   << "" << false << false << true;
    // A start of 23:59:59 is still the reference day, while the next local midnight already
    // belongs to tomorrow.
    QTest::newRow("today: due late tonight") << shanghai << "today"
                                             << "2025-03-05T23:59:59+08:00"
                                             << "" << false << false << true;
    QTest::newRow("today: due at the next midnight") << shanghai << "today"
                                                     << "2025-03-06T00:00:00+08:00"
                                                     << "" << false << false << false;
    // today needs a start, whereas all also lists open unscheduled tasks.
    QTest::newRow("today: unscheduled") << shanghai << "today"
                                        << ""
                                        << "" << false << false << false;
    // Completed or trashed tasks drop out of both today and all.
    QTest::newRow("today: completed") << shanghai << "today" << today << "" << true << false << false;
    QTest::newRow("today: trashed") << shanghai << "today" << today << "" << false << true << false;
    QTest::newRow("all: unscheduled") << shanghai << "all"
                                      << ""
                                      << "" << false << false << true;
    QTest::newRow("all: completed") << shanghai << "all" << today << "" << true << false << false;
    QTest::newRow("all: trashed") << shanghai << "all" << today << "" << false << true << false;
    // completed lists completed tasks outside the trash. A completed task in the trash belongs to
    // trash instead, and an open task outside it belongs to neither.
    QTest::newRow("completed: completed") << shanghai << "completed"
                                          << ""
                                          << "" << true << false << true;
    QTest::newRow("completed: open") << shanghai << "completed"
                                     << ""
                                     << "" << false << false << false;
    QTest::newRow("completed: completed and trashed") << shanghai << "completed"
                                                      << ""
                                                      << "" << true << true << false;
    QTest::newRow("trash: completed and trashed") << shanghai << "trash"
                                                  << ""
                                                  << "" << true << true << true;
    QTest::newRow("trash: open") << shanghai << "trash"
                                 << ""
                                 << "" << false << false << false;
    // A folder key compares the text after "folder:" with the task's folderID. A different folder,
    // no folder, or an empty rest all give false, and completed tasks are left out.
    QTest::newRow("folder: its folder") << shanghai << "folder:F1"
                                        << ""
                                        << "F1" << false << false << true;
    QTest::newRow("folder: another folder") << shanghai << "folder:F2"
                                            << ""
                                            << "F1" << false << false << false;
    QTest::newRow("folder: no folder") << shanghai << "folder:F1"
                                       << ""
                                       << "" << false << false << false;
    QTest::newRow("folder: empty rest") << shanghai << "folder:"
                                        << ""
                                        << "F1" << false << false << false;
    QTest::newRow("folder: completed") << shanghai << "folder:F1"
                                       << ""
                                       << "F1" << true << false << false;
    // Keys are matched exactly: an unknown key or a known key in other capitals gives false.
    QTest::newRow("unknown key") << shanghai << "inbox" << today << "" << false << false << false;
    QTest::newRow("key in capitals") << shanghai << "Today" << today << "" << false << false << false;
    // Berlin's reference is noon on the spring change day, and 23:30 that evening is still that
    // day.
    QTest::newRow("today: late on the spring change") << berlin << "today"
                                                      << "2025-03-30T23:30:00+02:00"
                                                      << "" << false << false << true;
    // 86400 s after the day's start would still be 30 March at 00:30 on the 31st.
    QTest::newRow("today: after midnight of the spring change") << berlin << "today"
                                                                << "2025-03-31T00:30:00+02:00"
                                                                << "" << false << false << false;
}

void TaskTimingTest::listMembershipFollowsTheReferenceDateCompletionAndTrash()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, view);
    QFETCH(QString, start);
    QFETCH(QString, folder);
    QFETCH(bool, completed);
    QFETCH(bool, trashed);
    QFETCH(bool, expected);
    // Every task here is all-day without an end, so only the start and the flags vary per row.
    TaskItem task = scheduledTask(start, QString(), true);
    if (!folder.isEmpty()) {
        task.folderID = folder;
    }
    if (completed) {
        // Completion and trash only need to be present; the rows never look at the instants'
        // values.
        task.completedAt = Instant::fromSecondsSinceReference(100);
    }
    if (trashed) {
        task.deletedAt = Instant::fromSecondsSinceReference(200);
    }
    // The reference depends on the zone: 10:00 in Shanghai, or noon on the spring change day in
    // Berlin.
    const Instant reference = zone == shanghai ? iso(QStringLiteral("2025-03-05T10:00:00+08:00")) : iso(QStringLiteral("2025-03-30T12:00:00+02:00"));

    QCOMPARE(task.matchesView(view, reference, Dates::calendar(zone)), expected);
}

void TaskTimingTest::completionCascadesToSubtasksOnlyWhenCompletingAParent_data()
{
    // The workspace: parent P with sub-tasks C1 (open), C2 (completed earlier), C3 (in the trash),
    // and an unrelated task O. Each state list follows that order.
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<bool>("parentCompleted");
    QTest::addColumn<bool>("parentTrashed");
    // "open", "earlier" (unchanged completion) or "now".
    QTest::addColumn<QStringList>("completion");
    // "earlier" (unchanged) or "now".
    QTest::addColumn<QStringList>("updated");

    // Completing an open parent stamps now on the parent and on both sub-tasks outside the trash,
    // even C2, whose earlier completion is replaced. The trashed C3 and the unrelated O stay
    // untouched.
    QTest::newRow("completing a parent") << "P" << false << false << texts({ "now", "now", "now", "open", "open" })
                                         << texts({ "now", "now", "now", "earlier", "earlier" });
    // Reopening does not cascade: only the parent changes, and C2 keeps its earlier completion.
    QTest::newRow("reopening a parent") << "P" << true << false << texts({ "open", "open", "earlier", "open", "open" })
                                        << texts({ "now", "earlier", "earlier", "earlier", "earlier" });
    // Toggling a sub-task changes that sub-task alone; its parent is not completed or reopened
    // with it.
    QTest::newRow("completing a sub-task") << "C1" << false << false << texts({ "open", "now", "earlier", "open", "open" })
                                           << texts({ "earlier", "now", "earlier", "earlier", "earlier" });
    QTest::newRow("reopening a sub-task") << "C2" << false << false << texts({ "open", "open", "open", "open", "open" })
                                          << texts({ "earlier", "earlier", "now", "earlier", "earlier" });
    // Toggling a trashed task changes nothing, not even updatedAt.
    QTest::newRow("sub-task in the trash") << "C3" << false << false << texts({ "open", "open", "earlier", "open", "open" })
                                           << texts({ "earlier", "earlier", "earlier", "earlier", "earlier" });
    // A trashed parent stays open when toggled, and its sub-tasks keep their states.
    QTest::newRow("parent in the trash") << "P" << false << true << texts({ "open", "open", "earlier", "open", "open" })
                                         << texts({ "earlier", "earlier", "earlier", "earlier", "earlier" });
    // An id missing from the workspace changes no task.
    QTest::newRow("unknown id") << "X" << false << false << texts({ "open", "open", "earlier", "open", "open" })
                                << texts({ "earlier", "earlier", "earlier", "earlier", "earlier" });
}

void TaskTimingTest::completionCascadesToSubtasksOnlyWhenCompletingAParent()
{
    QFETCH(QString, toggle);
    QFETCH(bool, parentCompleted);
    QFETCH(bool, parentTrashed);
    QFETCH(QStringList, completion);
    QFETCH(QStringList, updated);
    // earlier and now differ, so each changed timestamp shows which of the two it received.
    const Instant earlier = Instant::fromSecondsSinceReference(1000);
    const Instant now = Instant::fromSecondsSinceReference(5000);
    TaskItem parent = Builders::makeTask(QStringLiteral("P"));
    const TaskItem open = TaskBuilder(QStringLiteral("C1")).subtaskOf(QStringLiteral("P"));
    const TaskItem done = TaskBuilder(QStringLiteral("C2")).subtaskOf(QStringLiteral("P")).completed(earlier);
    const TaskItem trashed = TaskBuilder(QStringLiteral("C3")).subtaskOf(QStringLiteral("P")).trashed(earlier);
    const TaskItem other = Builders::makeTask(QStringLiteral("O"));
    if (parentCompleted) {
        parent.completedAt = earlier;
    }
    if (parentTrashed) {
        parent.deletedAt = earlier;
    }
    Workspace workspace = Builders::makeWorkspace({}, { parent, open, done, trashed, other });
    // A copy taken before toggling serves as the baseline for every field that must not change.
    const Workspace before = workspace;

    workspace.toggleCompletion(toggle, now);

    for (qsizetype i = 0; i < workspace.tasks.size(); ++i) {
        const TaskItem &task = workspace.tasks.at(i);
        const TaskItem &old = before.tasks.at(i);
        // Maps each state word to a completion: open is none, now is the toggle instant, and
        // earlier keeps the prior value.
        const std::optional<Instant> expectedCompletion = completion.at(i) == QLatin1String("open") ? std::nullopt
            : completion.at(i) == QLatin1String("now")                                              ? std::optional(now)
                                                                                                    : old.completedAt;
        QCOMPARE(task.completedAt, expectedCompletion);
        QCOMPARE(task.updatedAt, updated.at(i) == QLatin1String("now") ? now : old.updatedAt);
        // Restores the two fields already checked and compares the rest, so toggling may touch no
        // other field of any task.
        TaskItem rest = task;
        rest.completedAt = old.completedAt;
        rest.updatedAt = old.updatedAt;
        QCOMPARE(rest, old);
    }
}

void TaskTimingTest::reschedulingKeepsTheTimeOfDayOrTakesTheDropsMode_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("target");
    // -1 absent (keep the task's mode), 0 a whole day, 1 a time slot.
    QTest::addColumn<int>("timed");
    QTest::addColumn<QString>("expectedStart");
    QTest::addColumn<QString>("expectedEnd");
    QTest::addColumn<bool>("expectedAllDay");

    // Dropped on a time slot, an unscheduled task becomes a timed range starting there and lasting
    // one hour, 09:00 to 10:00.
    QTest::newRow("unscheduled to a time slot") << shanghai << ""
                                                << "" << true << "2025-03-10T09:00:00+08:00" << 1 << "2025-03-10T09:00:00+08:00"
                                                << "2025-03-10T10:00:00+08:00" << false;
    // Dropped on a day cell, it becomes an all-day deadline at that day's midnight.
    QTest::newRow("unscheduled to a day cell") << shanghai << ""
                                               << "" << true << "2025-03-10T00:00:00+08:00" << 0 << "2025-03-10T00:00:00+08:00"
                                               << "" << true;
    // With no mode given, an all-day task stays all-day: the target's 15:00 is cut back to
    // midnight.
    QTest::newRow("unscheduled keeping its mode") << shanghai << ""
                                                  << "" << true << "2025-03-10T15:00:00+08:00" << -1 << "2025-03-10T00:00:00+08:00"
                                                  << "" << true;
    // An unscheduled timed task keeping its mode gets a one-hour range at the target time, as a
    // slot drop would give it.
    QTest::newRow("unscheduled timed keeping its mode") << shanghai << ""
                                                        << "" << false << "2025-03-10T15:00:00+08:00" << -1 << "2025-03-10T15:00:00+08:00"
                                                        << "2025-03-10T16:00:00+08:00" << false;
    // A timed deadline keeps its 14:30 time of day and takes only the day from the target; the
    // target's own time is ignored.
    QTest::newRow("timed deadline keeps 14:30") << shanghai << "2025-03-05T14:30:00+08:00"
                                                << "" << false << "2025-03-10T00:00:00+08:00" << -1 << "2025-03-10T14:30:00+08:00"
                                                << "" << false;
    // The kept time is taken in whole minutes, so 14:30:45 becomes 14:30.
    QTest::newRow("kept time drops seconds") << shanghai << "2025-03-05T14:30:45+08:00"
                                             << "" << false << "2025-03-10T08:00:00+08:00" << -1 << "2025-03-10T14:30:00+08:00"
                                             << "" << false;
    // A day-cell drop turns a timed deadline into an all-day deadline at midnight.
    QTest::newRow("timed deadline to a day cell") << shanghai << "2025-03-05T14:30:00+08:00"
                                                  << "" << false << "2025-03-10T00:00:00+08:00" << 0 << "2025-03-10T00:00:00+08:00"
                                                  << "" << true;
    // An all-day deadline dropped on a slot becomes a timed deadline at the slot with no end,
    // unlike an unscheduled task, which gains an hour.
    QTest::newRow("all-day deadline to a time slot") << shanghai << "2025-03-05T00:00:00+08:00"
                                                     << "" << true << "2025-03-10T09:30:00+08:00" << 1 << "2025-03-10T09:30:00+08:00"
                                                     << "" << false;
    // A range shorter than 15 minutes is stretched to 15 minutes on a slot drop: 09:00 to 09:15.
    QTest::newRow("10-minute range to a slot lasts 15 minutes")
        << shanghai << "2025-03-05T10:00:00+08:00"
        << "2025-03-05T10:10:00+08:00" << false << "2025-03-10T09:00:00+08:00" << 1 << "2025-03-10T09:00:00+08:00"
        << "2025-03-10T09:15:00+08:00" << false;
    // Keeping its mode, a timed range keeps its start time of day and its two-hour length.
    QTest::newRow("timed range keeps its length and time")
        << shanghai << "2025-03-05T10:00:00+08:00"
        << "2025-03-05T12:00:00+08:00" << false << "2025-03-10T00:00:00+08:00" << -1 << "2025-03-10T10:00:00+08:00"
        << "2025-03-10T12:00:00+08:00" << false;
    // An all-day range keeps its span in days: an end two days after the start stays two days
    // after the new start.
    QTest::newRow("all-day range to another day") << shanghai << "2025-03-01T00:00:00+08:00"
                                                  << "2025-03-03T00:00:00+08:00" << true << "2025-03-10T00:00:00+08:00" << 0 << "2025-03-10T00:00:00+08:00"
                                                  << "2025-03-12T00:00:00+08:00" << true;
    // On a slot, an all-day range becomes timed and keeps its two-day span, from 09:00 to 09:00
    // two days later.
    QTest::newRow("all-day range to a time slot") << shanghai << "2025-03-01T00:00:00+08:00"
                                                  << "2025-03-03T00:00:00+08:00" << true << "2025-03-10T09:00:00+08:00" << 1 << "2025-03-10T09:00:00+08:00"
                                                  << "2025-03-12T09:00:00+08:00" << false;
    // 02:30 does not exist on Berlin's spring change day, so the kept time moves forward to 03:00
    // at +02:00.
    QTest::newRow("kept 02:30 onto the spring change") << berlin << "2025-03-23T02:30:00+01:00"
                                                       << "" << false << "2025-03-30T00:00:00+01:00" << -1 << "2025-03-30T03:00:00+02:00"
                                                       << "" << false;
    // On the autumn change 02:30 occurs twice, and the first pass, at +02:00, is expected.
    QTest::newRow("kept 02:30 onto the autumn change") << berlin << "2025-10-19T02:30:00+02:00"
                                                       << "" << false << "2025-10-26T00:00:00+02:00" << -1 << "2025-10-26T02:30:00+02:00"
                                                       << "" << false;
    // Two calendar days across a 23-hour day: 2 × 86400 s would end at 01:00.
    QTest::newRow("all-day range onto the spring change")
        << berlin << "2025-03-20T00:00:00+01:00"
        << "2025-03-22T00:00:00+01:00" << true << "2025-03-29T00:00:00+01:00" << 0 << "2025-03-29T00:00:00+01:00"
        << "2025-03-31T00:00:00+02:00" << true;
    // A timed range keeps its elapsed length: 5 hours, not the 6 its wall clock showed.
    QTest::newRow("timed range across the spring change")
        << berlin << "2025-03-29T22:00:00+01:00"
        << "2025-03-30T04:00:00+02:00" << false << "2025-04-05T00:00:00+02:00" << -1 << "2025-04-05T22:00:00+02:00"
        << "2025-04-06T03:00:00+02:00" << false;
}

void TaskTimingTest::reschedulingKeepsTheTimeOfDayOrTakesTheDropsMode()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(QString, target);
    QFETCH(int, timed);
    QFETCH(QString, expectedStart);
    QFETCH(QString, expectedEnd);
    QFETCH(bool, expectedAllDay);
    TaskItem task = scheduledTask(start, end, allDay);
    task.notes = QStringLiteral("笔记");
    task.priority = 2;
    // The result must carry this instant as updatedAt, and no other field takes it.
    const Instant now = iso(QStringLiteral("2025-03-06T08:00:00+08:00"));
    // Turns the row's -1, 0 or 1 into nullopt, false or true for rescheduled().
    const std::optional<bool> flag = timed < 0 ? std::nullopt : std::optional(timed == 1);

    const TaskItem moved = task.rescheduled(iso(target), flag, Dates::calendar(zone), now);

    // The task carries notes and priority, so comparing against a copy of it checks that
    // rescheduling leaves every other field alone.
    TaskItem expected = task;
    expected.start = iso(expectedStart);
    expected.end = isoOrNone(expectedEnd);
    expected.allDay = expectedAllDay;
    expected.updatedAt = now;
    // start and end are compared first, so a failure names the field before the whole-task
    // comparison reports it.
    QCOMPARE(moved.start, expected.start);
    QCOMPARE(moved.end, expected.end);
    QCOMPARE(moved, expected);
}

void TaskTimingTest::overdueJudgesAllDayTasksByDayAndTimedTasksByInstant_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("now");
    QTest::addColumn<bool>("expected");

    const QString lateTonight = QStringLiteral("2025-03-05T23:59:00+08:00");
    // All-day tasks are judged by days: a deadline yesterday is overdue from 00:01 today, while
    // one due today is not overdue even at 23:59.
    QTest::newRow("all-day due yesterday") << shanghai << "2025-03-04T00:00:00+08:00"
                                           << "" << true << false << "2025-03-05T00:01:00+08:00" << true;
    QTest::newRow("all-day due today, late at night") << shanghai << "2025-03-05T00:00:00+08:00"
                                                      << "" << true << false << lateTonight << false;
    // An all-day range is overdue only once its end day has passed, not on that day itself.
    QTest::newRow("all-day range ending today") << shanghai << "2025-03-01T00:00:00+08:00"
                                                << "2025-03-05T00:00:00+08:00" << true << false << lateTonight << false;
    QTest::newRow("all-day range ended yesterday") << shanghai << "2025-03-01T00:00:00+08:00"
                                                   << "2025-03-04T00:00:00+08:00" << true << false << lateTonight << true;
    // Timed tasks compare instants strictly: due at 23:58:59 is overdue at 23:59, but due exactly
    // at the current instant is not.
    QTest::newRow("timed due a second ago") << shanghai << "2025-03-05T23:58:59+08:00"
                                            << "" << false << false << lateTonight << true;
    QTest::newRow("timed due now") << shanghai << lateTonight << "" << false << false << lateTonight << false;
    // A timed range is judged by its end, 01:00 the next day, which is still ahead.
    QTest::newRow("timed range still running") << shanghai << "2025-03-05T20:00:00+08:00"
                                               << "2025-03-06T01:00:00+08:00" << false << false << lateTonight << false;
    // A task without dates is not overdue.
    QTest::newRow("unscheduled") << shanghai << ""
                                 << "" << true << false << lateTonight << false;
    // A completed task is not overdue here, even though its day has long passed.
    QTest::newRow("completed") << shanghai << "2025-03-01T00:00:00+08:00"
                               << "" << true << true << lateTonight << false;
    // On the 23-hour spring day an all-day task stays on time until the next local midnight at
    // +02:00. At 00:10 after it, the task is overdue.
    QTest::newRow("all-day on the spring change, that evening") << berlin << "2025-03-30T00:00:00+01:00"
                                                                << "" << true << false << "2025-03-30T23:30:00+02:00" << false;
    QTest::newRow("all-day on the spring change, the next morning") << berlin << "2025-03-30T00:00:00+01:00"
                                                                    << "" << true << false << "2025-03-31T00:10:00+02:00" << true;
}

void TaskTimingTest::overdueJudgesAllDayTasksByDayAndTimedTasksByInstant()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(bool, completed);
    QFETCH(QString, now);
    QFETCH(bool, expected);
    TaskItem task = scheduledTask(start, end, allDay);
    if (completed) {
        // Completion is stamped at the current instant; only its presence matters to the check.
        task.completedAt = iso(now);
    }

    QCOMPARE(task.isOverdue(iso(now), Dates::calendar(zone)), expected);
}

void TaskTimingTest::detailTimeLinesDescribeEachTimingMode_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("values");

    // Label and value pairs for the detail view, formatted against a mid-year reference in
    // Shanghai, so only dates outside that year show their year.
    QTest::newRow("unscheduled") << ""
                                 << "" << true << texts({ "完成" }) << texts({ "未设置时间" });
    QTest::newRow("all-day deadline") << "2025-03-05T00:00:00+08:00"
                                      << "" << true << texts({ "完成" }) << texts({ "3月5日" });
    QTest::newRow("timed deadline") << "2025-03-05T14:05:00+08:00"
                                    << "" << false << texts({ "完成" }) << texts({ "3月5日 14:05" });
    // A timed range gives two lines. The end falls in the next year and so is shown with its year,
    // while the start is not.
    QTest::newRow("timed range into next year") << "2025-12-31T22:00:00+08:00"
                                                << "2026-01-01T02:00:00+08:00" << false << texts({ "开始", "结束" })
                                                << texts({ "12月31日 22:00", "2026年1月1日 02:00" });
    QTest::newRow("all-day range") << "2025-03-05T00:00:00+08:00"
                                   << "2025-03-07T00:00:00+08:00" << true << texts({ "开始", "结束" }) << texts({ "3月5日", "3月7日" });
}

void TaskTimingTest::detailTimeLinesDescribeEachTimingMode()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, values);
    // The reference decides which year counts as current when dates are formatted.
    const Instant reference = iso(QStringLiteral("2025-06-01T12:00:00+08:00"));

    const QList<TaskTimeLine> lines = scheduledTask(start, end, allDay).timeLines(reference, Dates::calendar(shanghai));

    QList<TaskTimeLine> expected;
    for (qsizetype i = 0; i < labels.size(); ++i) {
        expected.append(TaskTimeLine { labels.at(i), values.at(i) });
    }
    // Sizes are compared first, so a missing or extra line is reported before the indexed
    // comparisons run.
    QCOMPARE(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(lines.at(i).label, expected.at(i).label);
        QCOMPARE(lines.at(i).value, expected.at(i).value);
    }
}

void TaskTimingTest::taskDatesShowTheYearOnlyOutsideTheCurrentOneOnTheCalendarsClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<QString>("expected");

    // The year is shown only when the date's year differs from the reference's year, both taken in
    // the calendar's zone.
    QTest::newRow("timed, same year") << shanghai << "2025-03-05T14:05:00+08:00"
                                      << "2025-11-01T08:00:00+08:00" << false << "3月5日 14:05";
    QTest::newRow("timed, other year") << shanghai << "2025-03-05T14:05:00+08:00"
                                       << "2024-11-01T08:00:00+08:00" << false << "2025年3月5日 14:05";
    // All-day tasks show only the day, dropping the 14:05 of the instant.
    QTest::newRow("all-day") << shanghai << "2025-03-05T14:05:00+08:00"
                             << "2025-11-01T08:00:00+08:00" << true << "3月5日";
    QTest::newRow("all-day, other year") << shanghai << "2025-03-05T00:00:00+08:00"
                                         << "2026-03-05T00:00:00+08:00" << true << "2025年3月5日";
    // Hours and minutes are padded to two digits; months and days are not.
    QTest::newRow("two-digit hour and minute") << shanghai << "2025-10-15T09:05:00+08:00"
                                               << "2025-01-01T00:00:00+08:00" << false << "10月15日 09:05";
    // Both still 2025 in UTC; the years differ on the calendar's clock.
    QTest::newRow("year of the calendar's zone") << shanghai << "2025-12-31T23:30:00+08:00"
                                                 << "2026-01-01T00:30:00+08:00" << false << "2025年12月31日 23:30";
    // 02:30 at +01:00 is the second pass through that hour on the autumn change, and it is shown
    // as plain local wall time.
    QTest::newRow("second pass of the repeated hour") << berlin << "2025-10-26T02:30:00+01:00"
                                                      << "2025-10-01T00:00:00+02:00" << false << "10月26日 02:30";
}

void TaskTimingTest::taskDatesShowTheYearOnlyOutsideTheCurrentOneOnTheCalendarsClock()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, date);
    QFETCH(QString, reference);
    QFETCH(bool, allDay);
    QFETCH(QString, expected);
    TaskItem task = Builders::makeTask(QStringLiteral("T"));
    // Only allDay matters here; the date to format is passed separately from the task.
    task.allDay = allDay;

    QCOMPARE(::formatTaskDate(iso(date), Dates::calendar(zone), iso(reference), task), expected);
}

void TaskTimingTest::damagedDatesStayDefined()
{
    // A date of 1e300 from a damaged file must give a defined answer, never a crash.
    const PlannerCalendar calendar = Dates::calendar(berlin);
    // 1e300 seconds lies far beyond any date the calendar can express.
    const Instant huge = Instant::fromSecondsSinceReference(1e300);
    const Instant now = iso(QStringLiteral("2025-03-05T10:00:00+01:00"));
    TaskItem allDay = Builders::makeTask(QStringLiteral("A"));
    allDay.start = huge;

    // The sort key falls back to the instant itself rather than to the end of a day.
    QCOMPARE(::dueSortKey(allDay, calendar), huge);
    QVERIFY(!allDay.isOverdue(now, calendar));
    QVERIFY(!allDay.matchesView(QStringLiteral("today"), now, calendar));
    // The first detail line's value is an empty string.
    QCOMPARE(allDay.timeLines(now, calendar).at(0).value, QString());
    // A whole-day drop on the huge instant keeps it unchanged as the start.
    QCOMPARE(allDay.rescheduled(huge, false, calendar, now).start, huge);
    allDay.start = Instant::fromSecondsSinceReference(-1e300);
    // A hugely negative start counts as long past: it is overdue and belongs to today.
    QVERIFY(allDay.isOverdue(now, calendar));
    QVERIFY(allDay.matchesView(QStringLiteral("today"), now, calendar));
    // With the huge instant as the reference instead, the same task is not in today.
    QVERIFY(allDay.matchesView(QStringLiteral("today"), huge, calendar) == false);
}

QTEST_GUILESS_MAIN(TaskTimingTest)
#include "tasktimingtest.moc"
