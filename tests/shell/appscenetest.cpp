/*
 * Tests that AppScene starts cloud sync once however often it is asked, that its syncIsBusy
 * callable reads the sync controller's state, and that every isSyncingChanged resumes a pending
 * update installation. A scene built without controllers runs nothing and reports not busy.
 */
#include "shell/appscene.h"

#include "fakeshellcontrollers.h"

#include <QTest>

class AppSceneTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void syncStartsOnceAcrossReopenedWindows()
    {
        FakeSyncController sync;
        AppScene scene(&sync, nullptr);

        scene.startCloudSync();
        scene.startCloudSync();

        QVERIFY(sync.isActive());
        // The second call finds sync already active and does not restart it.
        QCOMPARE(sync.restartCount, 1);
    }

    void everySyncChangeResumesAWaitingUpdate()
    {
        FakeSyncController sync;
        FakeUpdateController updates;
        AppScene scene(&sync, &updates);
        // Returns a callable that reads the sync state each time it is called, rather than a
        // snapshot taken now.
        const auto busy = scene.syncIsBusy();

        sync.setSyncing(true);
        QVERIFY(busy());
        sync.setSyncing(false);

        QVERIFY(!busy());
        // Two syncing changes, on and then off, produce two resumes, whatever the resulting state.
        QCOMPARE(updates.resumeCount, 2);
    }

    void withoutControllersNothingRuns()
    {
        AppScene scene(nullptr, nullptr);

        scene.startCloudSync();

        QVERIFY(!scene.syncIsBusy()());
    }
};

QTEST_MAIN(AppSceneTest)
#include "appscenetest.moc"
