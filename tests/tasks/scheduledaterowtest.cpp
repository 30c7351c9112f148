/*
 * Checks that a ScheduleDateRow shows its title in a label and passes its all-day flag and minimum
 * on to the date button it wraps. The all-day test opens the button's panel and clicks the quick
 * pick for today, then expects exactly one selectionChosen signal. The timed test checks that the
 * minimum reaches the button and that a later setAllDay(true) drops the time from it.
 */
#include "tasks/scheduledaterow.h"

#include "dates.h"
#include "fakeclock.h"
#include "tasks/datepanelbutton.h"
#include "tasks/dateselectionpanel.h"
#include "tasks/datevaluebutton.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using Dates::iso;

class ScheduleDateRowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void allDayRowPicksADateOnly()
    {
        FakeClock clock(iso(QStringLiteral("2026-03-01T12:00:00+08:00")));
        ScheduleDateRow row(DateContext::make(clock, Dates::calendar("Asia/Shanghai")), QStringLiteral("开始"),
                            iso(QStringLiteral("2026-03-05T09:30:00+08:00")), true, std::nullopt);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QSignalSpy chosen(&row, &ScheduleDateRow::selectionChosen);

        QCOMPARE(row.button()->title(), QStringLiteral("开始"));
        QVERIFY(!row.button()->includesTime());
        QVERIFY(!row.button()->isCompact());
        QCOMPARE(row.findChild<QLabel *>()->text(), QStringLiteral("开始"));

        DateSelectionPanel *panel = row.button()->openPanel();
        // The row is shown and exposed above so this mouse click reaches a widget that is on
        // screen.
        QTest::mouseClick(panel->findChild<DatePanelButton *>(QStringLiteral("quickPickToday")), Qt::LeftButton);

        QCOMPARE(chosen.count(), 1);
        // The clock reads 1 March at noon and the row held 5 March at 09:30, so "today" gives 1
        // March at 09:30: the day changes and the time of day is kept.
        QCOMPARE(row.selection(), iso(QStringLiteral("2026-03-01T09:30:00+08:00")));
    }

    void timedRowPassesItsMinimumOn()
    {
        FakeClock clock(iso(QStringLiteral("2026-03-01T12:00:00+08:00")));
        ScheduleDateRow row(DateContext::make(clock, Dates::calendar("Asia/Shanghai")), QStringLiteral("结束"),
                            iso(QStringLiteral("2026-03-05T09:30:00+08:00")), false, iso(QStringLiteral("2026-03-05T10:00:00+08:00")));

        QVERIFY(row.button()->includesTime());
        QCOMPARE(row.button()->minimum(), iso(QStringLiteral("2026-03-05T10:00:00+08:00")));
        // The all-day flag can change after construction, and the button follows it at once.
        row.setAllDay(true);
        QVERIFY(!row.button()->includesTime());
    }
};

QTEST_MAIN(ScheduleDateRowTest)
#include "scheduledaterowtest.moc"
