/*
 * Checks TaskOccurrence ids, expandOccurrences and compareOccurrences. expandOccurrences takes
 * tasks, a half-open range, whether to include completed tasks and a calendar; the rows show it
 * leaves out trashed, unscheduled and (when asked) completed tasks, gives each kept task one
 * occurrence starting at the task's own start, with an end worked out from the all-day flag and
 * the task's end, and sorts the result by start and then by the task's order. compareOccurrences
 * orders by start and then by identifier, ignoring that manual order. The datedTask and ids
 * helpers build dated tasks from ISO text and read back result order.
 */
#include "data/model/taskoccurrence.h"
#include "data/model/plannercalendar.h"

#include "builders.h"
#include "dates.h"

#include <QtTest>

using Dates::iso;
using Dates::isoOrNone;

namespace {
// Shanghai keeps one offset all year; Berlin supplies the clock-change rows.
const QByteArray shanghai("Asia/Shanghai");
const QByteArray berlin("Europe/Berlin");

// An empty start or end text leaves that instant unset, since isoOrNone gives no value for it.
TaskItem datedTask(const QString &id, const QString &start, const QString &end = QString(), bool allDay = false)
{
    TaskItem task = Builders::makeTask(id);
    task.start = isoOrNone(start);
    task.end = isoOrNone(end);
    task.allDay = allDay;
    return task;
}

// Keeps the occurrences' order, so comparing the list checks the sort as well as the members.
QStringList ids(const QList<TaskOccurrence> &occurrences)
{
    QStringList result;
    for (const TaskOccurrence &occurrence : occurrences) {
        result.append(occurrence.task.id);
    }
    return result;
}
} // namespace

class TaskOccurrenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void occurrenceIdWritesTheStartAsTheShortestRoundTripDecimal_data();
    void occurrenceIdWritesTheStartAsTheShortestRoundTripDecimal();
    void tasksExpandToTheOccurrencesOverlappingTheRange_data();
    void tasksExpandToTheOccurrencesOverlappingTheRange();
    void expandOccurrencesSortsByStartThenOrder();
    void occurrencesOrderByStartThenIdentifier_data();
    void occurrencesOrderByStartThenIdentifier();
};

// Rows give a start as seconds since 1970 and the id expected for a task whose id is "T".
void TaskOccurrenceTest::occurrenceIdWritesTheStartAsTheShortestRoundTripDecimal_data()
{
    QTest::addColumn<double>("secondsSince1970");
    QTest::addColumn<QString>("expected");

    // A whole number of seconds still carries ".0".
    QTest::newRow("whole seconds end in .0") << 1741104000.0 << "T@1741104000.0";
    QTest::newRow("half a second") << 1741104000.5 << "T@1741104000.5";
    // The shortest text that reads back as the same double, not its full binary expansion.
    QTest::newRow("shortest round trip") << 1741104000.1 << "T@1741104000.1";
    QTest::newRow("microseconds") << 1741104000.000001 << "T@1741104000.000001";
    // Negative starts keep their sign.
    QTest::newRow("before 1970") << -86400.0 << "T@-86400.0";
    // Zero is written "0.0", not an empty or signed form.
    QTest::newRow("the epoch") << 0.0 << "T@0.0";
    // Never an exponent.
    QTest::newRow("far future") << 1e17 << "T@100000000000000000.0";
}

void TaskOccurrenceTest::occurrenceIdWritesTheStartAsTheShortestRoundTripDecimal()
{
    QFETCH(double, secondsSince1970);
    QFETCH(QString, expected);
    // The end is a default Instant; the expected ids come from the task id and the start alone.
    const TaskOccurrence occurrence { Builders::makeTask(QStringLiteral("T")), Instant::fromSecondsSince1970(secondsSince1970), Instant() };

    QCOMPARE(occurrence.id(), expected);
}

// Each row builds one task and expands it over [rangeStart, rangeEnd).
void TaskOccurrenceTest::tasksExpandToTheOccurrencesOverlappingTheRange_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<bool>("trashed");
    QTest::addColumn<bool>("includeCompleted");
    QTest::addColumn<QString>("rangeStart");
    QTest::addColumn<QString>("rangeEnd");
    // The occurrence's end; empty when the task yields none. Its start is always the task's own.
    QTest::addColumn<QString>("expectedEnd");

    const QString march1 = QStringLiteral("2025-03-01T00:00:00+08:00");
    const QString april1 = QStringLiteral("2025-04-01T00:00:00+08:00");
    const QString march5 = QStringLiteral("2025-03-05T00:00:00+08:00");
    const QString ten = QStringLiteral("2025-03-05T10:00:00+08:00");

    // A trashed task is left out even when completed tasks are included.
    QTest::newRow("in the trash") << shanghai << march5 << "" << true << false << true << true << march1 << april1 << "";
    // completed marks the task done; includeCompleted decides whether such tasks are kept.
    QTest::newRow("completed, left out") << shanghai << march5 << "" << true << true << false << false << march1 << april1 << "";
    QTest::newRow("completed, included") << shanghai << march5 << "" << true << true << false << true << march1 << april1 << "2025-03-06T00:00:00+08:00";
    // A task with no start has no occurrence.
    QTest::newRow("unscheduled") << shanghai << ""
                                 << "" << true << false << false << true << march1 << april1 << "";
    // An all-day task with no end lasts until the next local midnight.
    QTest::newRow("all-day deadline") << shanghai << march5 << "" << true << false << false << false << march1 << april1 << "2025-03-06T00:00:00+08:00";
    // An all-day end names the last day included, so an end on 7 March ends the occurrence at 8
    // March's midnight.
    QTest::newRow("all-day range, last day included") << shanghai << march5 << "2025-03-07T00:00:00+08:00" << true << false << false << false << march1
                                                      << april1 << "2025-03-08T00:00:00+08:00";
    // An end on a day before the start is not used; the occurrence covers the start day alone.
    QTest::newRow("all-day range ending on an earlier day")
        << shanghai << march5 << "2025-03-03T00:00:00+08:00" << true << false << false << false << march1 << april1 << "2025-03-06T00:00:00+08:00";
    // The end is the midnight after the start's local day, while the start stays at 18:00.
    QTest::newRow("all-day task stored in mid-day") << shanghai << "2025-03-05T18:00:00+08:00"
                                                    << "" << true << false << false << false << march1 << april1 << "2025-03-06T00:00:00+08:00";
    // A timed task with no end lasts 15 minutes: 10:00 to 10:15.
    QTest::newRow("timed deadline lasts 15 minutes") << shanghai << ten << "" << false << false << false << false << march1 << april1
                                                     << "2025-03-05T10:15:00+08:00";
    // An end less than 15 minutes after the start is stretched to 15 minutes.
    QTest::newRow("short timed range lasts 15 minutes")
        << shanghai << ten << "2025-03-05T10:05:00+08:00" << false << false << false << false << march1 << april1 << "2025-03-05T10:15:00+08:00";
    QTest::newRow("timed range") << shanghai << ten << "2025-03-05T12:00:00+08:00" << false << false << false << false << march1 << april1
                                 << "2025-03-05T12:00:00+08:00";
    // The range end is exclusive, so a task starting exactly there is left out.
    QTest::newRow("starting at the range end") << shanghai << april1 << "" << false << false << false << false << march1 << april1 << "";
    // 23:45 plus 15 minutes ends exactly at the range start, and an occurrence that only touches
    // the start is left out.
    QTest::newRow("ending at the range start") << shanghai << "2025-02-28T23:45:00+08:00"
                                               << "" << false << false << false << false << march1 << april1 << "";
    // The all-day task ends at 1 March's midnight, the range start, so it does not overlap.
    QTest::newRow("all-day ending at the range start") << shanghai << "2025-02-28T00:00:00+08:00"
                                                       << "" << true << false << false << false << march1 << april1 << "";
    // The task started before the range but its last day, 2 March, lies inside, so it is kept with
    // its own earlier start.
    QTest::newRow("begun before the range") << shanghai << "2025-02-20T00:00:00+08:00"
                                            << "2025-03-02T00:00:00+08:00" << true << false << false << false << march1 << april1
                                            << "2025-03-03T00:00:00+08:00";
    // 30 March lasts 23 hours; the end is 31 March's midnight at +02:00, not 24 hours after the
    // start.
    QTest::newRow("day of the spring change") << berlin << "2025-03-30T00:00:00+01:00"
                                              << "" << true << false << false << false << "2025-03-24T00:00:00+01:00"
                                              << "2025-04-07T00:00:00+02:00"
                                              << "2025-03-31T00:00:00+02:00";
    // The inclusive end on 27 October ends the occurrence at 28 October's midnight, 25 hours after
    // the start of 27 October.
    QTest::newRow("range over the autumn change") << berlin << "2025-10-25T00:00:00+02:00"
                                                  << "2025-10-27T00:00:00+01:00" << true << false << false << false << "2025-10-20T00:00:00+02:00"
                                                  << "2025-11-03T00:00:00+01:00"
                                                  << "2025-10-28T00:00:00+01:00";
}

void TaskOccurrenceTest::tasksExpandToTheOccurrencesOverlappingTheRange()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, allDay);
    QFETCH(bool, completed);
    QFETCH(bool, trashed);
    QFETCH(bool, includeCompleted);
    QFETCH(QString, rangeStart);
    QFETCH(QString, rangeEnd);
    QFETCH(QString, expectedEnd);
    // Any completedAt or deletedAt instant marks the task as completed or trashed.
    TaskItem task = datedTask(QStringLiteral("T"), start, end, allDay);
    if (completed) {
        task.completedAt = Instant::fromSecondsSinceReference(100);
    }
    if (trashed) {
        task.deletedAt = Instant::fromSecondsSinceReference(100);
    }

    // The task is expanded on its own with the row's range and zone.
    const QList<TaskOccurrence> occurrences = ::expandOccurrences({ task }, iso(rangeStart), iso(rangeEnd), includeCompleted, Dates::calendar(zone));

    // An empty expected end means the task must yield no occurrence.
    if (expectedEnd.isEmpty()) {
        QCOMPARE(occurrences.size(), 0);
        return;
    }
    QCOMPARE(occurrences.size(), 1);
    // The occurrence carries the task unchanged and starts at the task's start.
    QCOMPARE(occurrences.at(0).task, task);
    QCOMPARE(occurrences.at(0).start, *task.start);
    QCOMPARE(occurrences.at(0).end, iso(expectedEnd));
}

// Five tasks in range and one damaged one; the expected list shows the sort keys.
void TaskOccurrenceTest::expandOccurrencesSortsByStartThenOrder()
{
    const QString nine = QStringLiteral("2025-03-05T09:00:00+08:00");
    TaskItem late = datedTask(QStringLiteral("late"), QStringLiteral("2025-03-05T11:00:00+08:00"));
    TaskItem heavy = datedTask(QStringLiteral("heavy"), nine);
    TaskItem light = datedTask(QStringLiteral("light"), nine);
    TaskItem tiedFirst = datedTask(QStringLiteral("tied-b"), nine);
    TaskItem tiedSecond = datedTask(QStringLiteral("tied-a"), nine);
    late.order = 1;
    heavy.order = 30;
    light.order = 10;
    // Both ties share start and order, so only their place in the input can order them.
    tiedFirst.order = tiedSecond.order = 20;
    // A damaged all-day date far beyond the calendar's years is left out, not a crash.
    TaskItem damaged = datedTask(QStringLiteral("damaged"), QString(), QString(), true);
    // A start this far outside the calendar's years gives no local day, so the task is dropped.
    damaged.start = Instant::fromSecondsSinceReference(-1e300);

    // The input order puts tied-b before tied-a; completed tasks are not included.
    const QList<TaskOccurrence> occurrences
        = ::expandOccurrences({ late, heavy, tiedFirst, damaged, light, tiedSecond }, iso(QStringLiteral("2025-03-01T00:00:00+08:00")),
                              iso(QStringLiteral("2025-04-01T00:00:00+08:00")), false, Dates::calendar(shanghai));

    // Equal orders keep workspace order (tied-b before tied-a), unlike the timeline's identifier order.
    QCOMPARE(ids(occurrences),
             QStringList({ QStringLiteral("light"), QStringLiteral("tied-b"), QStringLiteral("tied-a"), QStringLiteral("heavy"), QStringLiteral("late") }));
}

// Rows give two occurrences' ids and starts and whether the first should sort before the second.
void TaskOccurrenceTest::occurrencesOrderByStartThenIdentifier_data()
{
    QTest::addColumn<QString>("firstId");
    QTest::addColumn<QString>("firstStart");
    QTest::addColumn<QString>("secondId");
    QTest::addColumn<QString>("secondStart");
    QTest::addColumn<bool>("expected");

    const QString nine = QStringLiteral("2025-03-05T09:00:00+08:00");
    const QString ten = QStringLiteral("2025-03-05T10:00:00+08:00");
    QTest::newRow("earlier start first") << "B" << nine << "A" << ten << true;
    QTest::newRow("later start second") << "A" << ten << "B" << nine << false;
    // With equal starts the smaller identifier sorts first.
    QTest::newRow("equal starts by identifier") << "A" << nine << "B" << nine << true;
    QTest::newRow("equal starts, greater identifier") << "B" << nine << "A" << nine << false;
    // Comparing an occurrence with its equal gives false, so the comparison is strict.
    QTest::newRow("the same occurrence") << "A" << nine << "A" << nine << false;
}

void TaskOccurrenceTest::occurrencesOrderByStartThenIdentifier()
{
    QFETCH(QString, firstId);
    QFETCH(QString, firstStart);
    QFETCH(QString, secondId);
    QFETCH(QString, secondStart);
    QFETCH(bool, expected);
    // Each occurrence lasts 900 seconds from its start; the end plays no part in these rows.
    TaskOccurrence first { datedTask(firstId, firstStart), iso(firstStart), iso(firstStart).addingSeconds(900) };
    TaskOccurrence second { datedTask(secondId, secondStart), iso(secondStart), iso(secondStart).addingSeconds(900) };
    // The timeline ignores the manual order.
    first.task.order = 2;
    second.task.order = 1;

    // compareOccurrences returns true only when first sorts strictly before second.
    QCOMPARE(::compareOccurrences(first, second), expected);
}

QTEST_GUILESS_MAIN(TaskOccurrenceTest)
#include "taskoccurrencetest.moc"
