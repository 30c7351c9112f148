/*
 * Hand-driven controllers for shell tests. Each one records the calls it receives in public
 * counters, and its setters emit the base class's change signal only when the value really
 * changes.
 */
#pragma once

#include "shell/synccontroller.h"
#include "shell/updatecontroller.h"
#include "shell/voicecontroller.h"

// Controllers whose state the test sets by hand; they add no signals of their own.

class FakeVoiceController final : public VoiceController
{
public:
    [[nodiscard]] Phase phase() const override { return m_phase; }
    [[nodiscard]] bool isPresented() const override { return m_presented; }
    // Counts the call, then returns to Idle and hidden. Each setter emits only if its value was
    // different.
    void cancel() override
    {
        ++cancelCount;
        setPhase(Phase::Idle);
        setPresented(false);
    }

    void setPhase(Phase phase)
    {
        if (phase != m_phase) {
            m_phase = phase;
            Q_EMIT phaseChanged();
        }
    }
    void setPresented(bool presented)
    {
        if (presented != m_presented) {
            m_presented = presented;
            Q_EMIT isPresentedChanged();
        }
    }

    int cancelCount = 0;

private:
    Phase m_phase = Phase::Idle;
    bool m_presented = false;
};

class FakeUpdateController final : public UpdateController
{
public:
    [[nodiscard]] bool canCheckForUpdates() const override { return m_canCheck; }
    void start() override { ++startCount; }
    void checkForUpdates() override { ++checkCount; }
    void resumePendingInstallation() override { ++resumeCount; }

    void setCanCheck(bool canCheck)
    {
        if (canCheck != m_canCheck) {
            m_canCheck = canCheck;
            Q_EMIT canCheckForUpdatesChanged();
        }
    }

    int startCount = 0;
    int checkCount = 0;
    int resumeCount = 0;

private:
    // Checking for updates is possible until a test sets otherwise.
    bool m_canCheck = true;
};

class FakeSyncController final : public SyncController
{
public:
    // Sync is never reported enabled or connecting. Only the syncing and active states can be
    // changed.
    [[nodiscard]] bool isEnabled() const override { return false; }
    [[nodiscard]] bool isSyncing() const override { return m_syncing; }
    [[nodiscard]] bool isConnecting() const override { return false; }
    [[nodiscard]] bool isActive() const override { return m_active; }
    // Stores the state without emitting anything. restart only counts, so tests can see whether
    // starting triggered it.
    void setActive(bool active) override { m_active = active; }
    void restart() override { ++restartCount; }

    void setSyncing(bool syncing)
    {
        if (syncing != m_syncing) {
            m_syncing = syncing;
            Q_EMIT isSyncingChanged();
        }
    }

    int restartCount = 0;

private:
    bool m_syncing = false;
    bool m_active = false;
};
