/*
 * Checks that Parallel::forEach calls the callback exactly once for each index from 0 to count -
 * 1, using at most max(threads, 1) distinct threads. It also checks that Parallel::threadsFor
 * picks between 1 and QThread::idealThreadCount threads from an item count and a share per thread.
 */
#include "data/core/parallel.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

class ParallelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyIndexRunsOnce_data();
    void everyIndexRunsOnce();
    void threadsForStaysWithinTheMachine_data();
    void threadsForStaysWithinTheMachine();
};

void ParallelTest::everyIndexRunsOnce_data()
{
    QTest::addColumn<qsizetype>("count");
    QTest::addColumn<qsizetype>("threads");
    QTest::newRow("nothing") << qsizetype(0) << qsizetype(4);
    QTest::newRow("one on one thread") << qsizetype(1) << qsizetype(1);
    QTest::newRow("fewer than the threads") << qsizetype(3) << qsizetype(8);
    QTest::newRow("many on a few threads") << qsizetype(10000) << qsizetype(4);
    // Asking for zero threads must still run every index, on a single thread.
    QTest::newRow("no thread asked for") << qsizetype(5) << qsizetype(0);
}

void ParallelTest::everyIndexRunsOnce()
{
    QFETCH(qsizetype, count);
    QFETCH(qsizetype, threads);
    // One extra slot so a count of 0 still allocates; counters are atomic because several threads
    // bump them at once.
    const auto runs = std::make_unique<std::atomic<int>[]>(size_t(count) + 1);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    Parallel::forEach(count, threads, [&](qsizetype i) {
        runs[size_t(i)].fetch_add(1);
        // std::set is not safe for concurrent inserts, so recording the thread id needs the lock.
        const std::lock_guard lock(mutex);
        seen.insert(std::this_thread::get_id());
    });
    for (qsizetype i = 0; i < count; ++i) {
        QCOMPARE(runs[size_t(i)].load(), 1);
    }
    // Zero threads asked for may still use one, hence the max with 1.
    QVERIFY(qsizetype(seen.size()) <= std::max(threads, qsizetype(1)));
}

void ParallelTest::threadsForStaysWithinTheMachine_data()
{
    QTest::addColumn<qsizetype>("items");
    QTest::addColumn<qsizetype>("perThread");
    QTest::addColumn<qsizetype>("expected"); // -1: as many as the machine runs at once
    QTest::newRow("none") << qsizetype(0) << qsizetype(100) << qsizetype(1);
    // Fewer items than one share still gets one thread, never zero.
    QTest::newRow("less than one thread's share") << qsizetype(99) << qsizetype(100) << qsizetype(1);
    // 250 items at 100 per thread gives 2, so only whole shares count and the remainder of 50 adds
    // no thread; the machine's own count caps it.
    QTest::newRow("two shares") << qsizetype(250) << qsizetype(100) << qsizetype(std::min(2, QThread::idealThreadCount()));
    QTest::newRow("far more than the machine") << qsizetype(1000000) << qsizetype(1) << qsizetype(-1);
}

void ParallelTest::threadsForStaysWithinTheMachine()
{
    QFETCH(qsizetype, items);
    QFETCH(qsizetype, perThread);
    QFETCH(qsizetype, expected);
    // -1 in the table stands for the machine's full thread count, resolved here at run time.
    QCOMPARE(Parallel::threadsFor(items, perThread), expected < 0 ? qsizetype(QThread::idealThreadCount()) : expected);
}

QTEST_GUILESS_MAIN(ParallelTest)
#include "paralleltest.moc"
