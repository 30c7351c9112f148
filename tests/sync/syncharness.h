#pragma once

// Shared by the sync controller tests: a device (data directory, store, folder transport and
// controller) over a shared root, a sleep the test ends by hand, and a wait for the worker.

#include "sync/cloudsync.h"
#include "sync/cloudsyncfolder.h"
#include "sync/foldersynctransport.h"
#include "sync/syncfolderfiles.h"

#include "storefixture.h"

#include "data/model/tasktiming.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <memory>

// Sleeps that end only when the test says so.
class ManualSleeper
{
public:
    CloudSync::Sleeper sleeper()
    {
        return [this](QObject *owner, double seconds, std::function<void()> wake) {
            lastSeconds = seconds;
            m_pending.append({ QPointer<QObject>(owner), std::move(wake) });
        };
    }
    // Ends every sleep whose loop still exists; returns how many woke.
    int fire()
    {
        const auto pending = std::exchange(m_pending, {});
        int woken = 0;
        for (const auto &sleep : pending) {
            if (sleep.owner) {
                sleep.wake();
                ++woken;
            }
        }
        return woken;
    }
    [[nodiscard]] int live() const
    {
        // Ended loops are deleted later; let that happen first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return int(std::count_if(m_pending.cbegin(), m_pending.cend(), [](const Sleep &sleep) { return !sleep.owner.isNull(); }));
    }

    double lastSeconds = 0;

private:
    struct Sleep
    {
        QPointer<QObject> owner;
        std::function<void()> wake;
    };
    QList<Sleep> m_pending;
};

// Waits until every job queued on the worker so far has answered, then lets those answers run.
inline void drainWorker(CloudSync &sync)
{
    QObject context;
    bool done = false;
    sync.folder().run<int>(
        &context, [] { return 0; }, [&done](const CloudSyncFolder::Result<int> &) { done = true; });
    QTRY_VERIFY(done);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// One machine: its data directory and store, the folder it syncs through and its controller.
class SyncDevice
{
public:
    explicit SyncDevice(const QString &root, Instant now = StoreFixture::defaultNow())
        : fixture(now)
    {
        fixture.open();
        transport = std::make_unique<FolderSyncTransport>(fixture.path());
        transport->setRoot(root);
        makeController();
    }

    // (Re)builds the controller, as a launch does.
    void makeController()
    {
        controller.reset();
        controller = std::make_unique<CloudSync>(fixture.store(), *transport);
        controller->setSleeper(sleeper.sleeper());
        controller->setActive(true);
    }

    [[nodiscard]] Store &store() { return fixture.store(); }
    [[nodiscard]] CloudSync &sync() { return *controller; }

    // Waits for the running cycle to end.
    bool finishCycle()
    {
        return QTest::qWaitFor([this] { return !controller->isSyncing(); }, 20000);
    }
    // Switches sync on and runs the first cycle.
    bool connect()
    {
        controller->enable();
        return finishCycle();
    }
    // Ends the sleep and runs the next cycle.
    bool cycle()
    {
        if (sleeper.fire() != 1) {
            return false;
        }
        return finishCycle();
    }

    [[nodiscard]] QString deviceFile()
    {
        return transport->root() + QStringLiteral("/TaskSync-v1/") + SyncFolderFiles::deviceFileName(fixture.store().syncReplica()->device);
    }
    [[nodiscard]] QString settingsPath() const { return fixture.path(CloudSync::settingsFileName()); }

    std::optional<QString> addTask(const QString &title)
    {
        fixture.clock.advance(60);
        return fixture.store().createTask(title, TaskTiming::unscheduled(), std::nullopt, QString());
    }

    StoreFixture fixture;
    std::unique_ptr<FolderSyncTransport> transport;
    ManualSleeper sleeper;
    std::unique_ptr<CloudSync> controller;
};

// The workspace with its lists in id order: each device keeps its own order of items it
// learnt from others.
inline Workspace contentOf(const Store &store)
{
    Workspace workspace = store.data();
    std::sort(workspace.tasks.begin(), workspace.tasks.end(), [](const TaskItem &a, const TaskItem &b) { return a.id < b.id; });
    std::sort(workspace.folders.begin(), workspace.folders.end(), [](const TaskFolder &a, const TaskFolder &b) { return a.id < b.id; });
    return workspace;
}

inline QStringList titlesOf(const Store &store)
{
    QStringList titles;
    for (const TaskItem &task : store.data().tasks) {
        if (!task.deletedAt) {
            titles.append(task.title);
        }
    }
    titles.sort();
    return titles;
}
