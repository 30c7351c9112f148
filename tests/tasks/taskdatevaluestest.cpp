/*
 * Tests TaskDateValues on its own, built over a fake clock and a Shanghai calendar with a fixed
 * date of 09:30 and end of 10:30. The tests check which buttons it shows and with what titles,
 * time inclusion and minimums for each timing. They check that a confirmed new start becomes the
 * end's minimum and makes the end panel block. They also check which of the three fits it picks at
 * widths measured from its own size hint and button sizes.
 */
#include "tasks/taskdatevalues.h"

#include "dates.h"
#include "fakeclock.h"
#include "tasks/dateselectionpanel.h"
#include "tasks/datevaluebutton.h"

#include <QSignalSpy>
#include <QTest>

using Dates::iso;

namespace {

struct Fixture
{
    // The clock stands days before the set date and end. Both setters run in every test, giving a
    // one-hour timed value pair from 09:30.
    Fixture()
        : clock(iso(QStringLiteral("2026-03-01T12:00:00+08:00")))
        , values(DateContext::make(clock, Dates::calendar("Asia/Shanghai")))
    {
        values.setDate(iso(QStringLiteral("2026-03-05T09:30:00+08:00")));
        values.setEnd(iso(QStringLiteral("2026-03-05T10:30:00+08:00")));
    }

    FakeClock clock;
    TaskDateValues values;
};

} // namespace

class TaskDateValuesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsFollowTheTiming_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<bool>("hasEnd");
        QTest::addColumn<QString>("dateTitle");

        QTest::newRow("due date, all day") << true << false << QStringLiteral("完成时间");
        QTest::newRow("due time") << false << false << QStringLiteral("完成时间");
        QTest::newRow("timed range") << false << true << QStringLiteral("开始时间");
        QTest::newRow("all-day range") << true << true << QStringLiteral("开始时间");
    }

    // The end button is shown only when there is an end. Both buttons include a time only when the
    // values are not all day. In every row the date has no minimum and the end's minimum is the
    // 09:30 date.
    void buttonsFollowTheTiming()
    {
        QFETCH(bool, allDay);
        QFETCH(bool, hasEnd);
        QFETCH(QString, dateTitle);
        Fixture fixture;

        fixture.values.setAllDay(allDay);
        fixture.values.setHasEnd(hasEnd);

        QCOMPARE(fixture.values.dateButton()->title(), dateTitle);
        QCOMPARE(fixture.values.dateButton()->includesTime(), !allDay);
        QCOMPARE(fixture.values.endButton()->isVisibleTo(&fixture.values), hasEnd);
        QCOMPARE(fixture.values.endButton()->title(), QStringLiteral("结束时间"));
        QCOMPARE(fixture.values.endButton()->includesTime(), !allDay);
        QCOMPARE(fixture.values.dateButton()->minimum(), std::nullopt);
        QCOMPARE(fixture.values.endButton()->minimum(), iso(QStringLiteral("2026-03-05T09:30:00+08:00")));
    }

    // Confirming a new start day keeps its 09:30 time. Picking day 7 moves the end's minimum to
    // day 7 at 09:30, which lies after the old 10:30 end on day 5, so the end's panel opens with a
    // blocking message.
    void endCannotBeSetBeforeTheDate()
    {
        Fixture fixture;
        fixture.values.setHasEnd(true);
        fixture.values.setAllDay(false);
        fixture.values.resize(fixture.values.sizeHint());
        fixture.values.show();
        // Counts dateChosen emissions; one confirmed pick must give exactly one.
        QSignalSpy dateChosen(&fixture.values, &TaskDateValues::dateChosen);

        // A new start is the end's new minimum.
        DateSelectionPanel *start = fixture.values.dateButton()->openPanel();
        start->pickDay(iso(QStringLiteral("2026-03-07T00:00:00+08:00")));
        start->confirm();
        QCOMPARE(dateChosen.count(), 1);
        QCOMPARE(fixture.values.endButton()->minimum(), iso(QStringLiteral("2026-03-07T09:30:00+08:00")));

        DateSelectionPanel *end = fixture.values.endButton()->openPanel();
        QCOMPARE(end->blockingMessage(), QStringLiteral("结束时间不能早于开始时间"));
    }

    void firstFittingPresentationIsShown()
    {
        Fixture fixture;
        fixture.values.setHasEnd(true);
        fixture.values.setAllDay(false);
        const int full = fixture.values.sizeHint().width();
        // Compact threshold from two compact button widths, two spacings and a further 11 pixels.
        // It must lie below the full width for the rows below to mean anything.
        const int compact = 2 * fixture.values.dateButton()->sizeFor(true).width() + 2 * TaskDateValues::kSpacing + 11;
        QVERIFY(compact < full);
        fixture.values.show();

        // Each threshold is tried at its own width and one pixel below it. The full width still
        // shows Full and one less drops to Compact. The compact width still shows Compact and one
        // less scrolls.
        const QList<std::pair<int, TaskDateValues::Fit>> rows = {
            { full + 40, TaskDateValues::Fit::Full },        { full, TaskDateValues::Fit::Full },
            { full - 1, TaskDateValues::Fit::Compact },      { compact, TaskDateValues::Fit::Compact },
            { compact - 1, TaskDateValues::Fit::Scrolling }, { 40, TaskDateValues::Fit::Scrolling },
        };
        for (const auto &[width, fit] : rows) {
            fixture.values.resize(width, TaskDateValues::kMinimumHeight);
            QCOMPARE(fixture.values.fit(), fit);
            // Both buttons are compact in every fit except Full.
            QCOMPARE(fixture.values.dateButton()->isCompact(), fit != TaskDateValues::Fit::Full);
            QCOMPARE(fixture.values.endButton()->isCompact(), fit != TaskDateValues::Fit::Full);
        }
        // The ideal size stays the full one whatever is shown, so the parent's layout settles.
        QCOMPARE(fixture.values.sizeHint().width(), full);
        // The height hint is at least the minimum height used for the resizes above.
        QVERIFY(fixture.values.sizeHint().height() >= TaskDateValues::kMinimumHeight);
    }
};

QTEST_MAIN(TaskDateValuesTest)
#include "taskdatevaluestest.moc"
