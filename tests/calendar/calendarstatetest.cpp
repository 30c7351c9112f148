/*
 * Tests CalendarState, which sits on a Store opened from small fixture workspaces, with a clock
 * and time zone the test controls. Each test builds a StoreFixture at kNow and opens a workspace
 * through SampleWorkspace. It then creates a CalendarState on that store and the fixture clock,
 * and drives it through mode, anchor, folder toggles, the completion filter, and create,
 * reschedule and move calls. The checks cover visible days, titles, occurrences, emitted signals
 * and the resulting store data. Reschedules and moves only reach the store once events are
 * processed, so those tests call QCoreApplication::processEvents before reading it.
 */
#include "calendar/calendarstate.h"

#include "builders.h"
#include "dates.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "taskbuilder.h"

#include "data/store/store.h"

#include <QSignalSpy>
#include <QTest>

using Builders::makeFolder;
using Builders::makeTask;
using Builders::makeWorkspace;
using Dates::iso;
using Mode = CalendarState::Mode;

// Registers Mode as a metatype so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(CalendarState::Mode)

namespace {

// Builds a task whose title equals its id. The end is assigned only when a non-empty text is
// given, so the default leaves whatever end makeTask produced.
TaskItem dated(const QString &id, const QString &start, const QString &end = QString(), bool allDay = false)
{
    TaskItem task = makeTask(id, id);
    task.start = iso(start);
    if (!end.isEmpty()) {
        task.end = iso(end);
    }
    task.allDay = allDay;
    return task;
}

// Keeps the order of the occurrences, so a QCOMPARE against a list checks order as well as
// membership.
QStringList ids(const QList<TaskOccurrence> &occurrences)
{
    QStringList result;
    for (const TaskOccurrence &occurrence : occurrences) {
        result.append(occurrence.task.id);
    }
    return result;
}

// Same as the occurrence overload but for plain tasks; used to compare filteredTasks and
// unscheduledList in order.
QStringList ids(const QList<TaskItem> &tasks)
{
    QStringList result;
    for (const TaskItem &task : tasks) {
        result.append(task.id);
    }
    return result;
}

// Turns a comma-separated row value into a set, so selections compare without regard to order.
// Because of SkipEmptyParts, "B,__unfiled__" gives {B, __unfiled__} and an empty text gives the
// empty set.
QSet<QString> entries(const QString &text)
{
    QSet<QString> set;
    for (const QString &entry : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        set.insert(entry);
    }
    return set;
}

// Folders A and B; in A an open dated task, in B one, one without folder, an undated open one
// without folder, an undated completed one, a completed dated one in A and a trashed dated one.
Workspace filterWorkspace()
{
    // Dated tasks start on consecutive days at 09:00, so each lands on its own day within the
    // month around kNow.
    TaskItem inA = dated(QStringLiteral("inA"), QStringLiteral("2026-12-16T09:00:00+08:00"));
    inA.folderID = QStringLiteral("A");
    TaskItem inB = dated(QStringLiteral("inB"), QStringLiteral("2026-12-17T09:00:00+08:00"));
    inB.folderID = QStringLiteral("B");
    TaskItem unfiled = dated(QStringLiteral("unfiled"), QStringLiteral("2026-12-18T09:00:00+08:00"));
    TaskItem undated = makeTask(QStringLiteral("undated"));
    // The completed undated task comes from TaskBuilder, so it has a completion time but no start.
    const TaskItem undatedDone = TaskBuilder(QStringLiteral("undatedDone")).completed(iso(QStringLiteral("2026-12-01T09:00:00+08:00")));
    TaskItem doneInA = dated(QStringLiteral("doneInA"), QStringLiteral("2026-12-19T09:00:00+08:00"));
    doneInA.folderID = QStringLiteral("A");
    doneInA.completedAt = iso(QStringLiteral("2026-12-01T09:00:00+08:00"));
    TaskItem trashed = dated(QStringLiteral("trashed"), QStringLiteral("2026-12-20T09:00:00+08:00"));
    trashed.deletedAt = iso(QStringLiteral("2026-12-01T09:00:00+08:00"));
    // The order of this task list is the stored order that filterDecidesTheContent reproduces for
    // filteredTasks.
    return makeWorkspace({ makeFolder(QStringLiteral("A"), QStringLiteral("工作")), makeFolder(QStringLiteral("B"), QStringLiteral("家")) },
                         { inA, inB, unfiled, undated, undatedDone, doneInA, trashed });
}

// The fixed time of the fixture clock in every test. A new CalendarState takes it as its anchor,
// and it falls in the month holding the filterWorkspace tasks.
const Instant kNow = iso(QStringLiteral("2026-12-16T10:30:00+08:00"));

} // namespace

// Each *_data slot declares columns and rows that QtTest feeds, one row at a time, to the slot of
// the same name without the suffix.
class CalendarStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // For each zone, mode and anchor: the number of visible days, the first and last day start,
    // and the expected title.
    void visibleDaysAndTitle_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("title");

        // The 1st is a Sunday, so the Monday-first grid starts six days earlier. Six weeks make 42
        // days: 6 in February, 31 in March and 5 in April.
        QTest::newRow("month whose 1st is a Sunday starts the Monday before")
            << QByteArray("Asia/Shanghai") << Mode::Month << QStringLiteral("2026-03-17T15:00:00+08:00") << 42 << QStringLiteral("2026-02-23T00:00:00+08:00")
            << QStringLiteral("2026-04-05T00:00:00+08:00") << QStringLiteral("2026年3月");
        // An anchor one minute before midnight on the last day still gives that month. The grid
        // starts on the 1st and its 42 days run 30 in June plus 12 in July.
        QTest::newRow("month whose 1st is a Monday starts on the 1st")
            << QByteArray("Asia/Shanghai") << Mode::Month << QStringLiteral("2026-06-30T23:59:00+08:00") << 42 << QStringLiteral("2026-06-01T00:00:00+08:00")
            << QStringLiteral("2026-07-12T00:00:00+08:00") << QStringLiteral("2026年6月");
        // Weeks start on Monday, so a Sunday anchor belongs to the week that began six days
        // earlier.
        QTest::newRow("week of a Sunday runs from its Monday")
            << QByteArray("Asia/Shanghai") << Mode::Week << QStringLiteral("2026-03-08T20:00:00+08:00") << 7 << QStringLiteral("2026-03-02T00:00:00+08:00")
            << QStringLiteral("2026-03-08T00:00:00+08:00") << QStringLiteral("3月2日 – 3月8日");
        // The week runs over the new year, and the title shows a month and day at each end.
        QTest::newRow("week across the year end") << QByteArray("Asia/Shanghai") << Mode::Week << QStringLiteral("2026-12-31T08:00:00+08:00") << 7
                                                  << QStringLiteral("2026-12-28T00:00:00+08:00") << QStringLiteral("2027-01-03T00:00:00+08:00")
                                                  << QStringLiteral("12月28日 – 1月3日");
        // The spring change happens on the Sunday itself, so that day still starts at midnight
        // +01:00 and every listed start keeps the winter offset.
        QTest::newRow("week with the spring change in Berlin")
            << QByteArray("Europe/Berlin") << Mode::Week << QStringLiteral("2026-03-29T12:00:00+02:00") << 7 << QStringLiteral("2026-03-23T00:00:00+01:00")
            << QStringLiteral("2026-03-29T00:00:00+01:00") << QStringLiteral("3月23日 – 3月29日");
        // The April grid starts on Monday 30 March, already in summer time. It ends on 10 May
        // after 2 + 30 + 10 = 42 days.
        QTest::newRow("month after the spring change in Berlin")
            << QByteArray("Europe/Berlin") << Mode::Month << QStringLiteral("2026-04-10T12:00:00+02:00") << 42 << QStringLiteral("2026-03-30T00:00:00+02:00")
            << QStringLiteral("2026-05-10T00:00:00+02:00") << QStringLiteral("2026年4月");
        // Day mode shows one day, the start of the anchor's day, and the title adds the weekday.
        QTest::newRow("day") << QByteArray("Asia/Shanghai") << Mode::Day << QStringLiteral("2026-03-05T18:45:00+08:00") << 1
                             << QStringLiteral("2026-03-05T00:00:00+08:00") << QStringLiteral("2026-03-05T00:00:00+08:00") << QStringLiteral("3月5日 星期四");
    }

    void visibleDaysAndTitle()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Mode, mode);
        QFETCH(QString, anchor);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, title);

        StoreFixture fixture(kNow);
        // The zone is set before the store and the state are created, so the calendar and the grid
        // both use it.
        fixture.setZone(zone);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        CalendarState state(store, fixture.clock);
        state.setMode(mode);
        // The anchor is set after the mode, so the visible range is worked out for the row's mode.
        state.setAnchor(iso(anchor));

        const QList<Instant> days = state.visibleDays();
        QCOMPARE(days.size(), count);
        QCOMPARE(days.first(), iso(first));
        QCOMPARE(days.last(), iso(last));
        QCOMPARE(state.title(), title);
        // Every day starts its own calendar day: no day is skipped or doubled by a zone change.
        const PlannerCalendar calendar = store.calendar();
        for (int i = 1; i < days.size(); ++i) {
            // Consecutive entries differ by exactly one calendar day, and each entry is its own
            // start of day. A 23-hour day in Berlin thus neither drops nor repeats a day.
            QCOMPARE(calendar.dayOf(days.at(i)), calendar.dayOf(days.at(i - 1))->addDays(1));
            QCOMPARE(calendar.startOfDay(days.at(i)), days.at(i));
        }
    }

    // Each row applies the listed step directions in order to the anchor, then gives the expected
    // anchor.
    void stepsMoveByMonthWeekOrDayKeepingTheWallTime_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("anchor");
        QTest::addColumn<QList<int>>("directions");
        QTest::addColumn<QString>("expected");

        // February 2026 has 28 days, so the 31st is clamped to the 28th while 09:15 is kept.
        QTest::newRow("month forward from 31 January lands on 28 February")
            << QByteArray("Asia/Shanghai") << Mode::Month << QStringLiteral("2026-01-31T09:15:00+08:00") << QList<int> { 1 }
            << QStringLiteral("2026-02-28T09:15:00+08:00");
        // The second step starts from the clamped 28th, not the original 31st, so the result is 28
        // March.
        QTest::newRow("month steps from the clamped day stay on the 28th")
            << QByteArray("Asia/Shanghai") << Mode::Month << QStringLiteral("2026-01-31T09:15:00+08:00") << QList<int> { 1, 1 }
            << QStringLiteral("2026-03-28T09:15:00+08:00");
        QTest::newRow("month back over the year end") << QByteArray("Asia/Shanghai") << Mode::Month << QStringLiteral("2027-01-15T00:00:00+08:00")
                                                      << QList<int> { -1 } << QStringLiteral("2026-12-15T00:00:00+08:00");
        // Seven calendar days back at the same 10:00 wall time is only 167 elapsed hours, because
        // the offset moves from +02:00 to +01:00.
        QTest::newRow("week back across the spring change keeps the wall time")
            << QByteArray("Europe/Berlin") << Mode::Week << QStringLiteral("2026-04-01T10:00:00+02:00") << QList<int> { -1 }
            << QStringLiteral("2026-03-25T10:00:00+01:00");
        // A step forward and a step back return to exactly the starting instant, across the year
        // end.
        QTest::newRow("week forward and back returns") << QByteArray("Asia/Shanghai") << Mode::Week << QStringLiteral("2026-12-31T08:00:00+08:00")
                                                       << QList<int> { 1, -1 } << QStringLiteral("2026-12-31T08:00:00+08:00");
        QTest::newRow("day forward over the year end") << QByteArray("Asia/Shanghai") << Mode::Day << QStringLiteral("2026-12-31T23:30:00+08:00")
                                                       << QList<int> { 1 } << QStringLiteral("2027-01-01T23:30:00+08:00");
        // The day of the autumn change lasts 25 hours, yet the result keeps 12:00 on the wall
        // clock with the offset now +01:00.
        QTest::newRow("day onto the autumn change in Berlin") << QByteArray("Europe/Berlin") << Mode::Day << QStringLiteral("2026-10-24T12:00:00+02:00")
                                                              << QList<int> { 1 } << QStringLiteral("2026-10-25T12:00:00+01:00");
    }

    void stepsMoveByMonthWeekOrDayKeepingTheWallTime()
    {
        QFETCH(QByteArray, zone);
        QFETCH(Mode, mode);
        QFETCH(QString, anchor);
        QFETCH(QList<int>, directions);
        QFETCH(QString, expected);

        StoreFixture fixture(kNow);
        fixture.setZone(zone);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        CalendarState state(store, fixture.clock);
        state.setMode(mode);
        state.setAnchor(iso(anchor));
        QSignalSpy anchorSpy(&state, &CalendarState::anchorChanged);
        for (int direction : directions) {
            state.step(direction);
        }
        QCOMPARE(state.anchor(), iso(expected));
        QCOMPARE(anchorSpy.count(), directions.size());
    }

    void todayReturnsToTheCurrentInstant()
    {
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        CalendarState state(store, fixture.clock);
        // Without setAnchor, a new state anchors on the clock's current time.
        QCOMPARE(state.anchor(), kNow);
        state.setMode(Mode::Day);
        state.step(-1);
        state.step(-1);
        // The clock moves on 90 seconds after construction. goToToday must read the clock when it
        // is called, giving kNow plus 90 seconds.
        fixture.clock.advance(90);
        state.goToToday();
        QCOMPARE(state.anchor(), kNow.addingSeconds(90));
        // In day mode, the single visible day is the start of the current time's day, whatever the
        // two earlier back steps did.
        QCOMPARE(state.visibleDays(), QList<Instant> { iso(QStringLiteral("2026-12-16T00:00:00+08:00")) });
    }

    // Columns: the actions in order, the expected selection set, the entries that must report as
    // ticked, and the proposed default folder. The empty selection stands for every entry ticked.
    void folderTogglesTickAndUntickEntriesAgainstTheWholeSet_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<QString>("defaultFolder");

        // Starting from the empty (all) selection, unticking A gives an explicit set of the
        // remaining entries.
        QTest::newRow("unticking A from everything leaves the rest")
            << QStringList { QStringLiteral("A") } << QStringLiteral("B,__unfiled__") << QStringLiteral("B,__unfiled__") << QString();
        // Ticking A back gives the explicit full set, not the empty set, although every entry is
        // ticked again.
        QTest::newRow("A twice ticks every entry, not the empty set")
            << QStringList { QStringLiteral("A"), QStringLiteral("A") } << QStringLiteral("A,B,__unfiled__") << QStringLiteral("A,B,__unfiled__") << QString();
        // With every entry unticked, the selection holds only the __none__ entry and no entry is
        // ticked.
        QTest::newRow("unticking every entry matches nothing")
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("__unfiled__") } << QStringLiteral("__none__") << QString() << QString();
        // Ticking B after nothing replaces __none__ with B. A selection of a single real folder
        // proposes that folder as the default.
        QTest::newRow("ticking a row after nothing keeps only that row")
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("__unfiled__"), QStringLiteral("B") } << QStringLiteral("B")
            << QStringLiteral("B") << QStringLiteral("B");
        // The unfiled entry alone proposes no default folder.
        QTest::newRow("only the unfiled entry proposes no folder")
            << QStringList { QStringLiteral("A"), QStringLiteral("B") } << QStringLiteral("__unfiled__") << QStringLiteral("__unfiled__") << QString();
        QTest::newRow("two folders propose none") << QStringList { QStringLiteral("__unfiled__") } << QStringLiteral("A,B") << QStringLiteral("A,B")
                                                  << QString();
        // showAllFolders ("all") returns the selection to the empty set, which ticks all three
        // entries.
        QTest::newRow("全部 empties the set") << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("all") } << QString()
                                              << QStringLiteral("A,B,__unfiled__") << QString();
    }

    void folderTogglesTickAndUntickEntriesAgainstTheWholeSet()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, expected);
        QFETCH(QString, ticked);
        QFETCH(QString, defaultFolder);

        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, filterWorkspace());
        CalendarState state(store, fixture.clock);
        // Each action, including a repeated toggle or showAllFolders, must emit
        // selectedFoldersChanged exactly once.
        QSignalSpy spy(&state, &CalendarState::selectedFoldersChanged);
        for (const QString &action : actions) {
            if (action == QLatin1String("all")) {
                state.showAllFolders();
            } else {
                state.toggleFolder(action);
            }
        }
        QCOMPARE(state.selectedFolders(), entries(expected));
        QCOMPARE(spy.count(), actions.size());
        // The row values spell the unfiled entry as __unfiled__, and these checks only pass if
        // that matches CalendarState::unfiledEntry.
        for (const QString &entry : { QStringLiteral("A"), QStringLiteral("B"), CalendarState::unfiledEntry }) {
            QCOMPARE(state.isEntryTicked(entry), entries(ticked).contains(entry));
        }
        // An absent default folder becomes an empty string, so it can be compared with the empty
        // defaultFolder column.
        QCOMPARE(state.defaultFolderID().value_or(QString()), defaultFolder);
    }

    // Columns: folder entries toggled from the all selection, whether completed tasks show, and
    // the expected ids in order for occurrences and the undated list.
    void filterDecidesTheContent_data()
    {
        QTest::addColumn<QStringList>("toggles");
        QTest::addColumn<bool>("includeCompleted");
        QTest::addColumn<QStringList>("occurrences");
        QTest::addColumn<QStringList>("unscheduled");

        // Hidden here: the trashed task in every row, and completed tasks while includeCompleted
        // is false.
        QTest::newRow("everything, open only") << QStringList() << false
                                               << QStringList { QStringLiteral("inA"), QStringLiteral("inB"), QStringLiteral("unfiled") }
                                               << QStringList { QStringLiteral("undated") };
        // Showing completed tasks adds doneInA to the occurrences, but the undated list never
        // holds the completed undated task.
        QTest::newRow("completed shown, not in the undated list")
            << QStringList() << true << QStringList { QStringLiteral("inA"), QStringLiteral("inB"), QStringLiteral("unfiled"), QStringLiteral("doneInA") }
            << QStringList { QStringLiteral("undated") };
        // Unticking A hides both inA and doneInA. The undated task stays because it has no folder
        // and the unfiled entry is still ticked.
        QTest::newRow("without A") << QStringList { QStringLiteral("A") } << true << QStringList { QStringLiteral("inB"), QStringLiteral("unfiled") }
                                   << QStringList { QStringLiteral("undated") };
        QTest::newRow("only unfiled") << QStringList { QStringLiteral("A"), QStringLiteral("B") } << false << QStringList { QStringLiteral("unfiled") }
                                      << QStringList { QStringLiteral("undated") };
        QTest::newRow("nothing ticked shows nothing") << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("__unfiled__") } << true
                                                      << QStringList() << QStringList();
    }

    void filterDecidesTheContent()
    {
        QFETCH(QStringList, toggles);
        QFETCH(bool, includeCompleted);
        QFETCH(QStringList, occurrences);
        QFETCH(QStringList, unscheduled);

        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, filterWorkspace());
        CalendarState state(store, fixture.clock);
        for (const QString &entry : toggles) {
            state.toggleFolder(entry);
        }
        state.setIncludeCompleted(includeCompleted);
        QCOMPARE(ids(state.occurrences()), occurrences);
        QCOMPARE(ids(state.unscheduledList()), unscheduled);
        // The filtered tasks in stored order: the dated ones shown, the undated open ones and,
        // while completed tasks are shown, the undated completed one too.
        QStringList filtered;
        for (const TaskItem &task : store.data().tasks) {
            // A non-empty unscheduled list shows that the unfiled entry is ticked. undatedDone has
            // no folder, so it is filtered in only then, and only while completed tasks show.
            if (occurrences.contains(task.id) || unscheduled.contains(task.id)
                || (task.id == QLatin1String("undatedDone") && includeCompleted && !unscheduled.isEmpty())) {
                filtered.append(task.id);
            }
        }
        QCOMPARE(ids(state.filteredTasks()), filtered);
    }

    void folderCreatedUnderAFilterStaysHidden()
    {
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, filterWorkspace());
        CalendarState state(store, fixture.clock);
        state.toggleFolder(QStringLiteral("A"));
        store.createFolder(QStringLiteral("新"), QStringLiteral("green"));
        // The folder just created is taken to be the last one in the store's folder list.
        const QString id = store.data().folders.last().id;
        // The selection is the explicit set {B, unfiled}, so a folder added later is not in it and
        // shows as unticked.
        QVERIFY(!state.isEntryTicked(id));
        state.showAllFolders();
        // Returning to the empty selection ticks every entry, including the new folder.
        QVERIFY(state.isEntryTicked(id));
    }

    void eachDayListsTheOccurrencesOverlappingIt_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QStringList>("expected");

        // Events are listed by start: the 08:00 task before the one starting at 23:30 that runs
        // past midnight.
        QTest::newRow("a range over midnight shows on its first day")
            << QStringLiteral("2026-12-16T00:00:00+08:00") << QStringList { QStringLiteral("due"), QStringLiteral("night") };
        // The task that started the evening before and ends at 00:30 also shows on the next day,
        // ahead of the all-day range starting that midnight.
        QTest::newRow("and on the next day") << QStringLiteral("2026-12-17T00:00:00+08:00") << QStringList { QStringLiteral("night"), QStringLiteral("multi") };
        // The all-day range whose end is midnight of the 19th still covers the 19th, so an all-day
        // end counts its own day.
        QTest::newRow("an all-day range through its end day") << QStringLiteral("2026-12-19T00:00:00+08:00") << QStringList { QStringLiteral("multi") };
        QTest::newRow("a range ending at midnight is not on the next day") << QStringLiteral("2026-12-20T00:00:00+08:00") << QStringList();
        // A day far from the anchor's grid lists no events.
        QTest::newRow("a day outside the grid") << QStringLiteral("2027-03-01T00:00:00+08:00") << QStringList();
    }

    void eachDayListsTheOccurrencesOverlappingIt()
    {
        QFETCH(QString, day);
        QFETCH(QStringList, expected);

        const QList<TaskItem> tasks = {
            dated(QStringLiteral("night"), QStringLiteral("2026-12-16T23:30:00+08:00"), QStringLiteral("2026-12-17T00:30:00+08:00")),
            dated(QStringLiteral("due"), QStringLiteral("2026-12-16T08:00:00+08:00")),
            dated(QStringLiteral("multi"), QStringLiteral("2026-12-17T00:00:00+08:00"), QStringLiteral("2026-12-19T00:00:00+08:00"), true),
            dated(QStringLiteral("tomidnight"), QStringLiteral("2026-12-19T22:00:00+08:00"), QStringLiteral("2026-12-20T00:00:00+08:00")),
        };
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, tasks));
        CalendarState state(store, fixture.clock);
        QStringList found = ids(state.events(iso(day)));
        // tomidnight is dropped before comparing, so the rows list only the other tasks. Its
        // presence on the 19th is checked separately below.
        found.removeAll(QStringLiteral("tomidnight"));
        QCOMPARE(found, expected);
        if (iso(day) == iso(QStringLiteral("2026-12-19T00:00:00+08:00"))) {
            QVERIFY(ids(state.events(iso(day))).contains(QStringLiteral("tomidnight")));
        }
    }

    void occurrencesAreExpandedOncePerChange()
    {
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, filterWorkspace());
        CalendarState state(store, fixture.clock);
        QSignalSpy content(&state, &CalendarState::contentChanged);
        // Reading events for every visible day and the undated list shares one expansion of the
        // occurrences.
        for (const Instant day : state.visibleDays()) {
            (void)state.events(day);
        }
        (void)state.unscheduledList();
        QCOMPARE(state.expansionCount(), 1);

        // WHEN the store publishes an edit
        store.toggleCompletion(QStringLiteral("inB"));
        QCOMPARE(content.count(), 1);
        QCOMPARE(ids(state.events(iso(QStringLiteral("2026-12-17T00:00:00+08:00")))), QStringList());
        for (const Instant day : state.visibleDays()) {
            (void)state.events(day);
        }
        // The first read after the edit expands once more.
        QCOMPARE(state.expansionCount(), 2);

        // WHEN the anchor moves inside the month, the range stays and nothing is expanded again
        state.setAnchor(iso(QStringLiteral("2026-12-02T09:00:00+08:00")));
        QCOMPARE(content.count(), 1);
        (void)state.occurrences();
        QCOMPARE(state.expansionCount(), 2);

        // WHEN it moves to another month or the filter changes
        state.step(1);
        (void)state.occurrences();
        state.setIncludeCompleted(true);
        (void)state.occurrences();
        // The month step and the filter change each emit contentChanged once and each cost one
        // expansion: 1 + 2 signals, 2 + 2 expansions.
        QCOMPARE(content.count(), 3);
        QCOMPARE(state.expansionCount(), 4);
    }

    void createSignalOpensTheSheetWhileShown_data()
    {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("detached");
        QTest::addColumn<bool>("opens");

        // Calendar module current and pane attached: a create signal opens the sheet.
        QTest::newRow("calendar on screen") << QStringLiteral("calendar") << false << true;
        // The module switches to the task list just before the signal, so the calendar does not
        // open.
        QTest::newRow("command that leaves for the task list") << QStringLiteral("tasks") << false << false;
        // After detach, the state ignores later create signals.
        QTest::newRow("pane being replaced") << QStringLiteral("calendar") << true << false;
    }

    void createSignalOpensTheSheetWhileShown()
    {
        QFETCH(QString, module);
        QFETCH(bool, detached);
        QFETCH(bool, opens);

        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        store.setModule(QStringLiteral("calendar"));
        // createSignal is a counter, and raising it is what asks for a create sheet.
        store.setCreateSignal(store.createSignal() + 1);
        CalendarState state(store, fixture.clock);
        // The value found when the pane comes on screen opens nothing.
        QVERIFY(!state.showCreate());
        state.setAnchor(iso(QStringLiteral("2026-12-24T15:20:00+08:00")));
        if (detached) {
            state.detach();
        }
        // The module is set before the counter is raised, so the state sees the new module when
        // the signal arrives.
        store.setModule(module);
        store.setCreateSignal(store.createSignal() + 1);
        QCOMPARE(state.showCreate(), opens);
        if (opens) {
            // A sheet opened by the signal drafts the anchor's day start, untimed.
            QCOMPARE(state.draftDate(), iso(QStringLiteral("2026-12-24T00:00:00+08:00")));
            QVERIFY(!state.draftTimed());
        }
    }

    void openCreateKeepsTheMomentOnlyWhenTimed()
    {
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        CalendarState state(store, fixture.clock);
        const Instant slot = iso(QStringLiteral("2026-12-18T14:30:00+08:00"));
        // An untimed openCreate keeps only the start of the slot's day.
        state.openCreate(slot, false);
        QCOMPARE(state.draftDate(), iso(QStringLiteral("2026-12-18T00:00:00+08:00")));
        QVERIFY(!state.draftTimed());
        state.setShowCreate(false);
        // After the sheet is closed, createTimed keeps the exact slot instant, marks the draft as
        // timed and reopens the sheet.
        state.createTimed(slot);
        QCOMPARE(state.draftDate(), slot);
        QVERIFY(state.draftTimed());
        QVERIFY(state.showCreate());
    }

    // Columns: the dropped id, whether the store changes, and whether the refusal warning is
    // logged.
    void rescheduleLeavesTrashedAndUnknownTasksAlone_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("refusalLogged");

        QTest::newRow("open task") << QStringLiteral("inA") << true << false;
        QTest::newRow("trashed task") << QStringLiteral("trashed") << false << true;
        // A completed task is left unchanged without any warning; only trashed or unknown ids log
        // the refusal.
        QTest::newRow("completed task") << QStringLiteral("doneInA") << false << false;
        QTest::newRow("text that is no id") << QStringLiteral("hello\nworld") << false << true;
    }

    void rescheduleLeavesTrashedAndUnknownTasksAlone()
    {
        QFETCH(QString, id);
        QFETCH(bool, changes);
        QFETCH(bool, refusalLogged);

        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, filterWorkspace());
        CalendarState state(store, fixture.clock);
        const Workspace before = store.data();
        state.queueReschedule(id, iso(QStringLiteral("2026-12-22T00:00:00+08:00")), std::nullopt);
        // Queued: nothing happens inside the caller's handler.
        QCOMPARE(store.data(), before);
        if (refusalLogged) {
            // Never the dropped text: it may come from another app.
            QTest::ignoreMessage(QtWarningMsg, "reschedule refused: no task outside the trash has the dropped id");
        }
        QCoreApplication::processEvents();
        QCOMPARE(store.data() != before, changes);
        // An undo step exists only when the data changed, so a refused reschedule leaves nothing
        // to undo.
        QCOMPARE(store.canUndo(), changes);
        if (changes) {
            QCOMPARE(store.data().task(id)->start, iso(QStringLiteral("2026-12-22T09:00:00+08:00")));
        }
    }

    void moveByDaysKeepsTheTimeOfDay_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("expected");

        // Moving by a number of days keeps 09:00 and changes only the date.
        QTest::newRow("five days later") << QByteArray("Asia/Shanghai") << QStringLiteral("2026-12-16T09:00:00+08:00") << 5
                                         << QStringLiteral("2026-12-21T09:00:00+08:00");
        QTest::newRow("one day earlier") << QByteArray("Asia/Shanghai") << QStringLiteral("2026-12-16T09:00:00+08:00") << -1
                                         << QStringLiteral("2026-12-15T09:00:00+08:00");
        // Two days forward across the spring change keeps 09:00 on the wall clock, only 47 elapsed
        // hours later, with the offset now +02:00.
        QTest::newRow("over the spring change in Berlin")
            << QByteArray("Europe/Berlin") << QStringLiteral("2026-03-28T09:00:00+01:00") << 2 << QStringLiteral("2026-03-30T09:00:00+02:00");
    }

    void moveByDaysKeepsTheTimeOfDay()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, start);
        QFETCH(int, days);
        QFETCH(QString, expected);

        StoreFixture fixture(kNow);
        fixture.setZone(zone);
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, { dated(QStringLiteral("T"), start) }));
        CalendarState state(store, fixture.clock);
        // Anchoring on the task's start puts it in the visible range, so exactly one occurrence
        // exists to move.
        state.setAnchor(iso(start));
        QCOMPARE(state.occurrences().size(), 1);
        state.moveByDays(state.occurrences().first(), days);
        // The move reaches the store only after events are processed.
        QCoreApplication::processEvents();
        QCOMPARE(store.data().task(QStringLiteral("T"))->start, iso(expected));
    }

    void moveByDaysLeavesCompletedTasksAlone()
    {
        StoreFixture fixture(kNow);
        Store &store = SampleWorkspace::open(fixture, filterWorkspace());
        CalendarState state(store, fixture.clock);
        // Completed tasks are shown so that doneInA has an occurrence to try to move.
        state.setIncludeCompleted(true);
        const Workspace before = store.data();
        for (const TaskOccurrence &occurrence : state.occurrences()) {
            if (occurrence.task.id == QLatin1String("doneInA")) {
                // A completed task must not move, and every other task is moved by zero days. The
                // store is expected to be equal to its earlier state.
                state.moveByDays(occurrence, 3);
            } else {
                state.moveByDays(occurrence, 0);
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(store.data(), before);
    }
};

// Runs the tests under a QCoreApplication without a GUI, which the queued calls and processEvents
// rely on.
QTEST_GUILESS_MAIN(CalendarStateTest)
#include "calendarstatetest.moc"
