/*
 * Thin helpers over Store. They copy the selected task, decide whether a date falls on the store's
 * reference day, count the tasks a view shows and toggle a task's completion through
 * Store::mutate.
 */
#include "storeactions.h"

#include "data/store.h"

#include <stdexcept>

namespace StoreActions {

std::optional<TaskItem> selectedTask(const Store &store)
{
    const TaskItem *task = store.data().task(store.selection());
    // The task is copied into the optional, so the result stays valid after later store changes. A
    // selection that names no task gives nullopt.
    return task ? std::optional<TaskItem>(*task) : std::nullopt;
}

bool isToday(const Store &store, Instant date)
{
    const PlannerCalendar calendar = store.calendar();
    const auto day = calendar.dayOf(date);
    // A date that maps to no calendar day is never today, even when the reference date maps to
    // none either.
    return day && day == calendar.dayOf(store.dateReference());
}

qsizetype tasksMatching(const Store &store, const QString &listID, Instant date)
{
    const PlannerCalendar calendar = store.calendar();
    QSet<QString> kept;
    QList<const TaskItem *> tasks;
    for (const TaskItem &task : store.data().tasks) {
        if (task.matchesView(listID, date, calendar)) {
            kept.insert(task.id);
            tasks.append(&task);
        }
    }
    qsizetype count = 0;
    for (const TaskItem *task : tasks) {
        // A matching subtask counts only when its parent does not match too. A matching parent
        // with two matching children counts as 1, while a matching child of a non-matching parent
        // counts on its own.
        if (!task->parentID || !kept.contains(*task->parentID)) {
            ++count;
        }
    }
    return count;
}

void toggleCompletion(Store &store, const QString &id)
{
    const Instant now = store.now();
    // The time is read once, before the mutation, and the lambda captures it by value.
    store.mutate(true, [&id, now](Workspace &workspace) { workspace.toggleCompletion(id, now); });
}

std::optional<QString> duplicateTask(Store &, const QString &)
{
    throw std::logic_error("duplicateTask: waiting for the store operations");
}

void confirmPermanentDeletion(Store &, const QSet<QString> &)
{
    throw std::logic_error("confirmPermanentDeletion: waiting for the store operations");
}

} // namespace StoreActions
