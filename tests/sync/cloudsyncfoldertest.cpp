/*
 * Checks CloudSyncFolder::run<T>(): work runs on another thread, one job at a time in submission
 * order, and the answer is delivered on the main thread through the given context object. A thrown
 * exception comes back as a result with an error and no value. A destroyed context drops its
 * answer, and destroying the folder does not wait for a blocked job. The QTRY_ macros spin the
 * event loop so that posted answers can arrive.
 */
#include "sync/cloudsyncfolder.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <future>
#include <memory>

class CloudSyncFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsWorkAwayFromTheMainThreadAndAnswersOnIt();
    void runsJobsOneAtATimeInOrder();
    void passesTheWorksFailureBack();
    void dropsTheAnswerWhenItsContextIsGone();
    void quitsWithoutWaitingForAStuckJob();
};

void CloudSyncFolderTest::runsWorkAwayFromTheMainThreadAndAnswersOnIt()
{
    CloudSyncFolder folder;
    QObject context;
    QThread *workThread = nullptr;
    QThread *answerThread = nullptr;
    std::optional<int> answer;
    folder.run<int>(
        &context,
        [&workThread] {
            workThread = QThread::currentThread();
            return 42;
        },
        [&](const CloudSyncFolder::Result<int> &result) {
            answerThread = QThread::currentThread();
            answer = result.value;
        });
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, 42);
    QVERIFY(workThread != QThread::currentThread());
    QCOMPARE(answerThread, QThread::currentThread());
}

void CloudSyncFolderTest::runsJobsOneAtATimeInOrder()
{
    CloudSyncFolder folder;
    QObject context;
    // Shared pointers keep the counters alive inside the job lambdas even if those lambdas outlive
    // this frame.
    auto running = std::make_shared<std::atomic_int>(0);
    auto overlaps = std::make_shared<std::atomic_int>(0);
    QList<int> order;
    for (int i = 0; i < 20; ++i) {
        folder.run<int>(
            &context,
            [running, overlaps, i] {
                // A nonzero count before this job's increment means another job was running at the
                // same time.
                if (running->fetch_add(1) != 0) {
                    ++*overlaps;
                }
                // The short sleep widens the window in which a second job could overlap this one.
                QThread::usleep(200);
                running->fetch_sub(1);
                return i;
            },
            [&order](const CloudSyncFolder::Result<int> &result) { order.append(*result.value); });
    }
    QTRY_COMPARE(order.size(), 20);
    QCOMPARE(overlaps->load(), 0);
    for (int i = 0; i < 20; ++i) {
        QCOMPARE(order.at(i), i);
    }
}

void CloudSyncFolderTest::passesTheWorksFailureBack()
{
    CloudSyncFolder folder;
    QObject context;
    bool failed = false;
    folder.run<int>(
        &context, []() -> int { throw std::runtime_error("boom"); },
        [&failed](const CloudSyncFolder::Result<int> &result) { failed = !result.value && result.error; });
    QTRY_VERIFY(failed);
}

void CloudSyncFolderTest::dropsTheAnswerWhenItsContextIsGone()
{
    CloudSyncFolder folder;
    auto context = std::make_unique<QObject>();
    // The gate keeps the first job blocked until its context has been destroyed.
    auto release = std::make_shared<std::promise<void>>();
    auto gate = release->get_future().share();
    bool answered = false;
    bool later = false;
    folder.run<int>(
        context.get(),
        [gate] {
            gate.wait();
            return 1;
        },
        [&answered](const CloudSyncFolder::Result<int> &) { answered = true; });
    QObject other;
    // The second job runs after the first, so by the time its answer arrives, the first job's
    // answer has had its chance to arrive too.
    folder.run<int>(
        &other, [] { return 2; }, [&later](const CloudSyncFolder::Result<int> &) { later = true; });
    // The context is destroyed before the gate is released, so the first job finishes with no
    // receiver for its answer.
    context.reset();
    release->set_value();
    QTRY_VERIFY(later);
    QVERIFY(!answered);
}

void CloudSyncFolderTest::quitsWithoutWaitingForAStuckJob()
{
    // A job blocked like a read on a dead network mount; destroying the folder must return.
    auto release = std::make_shared<std::promise<void>>();
    auto gate = release->get_future().share();
    auto started = std::make_shared<std::promise<void>>();
    auto running = started->get_future();
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    {
        // The folder and context die at the closing brace while the job still waits on the gate.
        CloudSyncFolder folder;
        QObject context;
        folder.run<int>(
            &context,
            [gate, started, finished] {
                started->set_value();
                gate.wait();
                finished->set_value();
                return 0;
            },
            [](const CloudSyncFolder::Result<int> &) { QFAIL("answered after the folder was gone"); });
        // Waiting for the start ensures the destructor faces a running job, not a queued one.
        running.wait();
    }
    // The job still ends on its own thread once it is released, and posts nowhere.
    release->set_value();
    done.wait();
    // Any stray answer posted for the gone context would run here and hit QFAIL.
    QCoreApplication::processEvents();
}

QTEST_GUILESS_MAIN(CloudSyncFolderTest)
#include "cloudsyncfoldertest.moc"
