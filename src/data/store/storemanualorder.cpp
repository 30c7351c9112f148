// Drag-to-reorder: a new `order` between the new neighbours in the whole sibling group, or a
// renumbering of the group when no such value exists.
#include "data/store/store.h"

#include "data/core/text.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {
// Ascending order, then id by scalar value; a NaN order (only a damaged file has one) last, so
// the comparison stays a strict weak ordering.
bool manualLess(const TaskItem &a, const TaskItem &b)
{
    const bool aNaN = std::isnan(a.order);
    const bool bNaN = std::isnan(b.order);
    if (aNaN != bNaN) {
        return bNaN;
    }
    if (!aNaN && a.order != b.order) {
        return a.order < b.order;
    }
    return Text::lessScalar(a.id, b.id);
}
} // namespace

void Store::reorderTask(const QString &movingID, const QString &targetID, bool after)
{
    if (Text::equivalent(movingID, targetID)) {
        return;
    }
    const TaskItem *targetTask = m_data.task(targetID);
    const TaskItem *movingTask = m_data.task(movingID);
    if (!targetTask || !movingTask || !Text::equivalent(targetTask->parentID, movingTask->parentID)) {
        return;
    }
    const std::optional<QString> parentID = targetTask->parentID;
    const TaskItem moving = *movingTask;
    // The whole group, whatever folder, completion or trash state: the visible list is only
    // a part of it.
    QList<TaskItem> siblings;
    for (const TaskItem &task : m_data.tasks) {
        if (Text::equivalent(task.parentID, parentID)) {
            siblings.append(task);
        }
    }
    std::stable_sort(siblings.begin(), siblings.end(), manualLess);

    QList<TaskItem> others = siblings;
    others.removeIf([&movingID](const TaskItem &task) { return Text::equivalent(task.id, movingID); });
    const auto found = std::find_if(others.cbegin(), others.cend(), [&targetID](const TaskItem &task) { return Text::equivalent(task.id, targetID); });
    if (found == others.cend()) {
        return;
    }
    const qsizetype position = (found - others.cbegin()) + (after ? 1 : 0);
    QList<TaskItem> arranged = others;
    arranged.insert(position, moving);

    bool unchanged = arranged.size() == siblings.size();
    for (qsizetype i = 0; unchanged && i < arranged.size(); ++i) {
        unchanged = Text::equivalent(arranged.at(i).id, siblings.at(i).id);
    }
    if (unchanged) {
        return;
    }

    const bool first = position == 0;
    const bool last = position == arranged.size() - 1;
    double candidate = 0;
    if (first) {
        candidate = arranged.at(position + 1).order - 1;
    } else if (last) {
        candidate = arranged.at(position - 1).order + 1;
    } else {
        // Halves first: the sum of two large orders could overflow to infinity.
        candidate = 0.5 * arranged.at(position - 1).order + 0.5 * arranged.at(position + 1).order;
    }
    const bool accepted
        = std::isfinite(candidate) && (first || candidate > arranged.at(position - 1).order) && (last || candidate < arranged.at(position + 1).order);
    if (accepted) {
        updateTask(true, moving.id, [candidate](TaskItem &task) { task.order = candidate; });
        return;
    }

    QHash<QString, double> renumbered;
    for (qsizetype i = 0; i < arranged.size(); ++i) {
        renumbered.insert(Text::key(arranged.at(i).id), double(i));
    }
    const Instant at = now();
    mutate(true, [&](Workspace &workspace) {
        for (qsizetype i = 0; i < workspace.tasks.size(); ++i) {
            const auto entry = renumbered.constFind(Text::key(workspace.tasks.at(i).id));
            // `!=` is also true for a NaN order, which then gets its place's number.
            if (entry != renumbered.cend() && workspace.tasks.at(i).order != *entry) {
                TaskItem &task = workspace.tasks[i];
                task.order = *entry;
                task.updatedAt = at;
            }
        }
    });
}
