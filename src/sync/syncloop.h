#pragma once

#include "sync/cancelflag.h"

#include <QObject>
#include <QPointer>

class CloudSync;

// One run of the sync loop: waits for the loop it replaced to end, then alternates a cycle and
// a sleep while sync is on. Only the newest loop (the controller's current generation) touches
// the controller's state; a cancelled one ends at its next check without a trace.
class SyncLoop : public QObject
{
    Q_OBJECT

public:
    SyncLoop(CloudSync &sync, qint64 generation, SyncLoop *previous);

    void start();
    // Cooperative: a sleeping loop ends at once, a running cycle at its next check point.
    void cancel();
    [[nodiscard]] bool hasEnded() const { return m_ended; }

Q_SIGNALS:
    void ended();

private:
    void runCycle();
    void onCycleEnded();
    void onWake();
    void end();

    CloudSync &m_sync;
    qint64 m_generation;
    QPointer<SyncLoop> m_previous;
    CancelFlag m_cancel = makeCancelFlag();
    bool m_sleeping = false;
    bool m_ended = false;
};
