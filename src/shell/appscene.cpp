/*
 * Links the sync and update controllers. Both are held through QPointer, so either may be gone
 * when a signal or check runs.
 */
#include "appscene.h"

#include "synccontroller.h"
#include "updatecontroller.h"

AppScene::AppScene(SyncController *sync, UpdateController *updates, QObject *parent)
    : QObject(parent)
    , m_sync(sync)
    , m_updates(updates)
{
    if (m_sync) {
        connect(m_sync, &SyncController::isSyncingChanged, this, [this] {
            if (m_updates) {
                m_updates->resumePendingInstallation();
            }
        });
    }
}

void AppScene::startCloudSync()
{
    if (m_sync && !m_sync->isActive()) {
        m_sync->setActive(true);
        m_sync->restart();
    }
}

std::function<bool()> AppScene::syncIsBusy() const
{
    // The QPointer is captured by value, so once the controller is destroyed the function answers
    // false.
    return [sync = m_sync] { return sync && sync->isSyncing(); };
}
