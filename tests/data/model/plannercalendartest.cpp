/*
 * Checks PlannerCalendar and the free functions startOfWeek, startOfMonth, monthGridDays and
 * parseTimeOfDay against real time zones, including Berlin's clock changes and a Brazilian
 * midnight skip. Every test is data-driven: Dates::calendar builds the calendar for the row's
 * zone, and expectations are ISO texts read by iso, or by isoOrNone where an empty text means no
 * result. The rows pin the rules the rest of the planner leans on: a skipped wall time resolves
 * forward, a repeated one takes its first pass, day steps count calendar days, weeks start on
 * Monday, and instants outside the supported years give no value.
 */
#include "data/model/plannercalendar.h"

#include "dates.h"

#include <QtTest>

#include <cmath>
#include <limits>

using Dates::iso;
using Dates::isoOrNone;

class PlannerCalendarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs each _data slot with the slot of the same name without the suffix and runs the
    // latter once per row.
    void dateAtResolvesGapsForwardAndRepeatsToTheFirstPass_data();
    void dateAtResolvesGapsForwardAndRepeatsToTheFirstPass();
    void startOfDayCountsCalendarDaysNotSpansOf24Hours_data();
    void startOfDayCountsCalendarDaysNotSpansOf24Hours();
    void damagedInstantsGiveNothing_data();
    void damagedInstantsGiveNothing();
    void weeksStartOnMondayInThePlannersZone_data();
    void weeksStartOnMondayInThePlannersZone();
    void monthsStartOnTheFirstInThePlannersZone_data();
    void monthsStartOnTheFirstInThePlannersZone();
    void monthGridCellsAreCalendarDayStartsAcrossClockChanges_data();
    void monthGridCellsAreCalendarDayStartsAcrossClockChanges();
    void timeOfDayTextAcceptsFullWidthColonsAndRefusesOutOfRangeValues_data();
    void timeOfDayTextAcceptsFullWidthColonsAndRefusesOutOfRangeValues();
};

// Rows give a zone, a date and a wall time; expected is the instant dateAt should return, empty
// when it should return none.
void PlannerCalendarTest::dateAtResolvesGapsForwardAndRepeatsToTheFirstPass_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    // In a zone with no clock change that day, the wall time maps straight to the instant at the
    // zone's fixed offset.
    QTest::newRow("ordinary day") << QByteArray("Asia/Shanghai") << QDate(2025, 3, 5) << QTime(14, 5) << "2025-03-05T14:05:00+08:00";
    // One minute before the gap the wall time still exists at the winter offset.
    QTest::newRow("before the gap") << QByteArray("Europe/Berlin") << QDate(2025, 3, 30) << QTime(1, 59) << "2025-03-30T01:59:00+01:00";
    // Clocks jump from 02:00 to 03:00: the next existing moment is the change itself.
    QTest::newRow("gap start") << QByteArray("Europe/Berlin") << QDate(2025, 3, 30) << QTime(2, 0) << "2025-03-30T03:00:00+02:00";
    // Every wall time inside the skipped hour maps to the same instant, 03:00+02:00.
    QTest::newRow("inside the gap") << QByteArray("Europe/Berlin") << QDate(2025, 3, 30) << QTime(2, 30) << "2025-03-30T03:00:00+02:00";
    QTest::newRow("after the gap") << QByteArray("Europe/Berlin") << QDate(2025, 3, 30) << QTime(3, 0) << "2025-03-30T03:00:00+02:00";
    // 02:00 to 03:00 occurs twice: the first one, still in summer time.
    QTest::newRow("repeated hour") << QByteArray("Europe/Berlin") << QDate(2025, 10, 26) << QTime(2, 30) << "2025-10-26T02:30:00+02:00";
    // 03:00 on the autumn day occurs once, after the repeat, so it is at the winter offset.
    QTest::newRow("after the repeat") << QByteArray("Europe/Berlin") << QDate(2025, 10, 26) << QTime(3, 0) << "2025-10-26T03:00:00+01:00";
    // Dates past year 9999 give no instant.
    QTest::newRow("year 10000") << QByteArray("Asia/Shanghai") << QDate(10000, 1, 1) << QTime(0, 0) << "";
    // A null QDate gives no instant rather than a default one.
    QTest::newRow("invalid day") << QByteArray("Asia/Shanghai") << QDate() << QTime(0, 0) << "";
}

void PlannerCalendarTest::dateAtResolvesGapsForwardAndRepeatsToTheFirstPass()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, day);
    QFETCH(QTime, time);
    QFETCH(QString, expected);

    // dateAt returns an optional instant, compared with the parsed expectation or with no value
    // for an empty one.
    QCOMPARE(Dates::calendar(zone).dateAt(day, time), isoOrNone(expected));
}

// Rows give a zone, an instant, a day count and the expected start of the local day that many
// calendar days later.
void PlannerCalendarTest::startOfDayCountsCalendarDaysNotSpansOf24Hours_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("instant");
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("expected");

    // 07:00 in Shanghai is still the previous day in UTC.
    QTest::newRow("local day, not UTC day") << QByteArray("Asia/Shanghai") << "2025-03-05T07:00:00+08:00" << 0 << "2025-03-05T00:00:00+08:00";
    // One second before midnight plus one day is the next midnight, not two days on.
    QTest::newRow("next day") << QByteArray("Asia/Shanghai") << "2025-03-05T23:59:59+08:00" << 1 << "2025-03-06T00:00:00+08:00";
    // Negative counts step back: 5 March minus 5 days is 28 February, since 2025 is not a leap
    // year.
    QTest::newRow("days back") << QByteArray("Asia/Shanghai") << "2025-03-05T12:00:00+08:00" << -5 << "2025-02-28T00:00:00+08:00";
    // A 23-hour day: adding 86400 s would land on 01:00.
    QTest::newRow("after the spring change") << QByteArray("Europe/Berlin") << "2025-03-30T12:00:00+02:00" << 1 << "2025-03-31T00:00:00+02:00";
    // 26 October lasts 25 hours in Berlin; the result is still the next local midnight, at the
    // winter offset.
    QTest::newRow("after the autumn change") << QByteArray("Europe/Berlin") << "2025-10-26T12:00:00+01:00" << 1 << "2025-10-27T00:00:00+01:00";
    // Brazil moved its clocks at midnight: that day began at 01:00.
    QTest::newRow("midnight skipped") << QByteArray("America/Sao_Paulo") << "2018-11-04T12:00:00-02:00" << 0 << "2018-11-04T01:00:00-02:00";
}

void PlannerCalendarTest::startOfDayCountsCalendarDaysNotSpansOf24Hours()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, instant);
    QFETCH(int, days);
    QFETCH(QString, expected);

    // startOfDay yields an optional, so the expectation is wrapped to compare like with like.
    QCOMPARE(Dates::calendar(zone).startOfDay(iso(instant), days), std::optional(iso(expected)));
}

// Each row is a count of seconds since Instant's reference that no calendar date can hold.
void PlannerCalendarTest::damagedInstantsGiveNothing_data()
{
    QTest::addColumn<double>("seconds");

    QTest::newRow("1e300") << 1e300;
    QTest::newRow("-1e300") << -1e300;
    // Infinity and NaN must be refused as well as merely huge values.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    // Subtracts kReferenceSince1970 to turn a seconds-since-1970 value into seconds since
    // Instant's reference, then adds one day, so the instant sits just beyond the last supported
    // year.
    QTest::newRow("just past year 9999") << 253402300800.0 - Instant::kReferenceSince1970 + 86400.0;
}

void PlannerCalendarTest::damagedInstantsGiveNothing()
{
    QFETCH(double, seconds);
    const Instant instant = Instant::fromSecondsSinceReference(seconds);
    const PlannerCalendar calendar = Dates::calendar("Europe/Berlin");

    // Every conversion, the week and month starts, the month grid and time parsing must all report
    // nothing rather than a wrong date.
    QCOMPARE(calendar.dayOf(instant), std::nullopt);
    QCOMPARE(calendar.timeOf(instant), std::nullopt);
    QCOMPARE(calendar.startOfDay(instant), std::nullopt);
    QCOMPARE(::startOfWeek(instant, calendar), std::nullopt);
    QCOMPARE(::startOfMonth(instant, calendar), std::nullopt);
    QVERIFY(::monthGridDays(instant, calendar).isEmpty());
    QCOMPARE(::parseTimeOfDay(QStringLiteral("9:00"), instant, calendar), std::nullopt);
}

// Rows give an instant and the expected local midnight of the Monday that begins its week.
void PlannerCalendarTest::weeksStartOnMondayInThePlannersZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    // Sunday belongs to the week that began the Monday before, so weeks run Monday to Sunday.
    QTest::newRow("Sunday evening") << QByteArray("Asia/Shanghai") << "2025-03-09T21:00:00+08:00"
                                    << "2025-03-03T00:00:00+08:00";
    QTest::newRow("Monday noon") << QByteArray("Asia/Shanghai") << "2025-03-03T12:00:00+08:00"
                                 << "2025-03-03T00:00:00+08:00";
    QTest::newRow("Saturday") << QByteArray("Asia/Shanghai") << "2025-03-08T08:00:00+08:00"
                              << "2025-03-03T00:00:00+08:00";
    // Still Sunday in UTC, but Monday here.
    QTest::newRow("Monday morning") << QByteArray("Asia/Shanghai") << "2025-03-03T07:00:00+08:00"
                                    << "2025-03-03T00:00:00+08:00";
    // The Sunday is given at +02:00, but its week began at midnight on 24 March before the change,
    // so the result is at +01:00.
    QTest::newRow("Sunday of the spring change") << QByteArray("Europe/Berlin") << "2025-03-30T12:00:00+02:00"
                                                 << "2025-03-24T00:00:00+01:00";
    QTest::newRow("Monday after the spring change") << QByteArray("Europe/Berlin") << "2025-03-31T10:00:00+02:00"
                                                    << "2025-03-31T00:00:00+02:00";
    // A week that crosses a year boundary starts in the old year: Thursday 1 January 2026 gives
    // Monday 29 December 2025.
    QTest::newRow("across a year") << QByteArray("Asia/Shanghai") << "2026-01-01T09:00:00+08:00"
                                   << "2025-12-29T00:00:00+08:00";
}

void PlannerCalendarTest::weeksStartOnMondayInThePlannersZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, date);
    QFETCH(QString, expected);

    QCOMPARE(::startOfWeek(iso(date), Dates::calendar(zone)), std::optional(iso(expected)));
}

// Rows give an instant and the expected local midnight on the first of its month.
void PlannerCalendarTest::monthsStartOnTheFirstInThePlannersZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mid month") << QByteArray("Asia/Shanghai") << "2025-03-15T10:00:00+08:00"
                               << "2025-03-01T00:00:00+08:00";
    // Still February in UTC.
    QTest::newRow("first morning") << QByteArray("Asia/Shanghai") << "2025-03-01T05:00:00+08:00"
                                   << "2025-03-01T00:00:00+08:00";
    // The last second of the month still belongs to that month.
    QTest::newRow("last evening") << QByteArray("Asia/Shanghai") << "2025-03-31T23:59:59+08:00"
                                  << "2025-03-01T00:00:00+08:00";
    // The first of March came before the clock change, so its midnight is at +01:00 though the
    // input is at +02:00.
    QTest::newRow("after the spring change") << QByteArray("Europe/Berlin") << "2025-03-31T12:00:00+02:00"
                                             << "2025-03-01T00:00:00+01:00";
}

void PlannerCalendarTest::monthsStartOnTheFirstInThePlannersZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, date);
    QFETCH(QString, expected);

    QCOMPARE(::startOfMonth(iso(date), Dates::calendar(zone)), std::optional(iso(expected)));
}

// Rows give an instant and the date the month grid should start on, the Monday on or before the
// month's first day.
void PlannerCalendarTest::monthGridCellsAreCalendarDayStartsAcrossClockChanges_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDate>("firstDay");

    // April 2024 begins on a Monday, so the grid starts on the first itself.
    QTest::newRow("month beginning on a Monday") << QByteArray("Asia/Shanghai") << "2024-04-10T12:00:00+08:00" << QDate(2024, 4, 1);
    // June 2025 begins on a Sunday, so the grid starts six days earlier, Monday 26 May.
    QTest::newRow("month beginning on a Sunday") << QByteArray("Asia/Shanghai") << "2025-06-15T12:00:00+08:00" << QDate(2025, 5, 26);
    QTest::newRow("March across the spring change") << QByteArray("Europe/Berlin") << "2025-03-15T12:00:00+01:00" << QDate(2025, 2, 24);
    // The input is exactly the first instant of October.
    QTest::newRow("October across the autumn change") << QByteArray("Europe/Berlin") << "2025-10-01T00:00:00+02:00" << QDate(2025, 9, 29);
}

void PlannerCalendarTest::monthGridCellsAreCalendarDayStartsAcrossClockChanges()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, date);
    QFETCH(QDate, firstDay);
    const PlannerCalendar calendar = Dates::calendar(zone);

    const QList<Instant> days = ::monthGridDays(iso(date), calendar);

    // The grid always holds 42 cells, six weeks of seven days.
    QCOMPARE(days.size(), 42);
    for (int i = 0; i < days.size(); ++i) {
        // Each cell is the start of the next calendar day, never 24 hours after the previous cell.
        QCOMPARE(calendar.dayOf(days.at(i)), std::optional(firstDay.addDays(i)));
        // Each cell must fall on local midnight as well, so none is shifted by an hour after a
        // clock change.
        QCOMPARE(calendar.timeOf(days.at(i)), std::optional(QTime(0, 0)));
    }
}

// Rows give a zone, the typed text, an instant naming the day, and the expected instant, empty
// when the text must be refused.
void PlannerCalendarTest::timeOfDayTextAcceptsFullWidthColonsAndRefusesOutOfRangeValues_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("expected");

    const QByteArray shanghai("Asia/Shanghai");
    const QString march5 = QStringLiteral("2025-03-05T15:00:00+08:00");
    // Surrounding blanks and a newline are trimmed, and the full-width colon counts as a
    // separator.
    QTest::newRow("full-width colon and blanks") << shanghai << QStringLiteral(" 9：05 \n") << march5 << "2025-03-05T09:05:00+08:00";
    QTest::newRow("single digits") << shanghai << "9:5" << march5 << "2025-03-05T09:05:00+08:00";
    QTest::newRow("midnight") << shanghai << "0:00" << march5 << "2025-03-05T00:00:00+08:00";
    QTest::newRow("last minute") << shanghai << "23:59" << march5 << "2025-03-05T23:59:00+08:00";
    // Hours run 0 to 23 and minutes 0 to 59; anything past either bound is refused.
    QTest::newRow("hour 24") << shanghai << "24:00" << march5 << "";
    QTest::newRow("minute 60") << shanghai << "09:60" << march5 << "";
    QTest::newRow("three-digit hour") << shanghai << "123:00" << march5 << "";
    QTest::newRow("hour alone") << shanghai << "9" << march5 << "";
    QTest::newRow("nothing after the colon") << shanghai << "9:" << march5 << "";
    QTest::newRow("nothing before the colon") << shanghai << ":30" << march5 << "";
    // Only digits and one colon are accepted: no signs, no seconds and no blank next to the colon.
    QTest::newRow("plus sign") << shanghai << "+9:05" << march5 << "";
    QTest::newRow("minus sign") << shanghai << "9:-5" << march5 << "";
    QTest::newRow("seconds") << shanghai << "9:05:00" << march5 << "";
    QTest::newRow("blank inside") << shanghai << "9: 05" << march5 << "";
    // Digits must be ASCII; full-width and Arabic-Indic digits are refused.
    QTest::newRow("full-width digits") << shanghai << QStringLiteral("９:０５") << march5 << "";
    QTest::newRow("Arabic-Indic digits") << shanghai << QStringLiteral("٩:05") << march5 << "";
    QTest::newRow("empty") << shanghai << "" << march5 << "";
    // Unlike dateAt, which moves a skipped time forward, typed text naming a skipped wall time is
    // refused.
    QTest::newRow("inside the skipped hour") << QByteArray("Europe/Berlin") << "2:30"
                                             << "2025-03-30T12:00:00+02:00"
                                             << "";
    QTest::newRow("after the skipped hour") << QByteArray("Europe/Berlin") << "3:00"
                                            << "2025-03-30T12:00:00+02:00"
                                            << "2025-03-30T03:00:00+02:00";
    // A repeated wall time takes its first pass, at summer time.
    QTest::newRow("repeated hour") << QByteArray("Europe/Berlin") << "02:30"
                                   << "2025-10-26T12:00:00+01:00"
                                   << "2025-10-26T02:30:00+02:00";
}

void PlannerCalendarTest::timeOfDayTextAcceptsFullWidthColonsAndRefusesOutOfRangeValues()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, text);
    QFETCH(QString, day);
    QFETCH(QString, expected);

    // Only the date of the day instant is used; its 15:00 time of day is replaced by the parsed
    // one.
    QCOMPARE(::parseTimeOfDay(text, iso(day), Dates::calendar(zone)), isoOrNone(expected));
}

QTEST_GUILESS_MAIN(PlannerCalendarTest)
#include "plannercalendartest.moc"
