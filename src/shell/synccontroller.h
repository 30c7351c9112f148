#pragma once

#include <QObject>

// What the shell needs of the sync controller: whether a pass is running, and starting its
// loop once at launch. The sync module implements it; until it does the application has none
// and nothing in the shell reports sync work.
class SyncController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY enabledChanged)

public:
    using QObject::QObject;
    ~SyncController() override;

    // Sync is switched on.
    [[nodiscard]] virtual bool isEnabled() const = 0;
    // A sync pass is running.
    [[nodiscard]] virtual bool isSyncing() const = 0;
    // A first connection is being set up.
    [[nodiscard]] virtual bool isConnecting() const = 0;
    // False until the application's start marks the controller active, once.
    [[nodiscard]] virtual bool isActive() const = 0;
    virtual void setActive(bool active) = 0;
    // Cancels a running loop (its late results are dropped) and, only while active and enabled
    // or connecting, starts a new one. Never fails.
    virtual void restart() = 0;

Q_SIGNALS:
    void isSyncingChanged();
    void enabledChanged();
};
