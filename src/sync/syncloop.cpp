/*
 * Runs one generation of the sync loop as a chain of queued steps: start, an optional wait on the
 * previous loop's ended signal, then runCycle and onCycleEnded. onCycleEnded either ends the loop
 * or sleeps through the controller's m_sleeper, which wakes into onWake. end is the single exit:
 * it emits ended once and deletes the loop later.
 */
#include "sync/syncloop.h"

#include "sync/cloudsync.h"
#include "sync/synccycle.h"

#include <QTimer>

SyncLoop::SyncLoop(CloudSync &sync, qint64 generation, SyncLoop *previous)
    : QObject(&sync)
    , m_sync(sync)
    , m_generation(generation)
    , m_previous(previous)
{
}

void SyncLoop::start()
{
    // Asynchronous like a task: the restart that made this loop returns first.
    QTimer::singleShot(0, this, [this] {
        if (m_previous && !m_previous->hasEnded()) {
            connect(m_previous, &SyncLoop::ended, this, &SyncLoop::runCycle, Qt::SingleShotConnection);
        } else {
            runCycle();
        }
    });
}

void SyncLoop::cancel()
{
    m_cancel->store(true);
    if (m_sleeping) {
        end();
    }
}

void SyncLoop::runCycle()
{
    if (m_cancel->load()) {
        end();
        return;
    }
    auto *cycle = new SyncCycle(m_sync, m_cancel, this);
    connect(cycle, &SyncCycle::finished, this, [this, cycle] {
        cycle->deleteLater();
        onCycleEnded();
    });
    cycle->start();
}

void SyncLoop::onCycleEnded()
{
    // An outdated loop ends before touching the syncing and connecting flags, so it never
    // overwrites the newer loop's state.
    if (m_sync.generation() != m_generation) {
        end();
        return;
    }
    m_sync.setSyncing(false);
    m_sync.setConnecting(false);
    if (!m_sync.isEnabled()) {
        end();
        return;
    }
    m_sleeping = true;
    m_sync.m_sleeper(this, CloudSync::kSleepSeconds, [this] { onWake(); });
}

void SyncLoop::onWake()
{
    // A wake that arrives after cancel ended the sleep is ignored, since end cleared m_sleeping.
    if (!m_sleeping) {
        return;
    }
    m_sleeping = false;
    if (m_cancel->load()) {
        end();
        return;
    }
    m_sync.setSyncing(true);
    runCycle();
}

void SyncLoop::end()
{
    if (m_ended) {
        return;
    }
    m_ended = true;
    m_sleeping = false;
    Q_EMIT ended();
    deleteLater();
}
