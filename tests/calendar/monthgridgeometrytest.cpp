/*
 * Tests MonthGridGeometry's pure layout arithmetic: how tall each of six rows is, how many event
 * cards fit in a cell, how a drag translation becomes a day offset, and that cell rectangles match
 * CalendarDropGeometry's hit-testing. No widgets are created, so the test runs without an
 * application object.
 */
#include "calendar/monthgridgeometry.h"

#include "dates.h"

#include "data/model/calendardropgeometry.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

class MonthGridGeometryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowsShareTheGridsHeightDownToEightyPoints_data()
    {
        QTest::addColumn<double>("gridHeight");
        QTest::addColumn<double>("expected");

        // A 30 px header leaves six rows: (1000 − 30) / 6 ≈ 161.7; 400 gives about 61.7, clamped
        // to 80; 510 gives exactly 80.
        QTest::newRow("tall grid shares its height") << 1000.0 << (1000.0 - 30) / 6;
        QTest::newRow("short grid keeps the 80 minimum") << 400.0 << 80.0;
        QTest::newRow("exactly the minimum") << 510.0 << 80.0;
    }

    void rowsShareTheGridsHeightDownToEightyPoints()
    {
        QFETCH(double, gridHeight);
        QFETCH(double, expected);
        QCOMPARE(MonthGridGeometry::rowHeight(gridHeight), expected);
    }

    // Cards 24 px tall (a CJK title line of 16 px and 4 px above and below), 3 px apart from
    // 31 px down; the count line is 14 px; the last 2 px stay free.
    void cellsShowTheWholeCardsThatFit_data()
    {
        QTest::addColumn<double>("cellHeight");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rows");

        QTest::newRow("one card fits an 80 px cell") << 80.0 << 1 << 1;
        QTest::newRow("two in 80 px: one card and the count") << 80.0 << 2 << 1;
        QTest::newRow("three in 80 px: one card and the count") << 80.0 << 3 << 1;
        // Two cards end at 31 + 24 + 3 + 24 = 82; a 3 px gap and the 14 px line reach 99, plus the
        // 2 free px is 101, so 100 fits only one.
        QTest::newRow("exactly two cards and the line") << 101.0 << 5 << 2;
        QTest::newRow("one pixel short of it") << 100.0 << 5 << 1;
        QTest::newRow("three cards end at the margin") << 111.0 << 3 << 3;
        // About 161.7 px: four cards end at 136, and the gap, line and margin bring it to 155,
        // while a fifth card would overflow.
        QTest::newRow("tall cell of a 1000 high grid") << (1000.0 - 30) / 6 << 12 << 4;
        QTest::newRow("no room for a card and the line") << 60.0 << 3 << 0;
        QTest::newRow("no events") << 200.0 << 0 << 0;
        QTest::newRow("zero height") << 0.0 << 3 << 0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 3 << 0;
        QTest::newRow("huge cell shows all") << 1e300 << 40 << 40;
    }

    void cellsShowTheWholeCardsThatFit()
    {
        QFETCH(double, cellHeight);
        QFETCH(int, count);
        QFETCH(int, rows);
        // Passes the 24 px card and 14 px count line described above.
        QCOMPARE(MonthGridGeometry::eventRows(cellHeight, 24, 14, count), rows);
    }

    // Columns and rows each round half a cell away from zero, and a row counts seven days: (−200,
    // 80) is −2 + 7 = 5, and −120 is −1.5 rows, so −2 rows or −14 days.
    void dragsMoveByHalfCellSteps_data()
    {
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<int>("days");

        // Cells of 100 × 80.
        QTest::newRow("under half a cell both ways") << QPointF(49.9, 39.9) << 0;
        QTest::newRow("half a cell right is a day later") << QPointF(50, 0) << 1;
        QTest::newRow("half a cell left is a day earlier") << QPointF(-50, 0) << -1;
        QTest::newRow("one row down, two cells left") << QPointF(-200, 80) << 5;
        QTest::newRow("one and a half rows up") << QPointF(0, -120) << -14;
        QTest::newRow("half a row down is a week") << QPointF(10, 40) << 7;
    }

    void dragsMoveByHalfCellSteps()
    {
        QFETCH(QPointF, translation);
        QFETCH(int, days);
        QCOMPARE(MonthGridGeometry::dragDays(translation, 100, 80), days);
    }

    void dragDaysWithoutCellsIsNothing()
    {
        // A zero cell width or an infinite translation yields no move.
        QCOMPARE(MonthGridGeometry::dragDays(QPointF(500, 500), 0, 80), 0);
        QCOMPARE(MonthGridGeometry::dragDays(QPointF(std::numeric_limits<double>::infinity(), 0), 100, 80), 0);
    }

    // Each pixel of a cell is where the drop geometry finds that cell's day.
    void cellsAgreeWithTheDropGeometry_data()
    {
        QTest::addColumn<QSizeF>("gridSize");

        QTest::newRow("widths that do not divide by seven") << QSizeF(703, 517);
        QTest::newRow("minimum rows overflowing the grid") << QSizeF(460, 400);
        QTest::newRow("large window") << QSizeF(1211, 900);
    }

    void cellsAgreeWithTheDropGeometry()
    {
        QFETCH(QSizeF, gridSize);

        const PlannerCalendar calendar = Dates::calendar("Asia/Shanghai");
        QList<Instant> days;
        for (int i = 0; i < 42; ++i) {
            // Forty-two consecutive days one day apart; only their order matters to the
            // comparison.
            days.append(Instant::fromSecondsSinceReference(i * 86400.0));
        }
        // A nonzero origin checks that cells are found relative to the frame, not the window.
        const QPointF origin(37, 120);
        // Rows that keep their minimum run past the height the grid was given; the frame covers them.
        const QSizeF frameSize(gridSize.width(), std::max(gridSize.height(), MonthGridGeometry::kHeaderHeight + 6 * MonthGridGeometry::kMinimumRowHeight));
        const CalendarDropGeometry::Frames frames { { CalendarDropGeometry::monthFrame, QRectF(origin, frameSize) } };
        for (int index = 0; index < 42; ++index) {
            const QRect cell = MonthGridGeometry::cellRect(index, gridSize);
            // Each cell is probed at both corners and its centre, so every edge pixel maps to its
            // own day.
            for (const QPoint corner : { cell.topLeft(), cell.bottomRight(), cell.center() }) {
                const auto target = CalendarDropGeometry::target(frames, days, true, origin + QPointF(corner), calendar);
                QVERIFY2(target.has_value(), qPrintable(QStringLiteral("cell %1").arg(index)));
                QCOMPARE(target->date, days.at(index));
            }
            // QRect's right edge is inclusive, so within a row the next cell starts one pixel
            // after, leaving no gap or overlap even when the width doesn't divide by seven.
            if (index % 7 != 6) {
                QCOMPARE(MonthGridGeometry::cellRect(index + 1, gridSize).left(), cell.right() + 1);
            }
        }
    }
};

QTEST_APPLESS_MAIN(MonthGridGeometryTest)
#include "monthgridgeometrytest.moc"
