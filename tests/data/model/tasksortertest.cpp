/*
 * Checks TaskSorter's orderings for its Manual, Title and Date modes with data rows, plus one
 * randomised stress case. order() sorts each row's list with a sorter built on an Asia/Shanghai
 * calendar. It compares the resulting ids as one string, then checks that each neighbouring pair
 * compares strictly less in one direction only. caseOnlyDuplicatesSortConsistently() sorts six
 * hundred case variants of one title from two opposite starting orders and demands identical
 * results. Together they require the comparator to be a strict total order, even where titles
 * compare equal under a collator.
 */
#include "data/model/tasksorter.h"
#include "builders.h"
#include "dates.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Builds a task through the shared builder and overrides only its order, the tiebreaker most rows
// rely on. Rows pass an empty title where only order and id should decide.
TaskItem titled(const QString &id, const QString &title, double order)
{
    TaskItem task = Builders::makeTask(id, title);
    task.order = order;
    return task;
}

// Joins the ids with single spaces, so a whole ordering compares as one string and prints readably
// when QCOMPARE fails.
QString ids(const QList<TaskItem> &tasks)
{
    QStringList result;
    for (const TaskItem &task : tasks) {
        result.append(task.id);
    }
    return result.join(u' ');
}
} // namespace

class TaskSorterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void order_data();
    void order();
    void caseOnlyDuplicatesSortConsistently();
};

void TaskSorterTest::order_data()
{
    QTest::addColumn<TaskList::Sort>("mode");
    QTest::addColumn<QList<TaskItem>>("tasks");
    QTest::addColumn<QString>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Manual mode: a and c, with orders 0 and 1, must come first. b and d both have NaN, which
    // compares unequal to every number, so the expected "a c b d" needs the sorter to put NaN
    // after every number and then fall back to id, giving b before d.
    QTest::newRow("NaN order last, then by id") << TaskList::Sort::Manual
                                                << QList<TaskItem> { titled(QStringLiteral("d"), {}, nan), titled(QStringLiteral("c"), {}, 1),
                                                                     titled(QStringLiteral("b"), {}, nan), titled(QStringLiteral("a"), {}, 0) }
                                                << QStringLiteral("a c b d");
    // Canonically equal titles are equal: order decides, not the code points.
    QTest::newRow("equivalent titles fall through to order")
        << TaskList::Sort::Title
        << QList<TaskItem> { titled(QStringLiteral("a"), QStringLiteral("caf\u00e9"), 2), titled(QStringLiteral("b"), QStringLiteral("cafe\u0301"), 1) }
        << QStringLiteral("b a");
    // Embedded digits must compare by value: 9 sorts before 10 even though the character '1'
    // precedes '9'. The two identical titles b and c are then split by order, 0 before 1, giving c
    // b a.
    QTest::newRow("numbers by value") << TaskList::Sort::Title
                                      << QList<TaskItem> { titled(QStringLiteral("a"), QStringLiteral("第10章"), 0),
                                                           titled(QStringLiteral("b"), QStringLiteral("第9章"), 1),
                                                           titled(QStringLiteral("c"), QStringLiteral("第9章"), 0) }
                                      << QStringLiteral("c b a");
    // A full-width letter and its ASCII form must not tie. The expected "b a" runs against their
    // orders 0 and 1, so the width difference alone decides.
    QTest::newRow("width-only difference still decides")
        << TaskList::Sort::Title
        << QList<TaskItem> { titled(QStringLiteral("a"), QStringLiteral("Ａ"), 0), titled(QStringLiteral("b"), QStringLiteral("A"), 1) }
        << QStringLiteral("b a");

    // All-day tasks due the same day share one key, after the timed tasks of that day.
    QList<TaskItem> dated;
    // a, b and f share one all-day start and differ only in order (2, 1, 3), so within that shared
    // key they must come out b, a, f.
    for (const char *id : { "a", "b", "f" }) {
        TaskItem task = titled(QString::fromLatin1(id), {}, id[0] == 'a' ? 2 : (id[0] == 'b' ? 1 : 3));
        // 16:00 UTC is midnight at the start of a local day in the sorter's Asia/Shanghai zone
        // (UTC+8), so a, b and f are all-day tasks on one local day.
        task.start = Dates::iso(QStringLiteral("2025-03-04T16:00:00Z"));
        dated.append(task);
    }
    // c starts at 02:00 UTC, which is 10:00 local on that same day. It is expected first because
    // the all-day key sits at the end of that day.
    TaskItem timed = titled(QStringLiteral("c"), {}, 0);
    timed.allDay = false;
    timed.start = Dates::iso(QStringLiteral("2025-03-05T02:00:00Z"));
    dated.append(timed);
    // d is an all-day range whose end is the same local midnight as the others' start. Keyed by
    // its end day, it joins a, b and f, and with order 0 it leads them: c d b a f.
    TaskItem ranged = titled(QStringLiteral("d"), {}, 0);
    ranged.start = Dates::iso(QStringLiteral("2025-03-03T16:00:00Z"));
    ranged.end = Dates::iso(QStringLiteral("2025-03-04T16:00:00Z"));
    dated.append(ranged);
    // e has no start at all and is expected after every dated task.
    dated.append(titled(QStringLiteral("e"), {}, 0));
    QTest::newRow("all-day tasks of one day") << TaskList::Sort::Date << dated << QStringLiteral("c d b a f e");
}

void TaskSorterTest::order()
{
    QFETCH(TaskList::Sort, mode);
    QFETCH(QList<TaskItem>, tasks);
    QFETCH(QString, expected);
    // The calendar's zone decides where local days begin, which the Date row depends on.
    const TaskSorter sorter(mode, Dates::calendar("Asia/Shanghai"));

    QList<TaskItem> sorted = tasks;
    sorter.sort(sorted);

    QCOMPARE(ids(sorted), expected);
    // Each neighbouring pair must be strictly ordered one way only. A tie, or a result that holds
    // both ways, would leave the final order to the sort algorithm.
    for (qsizetype i = 1; i < sorted.size(); ++i) {
        QVERIFY(sorter.lessThan(sorted.at(i - 1), sorted.at(i)));
        QVERIFY(!sorter.lessThan(sorted.at(i), sorted.at(i - 1)));
    }
}

void TaskSorterTest::caseOnlyDuplicatesSortConsistently()
{
    // Hundreds of titles that a case-insensitive collator calls equal. An inconsistent
    // comparator makes std::sort read out of bounds, which the sanitizer build reports.
    QRandomGenerator random(20250305);
    QList<TaskItem> tasks;
    // Each of the six Latin letters of the title is upper-cased on a coin toss, giving up to 64
    // case patterns over 600 tasks while the CJK suffix stays fixed.
    for (int i = 0; i < 600; ++i) {
        QString title = QStringLiteral("report任务");
        for (qsizetype c = 0; c < 6; ++c) {
            if (random.bounded(2)) {
                title[c] = title.at(c).toUpper();
            }
        }
        // Ids are zero-padded to four digits, so id order follows creation order. Orders are drawn
        // from 0, 1 and 2, so many tasks share both title and order, and only the id can separate
        // them.
        tasks.append(titled(QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')), title, double(random.bounded(3))));
    }
    const TaskSorter sorter(TaskList::Sort::Title, Dates::calendar("Asia/Shanghai"));
    QList<TaskItem> first = tasks;
    sorter.sort(first);
    // Sorting the reversed input must give the very same sequence. A consistent total order cannot
    // depend on the order of its input.
    std::reverse(tasks.begin(), tasks.end());
    QList<TaskItem> second = tasks;
    sorter.sort(second);

    QCOMPARE(ids(second), ids(first));
    // No later element may compare below an earlier one anywhere in the sorted list.
    for (qsizetype i = 1; i < first.size(); ++i) {
        QVERIFY(!sorter.lessThan(first.at(i), first.at(i - 1)));
    }
    // Case variants stay apart: all lower case first, all upper case last.
    QCOMPARE(first.first().title, QStringLiteral("report任务"));
    QCOMPARE(first.last().title, QStringLiteral("REPORT任务"));
}

// Supplies main() with a core application only, since the sorter needs no widgets.
QTEST_GUILESS_MAIN(TaskSorterTest)
#include "tasksortertest.moc"
