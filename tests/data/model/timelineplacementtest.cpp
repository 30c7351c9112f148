/*
 * Checks how task occurrences are placed on a one-day timeline. minutesOfDay must read wall-clock
 * minutes in a zone. TimelinePlacement::layoutDay must clip occurrences to the day, order them,
 * group overlapping ones into clusters and give each one a lane. Each data row writes its
 * occurrences as compact "id start end" texts, which occurrencesFrom turns into TaskOccurrence
 * values. describe flattens layoutDay's result back into "id minute duration lane lanes" texts, so
 * a row compares two whole string lists. Shanghai rows keep one fixed offset, while Berlin rows
 * cover the 23-hour and 25-hour days on which the offset changes.
 */
#include "data/model/timelineplacement.h"
#include "data/model/plannercalendar.h"

#include "builders.h"
#include "dates.h"

#include <QtTest>

using Dates::iso;

namespace {
// Every Shanghai row writes +08:00, so these rows test clipping and lanes with no change of offset
// within the day.
const QByteArray shanghai("Asia/Shanghai");
// Berlin rows switch between +01:00 and +02:00 within one day, which separates wall-clock minutes
// from elapsed minutes.
const QByteArray berlin("Europe/Berlin");

// "id start end" with ISO dates: one occurrence per text.
QList<TaskOccurrence> occurrencesFrom(const QStringList &lines)
{
    // Each text must hold exactly three fields separated by single spaces. Any extra space moves
    // the later fields and breaks the lookup by index.
    QList<TaskOccurrence> result;
    for (const QString &line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        // The task is built by Builders::makeTask from the id alone, and the two ISO texts become
        // the occurrence's start and end instants.
        result.append(TaskOccurrence { Builders::makeTask(parts.at(0)), iso(parts.at(1)), iso(parts.at(2)) });
    }
    return result;
}

// "id minute duration lane lanes" per placement.
QStringList describe(const QList<TimelinePlacement> &placements)
{
    QStringList result;
    for (const TimelinePlacement &placement : placements) {
        // The fields are written in a fixed order. For example, "B 570 60 1 2" means B starts at
        // minute 570 (09:30), is 60 minutes high and sits in lane 1 of a 2-lane cluster.
        result.append(QStringLiteral("%1 %2 %3 %4 %5")
                          .arg(placement.occurrence.task.id)
                          .arg(placement.minute)
                          .arg(placement.duration)
                          .arg(placement.lane)
                          .arg(placement.lanes));
    }
    return result;
}

// Turns inline string literals, read as UTF-8, into a QStringList, so data rows can write their
// expected placements in place.
QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items) {
        list.append(QString::fromUtf8(item));
    }
    return list;
}
} // namespace

// Each _data slot fills a table, and Qt Test runs the matching slot once for every row of that
// table.
class TimelinePlacementTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void minutesOfDayReadTheWallClock_data();
    void minutesOfDayReadTheWallClock();
    void overlappingBlocksShareAClusterAndTakeTheFirstFreeLane_data();
    void overlappingBlocksShareAClusterAndTakeTheFirstFreeLane();
    void placementKeepsItsOccurrence();
};

// The seconds column holds the raw value of an instant rather than ISO text, so a row can also
// pass a value that no date text could express.
void TimelinePlacementTest::minutesOfDayReadTheWallClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("expected");

    // Minutes are counted from the wall clock: 14 × 60 + 5 = 845. The 59 seconds are dropped, not
    // rounded up to 846.
    QTest::newRow("seconds dropped") << shanghai << iso(QStringLiteral("2025-03-05T14:05:59+08:00")).secondsSinceReference() << 845;
    // Midnight in the zone gives minute 0, the lower end of the range.
    QTest::newRow("midnight") << shanghai << iso(QStringLiteral("2025-03-05T00:00:00+08:00")).secondsSinceReference() << 0;
    // Wall-clock minutes: only 150 minutes have passed since midnight, but the clock reads 03:30.
    QTest::newRow("after the spring gap") << berlin << iso(QStringLiteral("2025-03-30T03:30:00+02:00")).secondsSinceReference() << 210;
    // On the 25-hour day, 02:30 happens twice. This +01:00 instant is the second one, 210 minutes
    // after midnight, yet it still reads 2 × 60 + 30 = 150.
    QTest::newRow("second pass of the repeated hour") << berlin << iso(QStringLiteral("2025-10-26T02:30:00+01:00")).secondsSinceReference() << 150;
    // A seconds value far beyond any representable date is expected to give minute 0, not to fail.
    QTest::newRow("damaged date") << shanghai << 1e300 << 0;
}

void TimelinePlacementTest::minutesOfDayReadTheWallClock()
{
    QFETCH(QByteArray, zone);
    QFETCH(double, seconds);
    QFETCH(int, expected);

    // Dates::calendar(zone) supplies the time zone that minutesOfDay uses to read the clock.
    QCOMPARE(::minutesOfDay(Instant::fromSecondsSinceReference(seconds), Dates::calendar(zone)), expected);
}

// Each row gives a zone, the instant the day starts in that zone, the occurrence texts and the
// expected placement texts in output order.
void TimelinePlacementTest::overlappingBlocksShareAClusterAndTakeTheFirstFreeLane_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("dayStart");
    QTest::addColumn<QStringList>("occurrences");
    QTest::addColumn<QStringList>("expected");

    // Midnight at +08:00 is the day start for every Shanghai row.
    const QString march5 = QStringLiteral("2025-03-05T00:00:00+08:00");
    // A (09:00–10:00) and B (09:30–10:30) overlap by 30 minutes and are reused in several rows.
    const char *a = "A 2025-03-05T09:00:00+08:00 2025-03-05T10:00:00+08:00";
    const char *b = "B 2025-03-05T09:30:00+08:00 2025-03-05T10:30:00+08:00";

    // A takes lane 0. B starts while A is still running, so it takes the first free lane, lane 1,
    // and both report a cluster width of 2.
    QTest::newRow("overlap makes one cluster") << shanghai << march5 << texts({ a, b }) << texts({ "A 540 60 0 2", "B 570 60 1 2" });
    // C starts at 10:30, exactly when B ends, so an end counts as exclusive here. C starts its own
    // one-lane cluster at minute 630.
    QTest::newRow("a later block starts a new cluster") << shanghai << march5 << texts({ a, b, "C 2025-03-05T10:30:00+08:00 2025-03-05T11:00:00+08:00" })
                                                        << texts({ "A 540 60 0 2", "B 570 60 1 2", "C 630 30 0 1" });
    // Lane 0 is free again at 10:00, but the cluster runs until 10:30.
    QTest::newRow("a block at 10:00 joins the cluster") << shanghai << march5 << texts({ a, b, "D 2025-03-05T10:00:00+08:00 2025-03-05T10:30:00+08:00" })
                                                        << texts({ "A 540 60 0 2", "B 570 60 1 2", "D 600 30 0 2" });
    // layoutDay sorts by start itself, so the listed order of the input has no effect on the
    // result.
    QTest::newRow("input order does not matter") << shanghai << march5 << texts({ b, a }) << texts({ "A 540 60 0 2", "B 570 60 1 2" });
    // A and B both start at minute 540. A is placed first and takes lane 0 although it is listed
    // second, so equal starts are ordered by id.
    QTest::newRow("equal starts by identifier") << shanghai << march5
                                                << texts({ "B 2025-03-05T09:00:00+08:00 2025-03-05T10:00:00+08:00",
                                                           "A 2025-03-05T09:00:00+08:00 2025-03-05T09:30:00+08:00" })
                                                << texts({ "A 540 30 0 2", "B 540 60 1 2" });
    // Clipped to 00:00–00:05, drawn 15 minutes high, and its lane stays busy until minute 15.
    QTest::newRow("short block from the previous evening")
        << shanghai << march5 << texts({ "A 2025-03-04T23:50:00+08:00 2025-03-05T00:05:00+08:00", "B 2025-03-05T00:10:00+08:00 2025-03-05T00:20:00+08:00" })
        << texts({ "A 0 15 0 2", "B 10 15 1 2" });
    // 22:00 on the previous evening is clipped to minute 0, so only 00:00–02:00 remains: 120
    // minutes.
    QTest::newRow("from the previous evening to 02:00")
        << shanghai << march5 << texts({ "A 2025-03-04T22:00:00+08:00 2025-03-05T02:00:00+08:00" }) << texts({ "A 0 120 0 1" });
    // The end is clipped at the end of the day: 1440 − 1380 = 60 minutes.
    QTest::newRow("past midnight ends at 1440") << shanghai << march5 << texts({ "A 2025-03-05T23:00:00+08:00 2025-03-06T01:00:00+08:00" })
                                                << texts({ "A 1380 60 0 1" });
    // Clipping leaves 1435 to 1440, only 5 minutes, but the block is still drawn 15 minutes high,
    // so it reaches minute 1450, past the end of the day.
    QTest::newRow("23:55 is 15 minutes high") << shanghai << march5 << texts({ "A 2025-03-05T23:55:00+08:00 2025-03-06T00:10:00+08:00" })
                                              << texts({ "A 1435 15 0 1" });
    // An occurrence covering exactly the day gives minute 0 and duration 1440.
    QTest::newRow("all day") << shanghai << march5 << texts({ "A 2025-03-05T00:00:00+08:00 2025-03-06T00:00:00+08:00" }) << texts({ "A 0 1440 0 1" });
    // Ending exactly at the day start leaves nothing inside the day, so no placement is made.
    QTest::newRow("ending at the day's start") << shanghai << march5 << texts({ "A 2025-03-04T23:00:00+08:00 2025-03-05T00:00:00+08:00" }) << QStringList();
    // Starting exactly at the next day's start is outside the day as well, which is the
    // exclusive-end rule applied at the upper boundary.
    QTest::newRow("starting at the next day's start") << shanghai << march5 << texts({ "A 2025-03-06T00:00:00+08:00 2025-03-06T01:00:00+08:00" })
                                                      << QStringList();
    // An empty input gives an empty output and no error.
    QTest::newRow("no occurrences") << shanghai << march5 << QStringList() << QStringList();

    // 30 March 2025 has 23 hours; it ends at 31 March 00:00 +02:00, not 24 hours after it began.
    const QString springDay = QStringLiteral("2025-03-30T00:00:00+01:00");
    // On the 23-hour day, 03:30 +02:00 comes only 150 elapsed minutes after midnight, yet it is
    // placed at wall-clock minute 210.
    QTest::newRow("23-hour day, after the gap") << berlin << springDay << texts({ "A 2025-03-30T03:30:00+02:00 2025-03-30T04:00:00+02:00" })
                                                << texts({ "A 210 30 0 1" });
    // The day ends at its local midnight, 23 elapsed hours after it began. The block is clipped
    // there: 1440 − 1380 = 60 minutes.
    QTest::newRow("23-hour day, past its end") << berlin << springDay << texts({ "A 2025-03-30T23:00:00+02:00 2025-03-31T00:30:00+02:00" })
                                               << texts({ "A 1380 60 0 1" });
    // This starts only 23 hours after dayStart, but that is already the next day's start, so it is
    // excluded.
    QTest::newRow("23-hour day, the next day") << berlin << springDay << texts({ "A 2025-03-31T00:00:00+02:00 2025-03-31T00:30:00+02:00" }) << QStringList();
    // Covering the whole short day still gives 1440 minutes, because the span is measured in
    // wall-clock minutes, not in elapsed time.
    QTest::newRow("23-hour day, whole") << berlin << springDay << texts({ "A 2025-03-29T20:00:00+01:00 2025-03-31T02:00:00+02:00" })
                                        << texts({ "A 0 1440 0 1" });
    // On the 25-hour day, the second 02:30 reads minute 150 and lasts 30 minutes, matching the row
    // that tests minutesOfDay alone.
    QTest::newRow("25-hour day, second pass of 02:30")
        << berlin << "2025-10-26T00:00:00+02:00" << texts({ "A 2025-10-26T02:30:00+01:00 2025-10-26T03:00:00+01:00" }) << texts({ "A 150 30 0 1" });
}

void TimelinePlacementTest::overlappingBlocksShareAClusterAndTakeTheFirstFreeLane()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, dayStart);
    QFETCH(QStringList, occurrences);
    QFETCH(QStringList, expected);

    // The occurrence texts, the parsed day start and the zone's calendar are the only inputs
    // layoutDay gets.
    const QList<TimelinePlacement> placements = TimelinePlacement::layoutDay(occurrencesFrom(occurrences), iso(dayStart), Dates::calendar(zone));

    // Comparing the described texts makes a failure print every field of every placement at once.
    QCOMPARE(describe(placements), expected);
}

void TimelinePlacementTest::placementKeepsItsOccurrence()
{
    // This occurrence runs from 23:00 the previous day to 01:00, so its placement is clipped at
    // the day start.
    const QList<TaskOccurrence> occurrences = occurrencesFrom({ QStringLiteral("A 2025-03-04T23:00:00+08:00 2025-03-05T01:00:00+08:00") });

    const QList<TimelinePlacement> placements
        = TimelinePlacement::layoutDay(occurrences, iso(QStringLiteral("2025-03-05T00:00:00+08:00")), Dates::calendar(shanghai));

    // Clipping changes the block, not the occurrence it stands for.
    QCOMPARE(placements.size(), 1);
    // The placement holds the occurrence with its unclipped start and end, even though its minute
    // and duration are clipped.
    QCOMPARE(placements.at(0).occurrence, occurrences.at(0));
    // id() on the placement gives the same id as the occurrence it was built from.
    QCOMPARE(placements.at(0).id(), occurrences.at(0).id());
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, so these tests run without a GUI.
QTEST_GUILESS_MAIN(TimelinePlacementTest)
#include "timelineplacementtest.moc"
