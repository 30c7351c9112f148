#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class SyncController;
class UpdateController;

// What the application holds between its controllers: the sync loop starts once, when the
// window's content is first shown, and every change of "a sync pass is running" lets the update
// controller resume an installation that waited for it. Both controllers may be absent.
class AppScene : public QObject
{
    Q_OBJECT

public:
    AppScene(SyncController *sync, UpdateController *updates, QObject *parent = nullptr);

    // Marks the sync controller active and restarts it, the first time only: showing the
    // window again must not start a second loop.
    void startCloudSync();
    // For the root view: whether a sync pass is running now.
    [[nodiscard]] std::function<bool()> syncIsBusy() const;

private:
    QPointer<SyncController> m_sync;
    QPointer<UpdateController> m_updates;
};
