#include "voice/capture/voicecaptureseams.h"

#include <QtTest>

#include <memory>

// The production scheduler over real precise timers: calls fire once, a dropped handle cancels,
// and a call may drop its own handle or the scheduler may go first.
class VoiceCaptureSchedulerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesOnceAfterTheDelay();
    void droppedHandleCancels();
    void callMayDropItsOwnHandle();
    void schedulerGoneFirst();
    void uptimeIsMonotonic();
};

void VoiceCaptureSchedulerTest::firesOnceAfterTheDelay()
{
    PreciseVoiceCaptureScheduler scheduler;
    int calls = 0;
    const auto handle = scheduler.schedule(std::chrono::milliseconds(30), [&calls] { ++calls; });
    QTRY_COMPARE(calls, 1);
    QTest::qWait(60);
    QCOMPARE(calls, 1);
}

void VoiceCaptureSchedulerTest::droppedHandleCancels()
{
    PreciseVoiceCaptureScheduler scheduler;
    int calls = 0;
    auto handle = scheduler.schedule(std::chrono::milliseconds(10), [&calls] { ++calls; });
    handle.reset();
    QTest::qWait(50);
    QCOMPARE(calls, 0);
}

void VoiceCaptureSchedulerTest::callMayDropItsOwnHandle()
{
    PreciseVoiceCaptureScheduler scheduler;
    std::unique_ptr<VoiceCaptureTimer> handle;
    int calls = 0;
    // Each call replaces its own handle with the next one, as the heartbeat does.
    std::function<void()> again = [&] {
        ++calls;
        if (calls < 3) {
            handle = scheduler.schedule(std::chrono::milliseconds(5), again);
        } else {
            handle.reset();
        }
    };
    handle = scheduler.schedule(std::chrono::milliseconds(5), again);
    QTRY_COMPARE(calls, 3);
    QTest::qWait(30);
    QCOMPARE(calls, 3);
    QVERIFY(!handle);
}

void VoiceCaptureSchedulerTest::schedulerGoneFirst()
{
    auto scheduler = std::make_unique<PreciseVoiceCaptureScheduler>();
    int calls = 0;
    auto handle = scheduler->schedule(std::chrono::milliseconds(10), [&calls] { ++calls; });
    scheduler.reset();
    QTest::qWait(40);
    QCOMPARE(calls, 0);
    handle.reset();
}

void VoiceCaptureSchedulerTest::uptimeIsMonotonic()
{
    const double first = voiceCaptureUptime();
    QTest::qWait(20);
    const double second = voiceCaptureUptime();
    QVERIFY(second > first);
}

QTEST_GUILESS_MAIN(VoiceCaptureSchedulerTest)
#include "voicecaptureschedulertest.moc"
