#pragma once

#include "data/model/workspace.h"

#include <QList>

#include <atomic>
#include <memory>

class TaskListLease;

// The leases into one workspace's tasks and the workspace they read, shared so that either the
// workspace or a lease may go first.
struct TaskLeaseRegistry
{
    const Workspace *workspace = nullptr;
    QList<TaskListLease *> leases;
};

// The store's workspace, changed only through assign() and replaceTask(). Whatever would let
// the tasks' storage go (a new list, or a copy made because the list is shared) first hands it
// to the leases still pointing into it, so the storage never moves unannounced to them. Every
// change also moves the version on.
class LeasedWorkspace
{
public:
    LeasedWorkspace();
    ~LeasedWorkspace();
    LeasedWorkspace(const LeasedWorkspace &) = delete;
    LeasedWorkspace &operator=(const LeasedWorkspace &) = delete;

    [[nodiscard]] const Workspace &value() const { return m_value; }
    // Moves on with every change of value().
    [[nodiscard]] quint64 version() const { return m_version->load(std::memory_order_relaxed); }
    // version() for another thread, which tells by it that a result it computes from value() is
    // already out of date.
    [[nodiscard]] std::shared_ptr<const std::atomic<quint64>> sharedVersion() const { return m_version; }
    [[nodiscard]] const std::shared_ptr<TaskLeaseRegistry> &registry() const { return m_registry; }

    // Returns the workspace it replaced, for a caller that would rather free it elsewhere.
    Workspace assign(Workspace workspace);
    // Puts `task` at `index` in place and returns the task that was there. The list is copied
    // only when something else shares it.
    TaskItem replaceTask(qsizetype index, TaskItem task);

private:
    void letGoOfTasks();

    Workspace m_value;
    std::shared_ptr<std::atomic<quint64>> m_version = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<TaskLeaseRegistry> m_registry;
};
