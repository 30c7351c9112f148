/*
 * Tests TaskTimeColumn, which is built from a task, a date reference, the current time and a
 * Shanghai calendar. The overdue table varies the reference and now separately. It shows that
 * all-day tasks are judged by the reference day and timed ones by the clock, and that a range
 * counts from its end. Completed, trashed and unscheduled tasks are not overdue in any row. A
 * second test checks the column width constant, the line count and the tool tip text.
 */
#include "tasks/tasktimecolumn.h"
#include "builders.h"
#include "data/model/plannercalendar.h"

#include <QTest>
#include <QTimeZone>

namespace {

// Builds an Instant on a day of March 2025 at a whole hour in Shanghai local time.
Instant at(int day, int hour = 0)
{
    return Instant::fromDateTime(QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone(QByteArrayLiteral("Asia/Shanghai"))));
}

PlannerCalendar shanghai()
{
    return PlannerCalendar(QTimeZone(QByteArrayLiteral("Asia/Shanghai")));
}

} // namespace

class TaskTimeColumnTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overdueJudgesAllDayTasksByTheReferenceDayAndTimedOnesByTheClock_data()
    {
        QTest::addColumn<TaskItem>("task");
        QTest::addColumn<Instant>("reference");
        QTest::addColumn<Instant>("now");
        QTest::addColumn<bool>("overdue");

        TaskItem unscheduled = Builders::makeTask(QStringLiteral("U"));
        TaskItem allDay = Builders::makeTask(QStringLiteral("A"));
        allDay.start = at(4);
        // Each variant is copied from allDay or timed, so it differs from its source in the field
        // being tested.
        TaskItem completed = allDay;
        completed.completedAt = at(4, 12);
        TaskItem trashed = allDay;
        trashed.deletedAt = at(4, 12);
        TaskItem dueToday = allDay;
        dueToday.start = at(5);
        TaskItem timed = Builders::makeTask(QStringLiteral("T"));
        timed.start = at(5, 9);
        timed.allDay = false;
        TaskItem range = timed;
        range.end = at(5, 11);

        QTest::newRow("unscheduled") << unscheduled << at(5, 10) << at(5, 10) << false;
        QTest::newRow("all-day before the reference day") << allDay << at(5, 10) << at(5, 10) << true;
        QTest::newRow("completed") << completed << at(5, 10) << at(5, 10) << false;
        QTest::newRow("in the trash") << trashed << at(5, 10) << at(5, 10) << false;
        // The clock passed midnight but the reference has not moved yet.
        QTest::newRow("all-day judged by the reference") << dueToday << at(5, 10) << at(6, 1) << false;
        QTest::newRow("all-day once the reference moved") << dueToday << at(6, 1) << at(6, 1) << true;
        // The reference is midnight on 5 March, yet the 9:00 task is overdue because the clock
        // reads 10:00.
        QTest::newRow("timed judged by the clock") << timed << at(5, 0) << at(5, 10) << true;
        // The range runs from 9:00 to 11:00. At 10:00 it is not overdue even though its start has
        // passed, and at 12:00 it is.
        QTest::newRow("range before its end") << range << at(5, 10) << at(5, 10) << false;
        QTest::newRow("range after its end") << range << at(5, 12) << at(5, 12) << true;
    }

    void overdueJudgesAllDayTasksByTheReferenceDayAndTimedOnesByTheClock()
    {
        QFETCH(TaskItem, task);
        QFETCH(Instant, reference);
        QFETCH(Instant, now);
        QFETCH(bool, overdue);

        QCOMPARE(TaskTimeColumn(task, reference, now, shanghai()).isOverdue(), overdue);
    }

    void linesWidthAndToolTip()
    {
        TaskItem range = Builders::makeTask(QStringLiteral("R"));
        range.start = at(5, 9);
        range.end = at(5, 11);
        range.allDay = false;
        const TaskTimeColumn timed(range, at(5, 10), at(5, 10), shanghai());
        // A timed range takes the wider column and two lines, with a start and an end line in the
        // tool tip.
        QCOMPARE(timed.width(), TaskTimeColumn::kTimedWidth);
        QCOMPARE(timed.lines().size(), 2);
        QCOMPARE(timed.toolTip(), QStringLiteral("开始：3月5日 09:00\n结束：3月5日 11:00"));

        const TaskTimeColumn unscheduled(Builders::makeTask(QStringLiteral("U")), at(5), at(5), shanghai());
        // An unscheduled task uses the all-day width.
        QCOMPARE(unscheduled.width(), TaskTimeColumn::kAllDayWidth);
        QCOMPARE(unscheduled.toolTip(), QStringLiteral("完成：未设置时间"));
    }
};

QTEST_MAIN(TaskTimeColumnTest)
#include "tasktimecolumntest.moc"
