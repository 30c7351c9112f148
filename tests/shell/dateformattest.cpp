/*
 * Tests formatDate, which formats an Instant with a pattern on a PlannerCalendar's clock. Instants
 * are built by the at helper, from a local date and time in a named zone, and are passed through
 * the data table as seconds since the reference date. The rows cover every pattern the application
 * uses, the calendar's time zone, Sunday and midnight, milliseconds, quoted text, and values that
 * no calendar date can hold, which must give an empty string.
 */
#include "shell/dateformat.h"
#include "data/core/instant.h"
#include "data/model/plannercalendar.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <limits>

class DateFormatTest : public QObject
{
    Q_OBJECT

private:
    // Seconds since the reference date: Instant itself is no registered metatype.
    static double at(const char *zone, QDate date, QTime time) { return Instant::fromDateTime(QDateTime(date, time, QTimeZone(zone))).secondsSinceReference(); }

private Q_SLOTS:
    void everyPatternInUseFormatsOnThePlannersClock_data()
    {
        QTest::addColumn<double>("instant");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("expected");

        // Thursday 5 March 2026, 09:30:07.250 in Shanghai.
        const double morning = at("Asia/Shanghai", QDate(2026, 3, 5), QTime(9, 30, 7, 250));
        QTest::newRow("day") << morning << QStringLiteral("M月d日") << QStringLiteral("3月5日");
        QTest::newRow("day with year") << morning << QStringLiteral("yyyy年M月d日") << QStringLiteral("2026年3月5日");
        QTest::newRow("day and time") << morning << QStringLiteral("M月d日 HH:mm") << QStringLiteral("3月5日 09:30");
        QTest::newRow("day with year and time") << morning << QStringLiteral("yyyy年M月d日 HH:mm") << QStringLiteral("2026年3月5日 09:30");
        QTest::newRow("time") << morning << QStringLiteral("HH:mm") << QStringLiteral("09:30");
        QTest::newRow("compact") << morning << QStringLiteral("M/d") << QStringLiteral("3/5");
        QTest::newRow("compact with year") << morning << QStringLiteral("yyyy/M/d") << QStringLiteral("2026/3/5");
        QTest::newRow("compact and time") << morning << QStringLiteral("M/d HH:mm") << QStringLiteral("3/5 09:30");
        QTest::newRow("compact with year and time") << morning << QStringLiteral("yyyy/M/d HH:mm") << QStringLiteral("2026/3/5 09:30");
        // EEE gives the short Chinese weekday, such as 周四, and EEEE the long one, such as 星期四.
        QTest::newRow("day and short weekday") << morning << QStringLiteral("M月d日 · EEE") << QStringLiteral("3月5日 · 周四");
        QTest::newRow("year day and short weekday") << morning << QStringLiteral("yyyy年M月d日 · EEE") << QStringLiteral("2026年3月5日 · 周四");
        QTest::newRow("pane subtitle") << morning << QStringLiteral("M月d日 · EEEE") << QStringLiteral("3月5日 · 星期四");
        QTest::newRow("day and weekday") << morning << QStringLiteral("M月d日 EEEE") << QStringLiteral("3月5日 星期四");
        QTest::newRow("long day") << morning << QStringLiteral("yyyy年M月d日 EEEE") << QStringLiteral("2026年3月5日 星期四");
        QTest::newRow("month") << morning << QStringLiteral("yyyy年M月") << QStringLiteral("2026年3月");
        QTest::newRow("year") << morning << QStringLiteral("yyyy年") << QStringLiteral("2026年");
        QTest::newRow("day of month") << morning << QStringLiteral("d") << QStringLiteral("5");
        QTest::newRow("week column") << morning << QStringLiteral("EEE d") << QStringLiteral("周四 5");
        QTest::newRow("voice context") << morning << QStringLiteral("yyyy-MM-dd HH:mm EEEE") << QStringLiteral("2026-03-05 09:30 星期四");
        // SSS gives the milliseconds with three digits, so 250 ms prints as 250.
        QTest::newRow("backup stamp") << morning << QStringLiteral("yyyyMMdd-HHmmss-SSS") << QStringLiteral("20260305-093007-250");

        const double afternoon = at("Asia/Shanghai", QDate(2026, 11, 17), QTime(14, 5));
        // A month and an hour with two digits of their own show that MM and HH pad only single
        // digits.
        QTest::newRow("two-digit month and hour") << afternoon << QStringLiteral("yyyy-MM-dd HH:mm EEEE") << QStringLiteral("2026-11-17 14:05 星期二");
        // Sunday is day 7 in Qt and must not fall off the weekday table.
        const double sunday = at("Asia/Shanghai", QDate(2026, 3, 8), QTime(0, 0));
        QTest::newRow("sunday") << sunday << QStringLiteral("EEE EEEE") << QStringLiteral("周日 星期日");
        QTest::newRow("midnight") << sunday << QStringLiteral("HH:mm") << QStringLiteral("00:00");
        // Milliseconds are cut, not rounded up into the next second.
        QTest::newRow("milliseconds cut") << 0.9999 << QStringLiteral("ss.SSS") << QStringLiteral("00.999");
        // Quoted runs print as written, and two single quotes print as one literal quote. So H'h'
        // gives 9h, and ''m'' gives the minute between quotes: '30'.
        QTest::newRow("quoted text") << morning << QStringLiteral("'at' H'h' ''m''") << QStringLiteral("at 9h '30'");
    }

    void everyPatternInUseFormatsOnThePlannersClock()
    {
        QFETCH(double, instant);
        QFETCH(QString, pattern);
        QFETCH(QString, expected);

        // Every row formats on the Shanghai clock, whatever zone its instant was built in.
        QCOMPARE(formatDate(Instant::fromSecondsSinceReference(instant), pattern, PlannerCalendar(QTimeZone("Asia/Shanghai"))), expected);
    }

    void usesTheCalendarsZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("expected");

        // 23:30 UTC on 31 December plus eight hours is 07:30 on 1 January.
        QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai") << QStringLiteral("2027年1月1日 07:30");
        // Berlin is one hour ahead in winter, giving 00:30 on the new day.
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin") << QStringLiteral("2027年1月1日 00:30");
        // New York is five hours behind, so the date stays on 31 December.
        QTest::newRow("New York") << QByteArray("America/New_York") << QStringLiteral("2026年12月31日 18:30");
    }

    void usesTheCalendarsZone()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, expected);
        const Instant instant = Instant::fromSecondsSinceReference(at("UTC", QDate(2026, 12, 31), QTime(23, 30)));

        QCOMPARE(formatDate(instant, QStringLiteral("yyyy年M月d日 HH:mm"), PlannerCalendar(QTimeZone(zone))), expected);
    }

    // None of these values can be turned into a calendar date, including a huge value such as one
    // read from a damaged file.
    void instantWithoutCalendarFormGivesNothing_data()
    {
        QTest::addColumn<double>("seconds");

        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
        QTest::newRow("1e300 from a damaged file") << 1e300;
        QTest::newRow("-1e300") << -1e300;
    }

    void instantWithoutCalendarFormGivesNothing()
    {
        QFETCH(double, seconds);

        QCOMPARE(formatDate(Instant::fromSecondsSinceReference(seconds), QStringLiteral("yyyy年M月d日"), PlannerCalendar(QTimeZone("Asia/Shanghai"))),
                 QString());
    }
};

QTEST_GUILESS_MAIN(DateFormatTest)
#include "dateformattest.moc"
