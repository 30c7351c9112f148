/*
 * Declares a hand-driven UpdateEngine for tests. Public fields hold the answer each query returns
 * and count the calls to startUpdater and checkForUpdates. Setters emit the matching change
 * signals, and connectNotify counts the connections made to those two signals.
 */
#pragma once

#include "updates/updateengine.h"

#include <QMetaMethod>

// An updater whose flags and answers the test sets by hand; it reaches the controller through
// the delegate it was built with, as the real updater does.
class FakeUpdateEngine final : public UpdateEngine
{
public:
    explicit FakeUpdateEngine(UpdateEngineDelegate &delegate)
        : delegate(delegate)
    {
    }

    // Counts each start and returns whatever startFailure holds, which is nullopt unless a test
    // sets it.
    [[nodiscard]] std::optional<QString> startUpdater() override
    {
        ++startCount;
        return startFailure;
    }
    [[nodiscard]] bool canCheckForUpdates() const override { return canCheck; }
    [[nodiscard]] bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool enabled) override
    {
        automatic = enabled;
        Q_EMIT automaticallyChecksForUpdatesChanged();
    }
    [[nodiscard]] std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    void checkForUpdates() override { ++checkCount; }

    void setCanCheck(bool value)
    {
        canCheck = value;
        Q_EMIT canCheckForUpdatesChanged();
    }

    UpdateEngineDelegate &delegate;
    std::optional<QString> startFailure;
    bool canCheck = true;
    bool automatic = true;
    std::optional<QDateTime> lastCheck;
    int startCount = 0;
    int checkCount = 0;
    // Raised once for each connection to either change signal. Nothing lowers it on disconnect.
    int observers = 0;

protected:
    // Qt calls this on every connect to this object, and only the two engine change signals are
    // counted.
    void connectNotify(const QMetaMethod &signal) override
    {
        if (signal == QMetaMethod::fromSignal(&UpdateEngine::canCheckForUpdatesChanged)
            || signal == QMetaMethod::fromSignal(&UpdateEngine::automaticallyChecksForUpdatesChanged)) {
            ++observers;
        }
    }
};
