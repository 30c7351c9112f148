#pragma once

#include "data/model/taskitem.h"

#include <QList>

#include <memory>

class Store;
struct TaskLeaseRegistry;

// What keeps pointers into the store's tasks valid for whoever holds them across events (a
// model's rows, a cache of a view). The store lets the storage of its task list go only after
// handing it to every lease that still points into it; the lease keeps it until its holder
// renews, so a pointer never outlives what it points into, even when the holder missed the
// store's notice. A lease holds no share of the list meanwhile, so a one-task edit of the
// store stays in place and copies nothing.
class TaskListLease
{
public:
    explicit TaskListLease(const Store &store);
    ~TaskListLease();
    TaskListLease(const TaskListLease &) = delete;
    TaskListLease &operator=(const TaskListLease &) = delete;

    // Covers the store's tasks as they are now. Returns the storage the lease kept since the last
    // renewal, empty when the store still uses it: hold it while anything may read a pointer
    // taken before.
    [[nodiscard]] QList<TaskItem> renew();
    // Whether the store let go of the storage covered since the last renewal.
    [[nodiscard]] bool hasKept() const { return !m_kept.isEmpty(); }

private:
    friend class LeasedWorkspace;
    // Before the store lets `tasks` go: keeps them when they are the covered storage.
    void keep(const QList<TaskItem> &tasks);

    std::shared_ptr<TaskLeaseRegistry> m_registry;
    const TaskItem *m_covered = nullptr;
    QList<TaskItem> m_kept;
};
