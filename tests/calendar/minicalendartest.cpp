/*
 * Tests the mini calendar widget's month pages, which always hold 42 days starting on the Monday
 * on or before the 1st. Paging changes only the shown month and header, never the chosen date, and
 * emits nothing. Clicking a day button emits dateChosen with that day's midnight. The store is a
 * sample workspace whose clock is fixed to 16 December 2026, which decides which button is today.
 */
#include "calendar/minicalendar.h"

#include "builders.h"
#include "dates.h"
#include "sampleworkspace.h"
#include "storefixture.h"

#include "data/store/store.h"

#include <QSignalSpy>
#include <QTest>

using Builders::makeWorkspace;
using Dates::iso;

class MiniCalendarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesStartOnTheMondayOnOrBeforeTheFirst_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("daysOfNextMonth");
        QTest::addColumn<QString>("header");

        // Worked counts: June 2026 starts on a Monday with 30 days, leaving 12 of July; March's
        // page starts 23 February, so 6 + 31 leaves 5 of April; February 2027 starts Monday, 28
        // days, leaving 14 of March.
        QTest::newRow("1st on a Monday starts the page")
            << QStringLiteral("2026-06-18T12:00:00+08:00") << QStringLiteral("2026-06-01T00:00:00+08:00") << 12 << QStringLiteral("2026年6月");
        QTest::newRow("1st on a Sunday starts six days before")
            << QStringLiteral("2026-03-31T23:00:00+08:00") << QStringLiteral("2026-02-23T00:00:00+08:00") << 5 << QStringLiteral("2026年3月");
        QTest::newRow("February of a common year from a Monday fills four rows")
            << QStringLiteral("2027-02-10T08:00:00+08:00") << QStringLiteral("2027-02-01T00:00:00+08:00") << 14 << QStringLiteral("2027年2月");
    }

    void pagesStartOnTheMondayOnOrBeforeTheFirst()
    {
        QFETCH(QString, date);
        QFETCH(QString, first);
        QFETCH(int, daysOfNextMonth);
        QFETCH(QString, header);

        StoreFixture fixture(iso(QStringLiteral("2026-12-16T10:30:00+08:00")));
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        MiniCalendar mini(store);
        mini.resize(188, mini.sizeHint().height());
        mini.setDate(iso(date));
        QCOMPARE(mini.headerText(), header);
        const QList<Instant> days = mini.pageDays();
        QCOMPARE(days.size(), 42);
        QCOMPARE(days.first(), iso(first));
        int later = 0;
        int selected = 0;
        for (MiniDayButton *button : mini.dayButtons()) {
            // The date lies in the shown month, so days outside it that come after the date are
            // exactly the trailing days of the next month.
            if (!button->isInShownMonth() && button->day() > iso(date)) {
                ++later;
            }
            selected += button->isSelectedDay() ? 1 : 0;
        }
        QCOMPARE(later, daysOfNextMonth);
        // Only the date's own day is selected on the page.
        QCOMPARE(selected, 1);
    }

    void pagingNeverMovesTheDate()
    {
        StoreFixture fixture(iso(QStringLiteral("2026-12-16T10:30:00+08:00")));
        Store &store = SampleWorkspace::open(fixture, makeWorkspace({}, {}));
        MiniCalendar mini(store);
        mini.setDate(iso(QStringLiteral("2026-12-16T10:30:00+08:00")));
        QSignalSpy chosen(&mini, &MiniCalendar::dateChosen);
        // Two pages forward from December 2026 reach February 2027.
        mini.page(1);
        mini.page(1);
        QCOMPARE(mini.headerText(), QStringLiteral("2027年2月"));
        QCOMPARE(mini.date(), iso(QStringLiteral("2026-12-16T10:30:00+08:00")));
        QCOMPARE(chosen.count(), 0);
        // Today is marked but not selected on its own page, where the anchor's day is.
        mini.setDate(iso(QStringLiteral("2026-12-02T00:00:00+08:00")));
        QCOMPARE(mini.headerText(), QStringLiteral("2026年12月"));
        int today = 0;
        for (MiniDayButton *button : mini.dayButtons()) {
            if (button->isToday()) {
                ++today;
                QVERIFY(!button->isSelectedDay());
            }
        }
        // Exactly one button on the page is today.
        QCOMPARE(today, 1);

        // A day of the next month is chosen as the new date at the start of its day.
        mini.dayButtons().last()->click();
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().value<Instant>(), iso(QStringLiteral("2027-01-10T00:00:00+08:00")));
    }
};

QTEST_MAIN(MiniCalendarTest)
#include "minicalendartest.moc"
