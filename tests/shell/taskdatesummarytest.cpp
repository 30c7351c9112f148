/*
 * Tests taskDateSummary, which turns a task's optional start and end instants and all-day flag
 * into a short Chinese label, with days and times taken in the calendar passed in. Rows cover a
 * missing date, a deadline alone, ranges within one day and across days, and a range whose days
 * differ between the planner zone and UTC. Other tests check the en dash separator and that
 * instants with no calendar form give just the separator instead of a crash.
 */
#include "shell/taskdatesummary.h"

#include "builders.h"
#include "dates.h"

#include "data/model/taskitem.h"

#include <QTest>

// Registers std::optional<Instant> so it can be used as a QTest data column type.
Q_DECLARE_METATYPE(std::optional<Instant>)

class TaskDateSummaryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void summaryNamesEachTimingModeAndSpan_data()
    {
        QTest::addColumn<std::optional<Instant>>("start");
        QTest::addColumn<std::optional<Instant>>("end");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("expected");

        const auto at = [](const char *iso) { return Dates::isoOrNone(QString::fromLatin1(iso)); };
        // With no start the all-day flag makes no difference: both rows get the same placeholder.
        QTest::newRow("no dates") << at("") << at("") << true << QStringLiteral("设置日期");
        QTest::newRow("no start, timed") << at("") << at("") << false << QStringLiteral("设置日期");
        QTest::newRow("all-day deadline") << at("2025-03-05T00:00:00+08:00") << at("") << true << QStringLiteral("3月5日");
        QTest::newRow("timed deadline") << at("2025-03-05T09:05:00+08:00") << at("") << false << QStringLiteral("3月5日 09:05");
        QTest::newRow("all-day range over days") << at("2025-03-05T00:00:00+08:00") << at("2025-03-07T00:00:00+08:00") << true
                                                 << QStringLiteral("3月5日 – 3月7日");
        // A range whose two ends fall on the same day collapses to that one date.
        QTest::newRow("all-day range within one day") << at("2025-03-05T00:00:00+08:00") << at("2025-03-05T00:00:00+08:00") << true << QStringLiteral("3月5日");
        // Within one timed day the end shows only its time; once the day changes, as in the next
        // row, the end repeats its date.
        QTest::newRow("timed range within one day") << at("2025-03-05T09:00:00+08:00") << at("2025-03-05T10:30:00+08:00") << false
                                                    << QStringLiteral("3月5日 09:00 – 10:30");
        QTest::newRow("timed range past midnight") << at("2025-03-05T22:00:00+08:00") << at("2025-03-06T01:00:00+08:00") << false
                                                   << QStringLiteral("3月5日 22:00 – 3月6日 01:00");
        // The day is the planner zone's: 23:30 in Shanghai is still the 5th, though UTC says so too
        // only by accident; 00:30 on the 6th in Shanghai is the 5th in UTC.
        QTest::newRow("day boundary in the planner zone")
            << at("2025-03-05T23:30:00+08:00") << at("2025-03-06T00:30:00+08:00") << false << QStringLiteral("3月5日 23:30 – 3月6日 00:30");
    }

    void summaryNamesEachTimingModeAndSpan()
    {
        QFETCH(std::optional<Instant>, start);
        QFETCH(std::optional<Instant>, end);
        QFETCH(bool, allDay);
        QFETCH(QString, expected);
        TaskItem task = Builders::makeTask(QStringLiteral("A"));
        task.start = start;
        task.end = end;
        task.allDay = allDay;

        // Every row is judged in the Asia/Shanghai calendar, which decides which day an instant
        // falls on.
        QCOMPARE(taskDateSummary(task, Dates::calendar("Asia/Shanghai")), expected);
    }

    void uses_an_en_dash_between_spaces()
    {
        TaskItem task = Builders::makeTask(QStringLiteral("A"));
        task.start = Dates::iso(QStringLiteral("2025-03-05T00:00:00+08:00"));
        task.end = Dates::iso(QStringLiteral("2025-03-07T00:00:00+08:00"));

        // The separator is U+2013, with a space on each side.
        QVERIFY(taskDateSummary(task, Dates::calendar("Asia/Shanghai")).contains(QStringLiteral(" \u2013 ")));
    }

    void dates_without_a_calendar_form_do_not_crash()
    {
        TaskItem task = Builders::makeTask(QStringLiteral("A"));
        // 1e300 seconds and NaN cannot be placed on any calendar date.
        task.start = Instant::fromSecondsSinceReference(1e300);
        task.end = Instant::fromSecondsSinceReference(std::numeric_limits<double>::quiet_NaN());
        task.allDay = false;

        // Both ends unplaceable: neither counts as the other's day, each formats to nothing.
        QCOMPARE(taskDateSummary(task, Dates::calendar("Asia/Shanghai")), QStringLiteral(" – "));
    }
};

QTEST_MAIN(TaskDateSummaryTest)
#include "taskdatesummarytest.moc"
