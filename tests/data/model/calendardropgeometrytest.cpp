/*
 * Checks CalendarDropGeometry::target, which turns a drop point and the frames the view reported
 * into a day start or a half-hour slot, or into nothing. Each row names a zone, a run of visible
 * days, whether the month grid is showing, up to four frames and the point. target() builds the
 * list of day starts, puts only the non-null frames into the map under the geometry's frame names,
 * and then compares whether a target exists, its instant and its all-day flag. The rows cover the
 * month grid, the all-day strip, the scrolled timeline, and wall-clock slots on Berlin's
 * clock-change days.
 */
#include "data/model/calendardropgeometry.h"

#include "dates.h"

#include <QtTest>

#include <cmath>

using Dates::iso;
using Dates::isoOrNone;

class CalendarDropGeometryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this as the data table for target() because of the _data suffix; each newRow
    // becomes one run of target().
    void target_data();
    void target();
};

void CalendarDropGeometryTest::target_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("firstDay");
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<bool>("monthShowing");
    // A null rectangle means the frame was not reported.
    QTest::addColumn<QRectF>("month");
    QTest::addColumn<QRectF>("allDay");
    QTest::addColumn<QRectF>("timeline");
    QTest::addColumn<QRectF>("viewport");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("expectedAllDay");

    const QByteArray shanghai("Asia/Shanghai");
    const QDate gridStart(2025, 2, 24); // the Monday before 1 March 2025
    const QDate week(2025, 3, 3);
    // The rows imply a 30-pt header and 100-pt columns. Worked example for (350, 200): row (200 −
    // 30) / 80 = 2.1, so row 2; column 350 / 100 = 3; cell 2 × 7 + 3 = 17, and 24 February plus 17
    // days is 13 March.
    const QRectF monthFrame(0, 0, 700, 390);
    // Seven 100-pt day columns after the 45-pt labels.
    const QRectF allDayFrame(0, 400, 745, 40);
    // Scrolled up by 500 pt: 6 pt inset, then 48 rows of 30 pt.
    const QRectF timelineFrame(0, -500, 745, 6 + 48 * 30);
    // A default QRectF is null, so target() leaves that frame out of the map and the geometry sees
    // it as not reported.
    const QRectF none;

    // With no days there is no column to land in, even though the point lies inside the reported
    // all-day strip.
    QTest::newRow("no visible days") << shanghai << week << 0 << false << none << allDayFrame << none << none << QPointF(300, 420) << "" << true;

    // Rows are at least 80 pt: (390 - 30) / 6 = 60 is too small, so y 200 is row 2, not row 2 of 60.
    QTest::newRow("month cell at the minimum row height")
        << shanghai << gridStart << 42 << true << monthFrame << none << none << none << QPointF(350, 200) << "2025-03-13T00:00:00+08:00" << true;
    // The all-day frame also contains (350, 10), but with the month grid showing, a point in the
    // month header gives nothing rather than falling through to the strip.
    QTest::newRow("month header") << shanghai << gridStart << 42 << true << monthFrame << QRectF(0, 0, 745, 40) << none << none << QPointF(350, 10) << ""
                                  << true;
    // (0, 30) is the first point below the header, so it lands on row 0, column 0, the grid's
    // first day.
    QTest::newRow("month first cell") << shanghai << gridStart << 42 << true << monthFrame << none << none << none << QPointF(0, 30)
                                      << "2025-02-24T00:00:00+08:00" << true;
    // (10, 120) is row (120 − 30) / 80 = 1, column 0, so cell 7, one past the last of the 7 days
    // given.
    QTest::newRow("month index past the visible days")
        << shanghai << gridStart << 7 << true << monthFrame << none << none << none << QPointF(10, 120) << "" << true;
    QTest::newRow("month right edge is outside") << shanghai << gridStart << 42 << true << monthFrame << none << none << none << QPointF(700, 100) << ""
                                                 << true;
    QTest::newRow("month bottom edge is outside") << shanghai << gridStart << 42 << true << monthFrame << none << none << none << QPointF(10, 390) << ""
                                                  << true;
    // 896.1 / 7 rounds down, so the last point inside divides to exactly 7.0: still column 6.
    QTest::newRow("month column rounding at the right edge") << shanghai << gridStart << 42 << true << QRectF(0, 0, 896.1, 390) << none << none << none
                                                             << QPointF(std::nextafter(896.1, 0.0), 40) << "2025-03-02T00:00:00+08:00" << true;
    // With monthShowing false and no other frame reported, the month frame alone yields no target.
    QTest::newRow("month frame ignored outside month mode")
        << shanghai << gridStart << 42 << false << monthFrame << none << none << none << QPointF(350, 200) << "" << true;
    // The stale month frame covers the point, but it is skipped when the grid is hidden, so the
    // strip decides: (300 − 45) / 100 = 2.55 gives column 2, 5 March.
    QTest::newRow("all-day strip under a stale month frame")
        << shanghai << week << 7 << false << QRectF(0, 0, 745, 1000) << allDayFrame << none << none << QPointF(300, 420) << "2025-03-05T00:00:00+08:00" << true;
    // A month frame of zero width cannot hold the point, so even with the grid showing the all-day
    // strip answers.
    QTest::newRow("month frame of zero width") << shanghai << week << 7 << true << QRectF(0, 0, 0, 1000) << allDayFrame << none << none << QPointF(300, 420)
                                               << "2025-03-05T00:00:00+08:00" << true;

    // y 400 is the strip's top edge and counts as inside; x 295 is (295 − 45) / 100 = 2.5, column
    // 2.
    QTest::newRow("all-day column") << shanghai << week << 7 << false << none << allDayFrame << none << none << QPointF(45 + 2 * 100 + 50, 400)
                                    << "2025-03-05T00:00:00+08:00" << true;
    // x below 45 falls in the hour-label column, which belongs to no day.
    QTest::newRow("all-day label column") << shanghai << week << 7 << false << none << allDayFrame << none << none << QPointF(44.9, 420) << "" << true;
    QTest::newRow("all-day right edge is outside") << shanghai << week << 7 << false << none << allDayFrame << none << none << QPointF(745, 420) << "" << true;
    QTest::newRow("all-day bottom edge is outside") << shanghai << week << 7 << false << none << allDayFrame << none << none << QPointF(300, 440) << "" << true;
    // With one day the single column takes all 700 pt after the labels, so x 700 is (700 − 45) /
    // 700 = 0.94, column 0.
    QTest::newRow("all-day single day view") << shanghai << week << 1 << false << none << allDayFrame << none << none << QPointF(700, 420)
                                             << "2025-03-03T00:00:00+08:00" << true;

    // y = 6 + 19 * 30 + 10, inside the part of the timeline the viewport shows.
    QTest::newRow("timeline slot 19") << shanghai << week << 7 << false << none << allDayFrame << QRectF(0, 0, 745, 1446) << QRectF(0, 440, 745, 600)
                                      << QPointF(150, 6 + 19 * 30 + 10) << "2025-03-04T09:30:00+08:00" << false;
    // y = −500 + 6 + 600 = 106 lies inside the viewport; measured from the frame's top it is (600)
    // / 30 = slot 20, which is 10:00; x 150 is column 1, 4 March.
    QTest::newRow("timeline slot 20") << shanghai << week << 7 << false << none << none << timelineFrame << QRectF(0, 0, 745, 600)
                                      << QPointF(150, -500 + 6 + 20 * 30) << "2025-03-04T10:00:00+08:00" << false;
    // y 2 lies in the 6-pt inset above slot 0 and is held to slot 0 rather than refused.
    QTest::newRow("timeline above the first slot") << shanghai << week << 7 << false << none << none << QRectF(0, 0, 745, 1446) << QRectF(0, 0, 745, 600)
                                                   << QPointF(150, 2) << "2025-03-04T00:00:00+08:00" << false;
    // y 1500 is past the timeline frame but inside the viewport, so it is held to the last slot,
    // 47, which is 23:30.
    QTest::newRow("timeline below the last slot") << shanghai << week << 7 << false << none << none << QRectF(0, 0, 745, 1446) << QRectF(0, 0, 745, 2000)
                                                  << QPointF(150, 1500) << "2025-03-04T23:30:00+08:00" << false;
    // x 800 would be column 7, one past the last, and is held to column 6 (9 March); y 100 is (100
    // − 6) / 30 = slot 3, 01:30.
    QTest::newRow("timeline beyond the last column") << shanghai << week << 7 << false << none << none << QRectF(0, 0, 745, 1446) << QRectF(0, 0, 900, 600)
                                                     << QPointF(800, 100) << "2025-03-09T01:30:00+08:00" << false;
    // For the timeline, the viewport and not the frame decides visibility: y 700 is below its
    // 600-pt height.
    QTest::newRow("timeline outside the viewport") << shanghai << week << 7 << false << none << none << timelineFrame << QRectF(0, 0, 745, 600)
                                                   << QPointF(150, 700) << "" << false;
    QTest::newRow("timeline label column") << shanghai << week << 7 << false << none << none << timelineFrame << QRectF(0, 0, 745, 600) << QPointF(20, 100)
                                           << "" << false;

    // Week of 24 March 2025: clocks go forward at 02:00 on Sunday, column 6.
    const QByteArray berlin("Europe/Berlin");
    // Frame and viewport share one size, so every slot of the day is visible.
    const QRectF dayTimeline(0, 0, 745, 1446);
    const QRectF tallViewport(0, 0, 745, 1446);
    // Column 6 is 30 March. Slot 4 is wall-clock 02:00, inside the skipped hour, and resolves
    // forward to 03:00+02:00.
    QTest::newRow("slot 02:00 on the spring change") << berlin << QDate(2025, 3, 24) << 7 << false << none << none << dayTimeline << tallViewport
                                                     << QPointF(700, 6 + 4 * 30) << "2025-03-30T03:00:00+02:00" << false;
    // Slot 5 also gives 03:00, not day start plus 150 minutes (03:30+02:00), so slots are
    // wall-clock times resolved forward.
    QTest::newRow("slot 02:30 on the spring change") << berlin << QDate(2025, 3, 24) << 7 << false << none << none << dayTimeline << tallViewport
                                                     << QPointF(700, 6 + 5 * 30) << "2025-03-30T03:00:00+02:00" << false;
    QTest::newRow("slot 03:00 on the spring change") << berlin << QDate(2025, 3, 24) << 7 << false << none << none << dayTimeline << tallViewport
                                                     << QPointF(700, 6 + 6 * 30) << "2025-03-30T03:00:00+02:00" << false;
    // 02:30 occurs twice on 26 October; the slot takes the first pass, still at +02:00.
    QTest::newRow("slot 02:30 on the autumn change") << berlin << QDate(2025, 10, 20) << 7 << false << none << none << dayTimeline << tallViewport
                                                     << QPointF(700, 6 + 5 * 30) << "2025-10-26T02:30:00+02:00" << false;
    // The all-day cell gives that day's start, midnight before the change, so the offset is
    // +01:00.
    QTest::newRow("all-day cell on the spring change")
        << berlin << QDate(2025, 3, 24) << 7 << false << none << allDayFrame << none << none << QPointF(700, 420) << "2025-03-30T00:00:00+01:00" << true;
}

void CalendarDropGeometryTest::target()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, firstDay);
    QFETCH(int, dayCount);
    QFETCH(bool, monthShowing);
    QFETCH(QRectF, month);
    QFETCH(QRectF, allDay);
    QFETCH(QRectF, timeline);
    QFETCH(QRectF, viewport);
    QFETCH(QPointF, point);
    QFETCH(QString, expected);
    QFETCH(bool, expectedAllDay);
    // Dates::calendar builds the planner calendar for the row's zone name.
    const PlannerCalendar calendar = Dates::calendar(zone);
    QList<Instant> days;
    // Day starts come from the calendar date by date, so on the spring-change row 30 March is that
    // date's own midnight, not 24 hours after the day before.
    for (int i = 0; i < dayCount; ++i) {
        days.append(*calendar.startOfDay(firstDay.addDays(i)));
    }
    CalendarDropGeometry::Frames frames;
    const std::pair<QString, QRectF> reported[] = {
        { CalendarDropGeometry::monthFrame, month },
        { CalendarDropGeometry::allDayFrame, allDay },
        { CalendarDropGeometry::timelineFrame, timeline },
        { CalendarDropGeometry::viewportFrame, viewport },
    };
    // Only non-null rectangles are inserted, so a frame that is absent from the map stands for one
    // that was not reported.
    for (const auto &[name, rect] : reported) {
        if (!rect.isNull()) {
            frames.insert(name, rect);
        }
    }

    const auto target = CalendarDropGeometry::target(frames, days, monthShowing, point, calendar);

    // An empty expected string stands for no target; otherwise the instant and the all-day flag
    // must both match.
    QCOMPARE(target.has_value(), !expected.isEmpty());
    if (target) {
        QCOMPARE(target->date, iso(expected));
        QCOMPARE(target->allDay, expectedAllDay);
    }
}

QTEST_GUILESS_MAIN(CalendarDropGeometryTest)
#include "calendardropgeometrytest.moc"
