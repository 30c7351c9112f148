/*
 * Holds the store's workspace beside a shared version counter and a shared lease registry. Before
 * a change would drop or copy the task list's current storage, each registered lease is given that
 * list through keep().
 */
#include "data/store/leasedworkspace.h"

#include "data/store/tasklistlease.h"

#include <utility>

LeasedWorkspace::LeasedWorkspace()
    : m_registry(std::make_shared<TaskLeaseRegistry>())
{
    // Leases reach the workspace through the registry, so the destructor clears this pointer for
    // any lease that outlives the store.
    m_registry->workspace = &m_value;
}

LeasedWorkspace::~LeasedWorkspace()
{
    letGoOfTasks();
    m_registry->workspace = nullptr;
}

Workspace LeasedWorkspace::assign(Workspace workspace)
{
    // The same data pointer and size mean the incoming list shares the current storage, so the
    // leases need not be told.
    if (workspace.tasks.constData() != m_value.tasks.constData() || workspace.tasks.size() != m_value.tasks.size()) {
        letGoOfTasks();
    }
    std::swap(m_value, workspace);
    m_version->fetch_add(1, std::memory_order_relaxed);
    return workspace;
}

TaskItem LeasedWorkspace::replaceTask(qsizetype index, TaskItem task)
{
    if (!m_value.tasks.isDetached()) {
        // The write below copies the list: its present storage stays with the others.
        letGoOfTasks();
    }
    TaskItem old = std::exchange(m_value.tasks[index], std::move(task));
    m_version->fetch_add(1, std::memory_order_relaxed);
    return old;
}

void LeasedWorkspace::letGoOfTasks()
{
    for (TaskListLease *lease : std::as_const(m_registry->leases)) {
        lease->keep(m_value.tasks);
    }
}
