#include "data/store/undohistory.h"

#include "data/model/taskjsoncache.h"

#include <algorithm>
#include <cstring>

namespace {
bool sameInstant(const std::optional<Instant> &a, const std::optional<Instant> &b)
{
    return a.has_value() == b.has_value() && (!a || a->secondsSinceReference() == b->secondsSinceReference());
}

bool sameText(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.has_value() == b.has_value() && (!a || *a == *b);
}

// Exactly the same value: undo must give back the very text that was there, not merely an
// equivalent one.
bool identical(const TaskItem &a, const TaskItem &b)
{
    if (encodesIdentically(a, b)) {
        return true;
    }
    return a.id == b.id && a.title == b.title && a.notes == b.notes && sameText(a.folderID, b.folderID) && sameText(a.parentID, b.parentID)
        && a.priority == b.priority && sameInstant(a.start, b.start) && sameInstant(a.end, b.end) && a.allDay == b.allDay
        && sameInstant(a.completedAt, b.completedAt) && sameInstant(a.deletedAt, b.deletedAt)
        && a.createdAt.secondsSinceReference() == b.createdAt.secondsSinceReference()
        && a.updatedAt.secondsSinceReference() == b.updatedAt.secondsSinceReference() && std::memcmp(&a.order, &b.order, sizeof a.order) == 0;
}
} // namespace

QList<qsizetype> UndoHistory::changedPositions(const QList<TaskItem> &a, const QList<TaskItem> &b)
{
    QList<qsizetype> changed;
    if (a.constData() == b.constData() && a.size() == b.size()) {
        return changed;
    }
    const qsizetype count = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < count; ++i) {
        if (!identical(a.at(i), b.at(i))) {
            changed.append(i);
        }
    }
    return changed;
}

void UndoHistory::append(Entry entry, qsizetype limit)
{
    const bool full = m_entries.size() >= limit;
    m_entries.append(std::move(entry));
    if (full) {
        // The oldest step is relative to the next one, which does not depend on it.
        m_entries.removeFirst();
    }
}

void UndoHistory::push(const Workspace &before, const Workspace &after, qint64 mark, qsizetype limit, const QList<qsizetype> *changed)
{
    Entry entry;
    entry.mark = mark;
    if (before.tasks.size() > after.tasks.size()) {
        entry.whole = before;
        append(std::move(entry), limit);
        return;
    }
    // Tasks added at the end (a new task) are cut off again: a whole copy of the list per new
    // task made memory grow by tens of megabytes with each one at 100,000 tasks.
    entry.count = before.tasks.size();
    entry.positions = changed ? *changed : changedPositions(before.tasks, after.tasks);
    if (entry.positions.size() > before.tasks.size() / 4) {
        // Most of the list: the list itself is as small.
        entry.positions.clear();
        entry.whole = before;
        append(std::move(entry), limit);
        return;
    }
    entry.version = before.version;
    entry.folders = before.folders;
    entry.tasks.reserve(entry.positions.size());
    for (const qsizetype index : std::as_const(entry.positions)) {
        entry.tasks.append(before.tasks.at(index));
    }
    append(std::move(entry), limit);
}

void UndoHistory::pushTask(const Workspace &after, qsizetype index, const TaskItem &old, qint64 mark, qsizetype limit)
{
    Entry entry;
    entry.mark = mark;
    entry.version = after.version;
    entry.folders = after.folders;
    entry.positions = { index };
    entry.tasks = { old };
    append(std::move(entry), limit);
}

void UndoHistory::follow(const Workspace &from, const Workspace &to, const QList<qsizetype> *changed)
{
    if (m_entries.isEmpty() || m_entries.last().whole) {
        return;
    }
    Entry &entry = m_entries.last();
    if (from.tasks.size() != to.tasks.size()) {
        entry.whole = apply(entry, from);
        entry.positions.clear();
        entry.tasks.clear();
        entry.folders.clear();
        return;
    }
    const QList<qsizetype> moved = changed ? *changed : changedPositions(from.tasks, to.tasks);
    for (const qsizetype index : moved) {
        // Where the step kept its own task, that one still holds; elsewhere the step's state
        // had what `from` has. Tasks the step added are cut off whatever they hold now.
        if (!entry.positions.contains(index) && (entry.count < 0 || index < entry.count)) {
            entry.positions.append(index);
            entry.tasks.append(from.tasks.at(index));
        }
    }
}

void UndoHistory::followTask(qsizetype index, const TaskItem &old)
{
    if (m_entries.isEmpty() || m_entries.last().whole) {
        return;
    }
    Entry &entry = m_entries.last();
    if (!entry.positions.contains(index) && (entry.count < 0 || index < entry.count)) {
        entry.positions.append(index);
        entry.tasks.append(old);
    }
}

Workspace UndoHistory::apply(const Entry &entry, const Workspace &after)
{
    if (entry.whole) {
        return *entry.whole;
    }
    Workspace workspace = after;
    if (entry.count >= 0 && entry.count < workspace.tasks.size()) {
        workspace.tasks.resize(entry.count);
    }
    workspace.version = entry.version;
    workspace.folders = entry.folders;
    for (qsizetype k = 0; k < entry.positions.size(); ++k) {
        workspace.tasks[entry.positions.at(k)] = entry.tasks.at(k);
    }
    return workspace;
}

Workspace UndoHistory::last(const Workspace &current) const
{
    return apply(m_entries.last(), current);
}

QList<Workspace> UndoHistory::workspaces(const Workspace &current) const
{
    QList<Workspace> result(m_entries.size());
    Workspace state = current;
    for (qsizetype k = m_entries.size() - 1; k >= 0; --k) {
        state = apply(m_entries.at(k), state);
        result[k] = state;
    }
    return result;
}
