/*
 * Each lease adds itself to the store's shared registry for its lifetime; `renew` records where
 * the registry's current task storage starts, and `keep` copies a list only when it is that exact
 * storage.
 */
#include "data/store/tasklistlease.h"

#include "data/store/leasedworkspace.h"
#include "data/store/store.h"

#include <utility>

TaskListLease::TaskListLease(const Store &store)
    : m_registry(store.taskLeases())
{
    m_registry->leases.append(this);
}

TaskListLease::~TaskListLease()
{
    m_registry->leases.removeOne(this);
}

QList<TaskItem> TaskListLease::renew()
{
    m_covered = m_registry->workspace && !m_registry->workspace->tasks.isEmpty() ? m_registry->workspace->tasks.constData() : nullptr;
    return std::exchange(m_kept, QList<TaskItem>());
}

void TaskListLease::keep(const QList<TaskItem> &tasks)
{
    if (m_covered && !tasks.isEmpty() && tasks.constData() == m_covered) {
        m_kept = tasks;
    }
}
