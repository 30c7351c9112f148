// Read-only questions about a workspace. The list matcher and the sort keys are built once per
// query: views ask while drawing, over up to 100,000 tasks.
#include "data/store/taskqueries.h"

#include "data/core/idkeys.h"
#include "data/core/text.h"
#include "data/model/tasklistmatcher.h"
#include "data/model/tasksorter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// The tasks kept by `keep`, without the sub-tasks whose parent is kept too. Only the ids that
// kept sub-tasks name are looked for among the kept tasks: most lists have few sub-tasks.
template<typename Keep>
QList<const TaskItem *> topLevel(const QList<TaskItem> &tasks, Keep keep)
{
    // One pass collects the kept tasks and the parent keys they name. A second pass runs only when
    // something names a parent, to find which of those parents were kept.
    QList<const TaskItem *> kept;
    IdKeys keyOf;
    IdSet namedParents;
    for (const TaskItem &task : tasks) {
        if (keep(task)) {
            kept.append(&task);
            if (task.parentID) {
                namedParents.insert(keyOf(*task.parentID));
            }
        }
    }
    if (namedParents.empty()) {
        return kept;
    }
    IdSet keptParents;
    for (const TaskItem *task : std::as_const(kept)) {
        const IdKeys::Key key = keyOf(task->id);
        if (namedParents.contains(key)) {
            keptParents.insert(key);
        }
    }
    QList<const TaskItem *> result;
    result.reserve(kept.size());
    for (const TaskItem *task : std::as_const(kept)) {
        // A sub-task is dropped only when its parent is among the kept tasks. A child whose parent
        // `keep` rejects is still listed on its own.
        if (!task->parentID || !keptParents.contains(keyOf(*task->parentID))) {
            result.append(task);
        }
    }
    return result;
}

// Bits of ListCounts rows a task belongs to; the folder row is kept apart as it differs per task.
enum ListBit : unsigned {
    InAll = 1,
    InToday = 2,
    InCompleted = 4,
    InTrash = 8,
    InFolder = 16,
};

// The rows a task counts in on its own, before its parent is taken into account.
unsigned listBits(const TaskItem &task, const TaskListMatcher &today)
{
    // The rows exclude each other in order: a trashed task counts only in the trash even when
    // completed, and a completed one only in completed. Only open tasks count in all, today and
    // their folder.
    if (task.isTrashed()) {
        return InTrash;
    }
    if (task.isCompleted()) {
        return InCompleted;
    }
    unsigned bits = InAll;
    if (today.matches(task)) {
        bits |= InToday;
    }
    if (task.folderID) {
        bits |= InFolder;
    }
    return bits;
}

void addCounts(ListCounts &counts, unsigned bits, const TaskItem &task, qsizetype sign)
{
    counts.all += (bits & InAll) ? sign : 0;
    counts.today += (bits & InToday) ? sign : 0;
    counts.completed += (bits & InCompleted) ? sign : 0;
    counts.trash += (bits & InTrash) ? sign : 0;
    // A folder entry that reaches zero is removed, so the map holds only positive counts.
    if (bits & InFolder) {
        const QString key = Text::key(*task.folderID);
        const qsizetype count = counts.folders.value(key) + sign;
        if (count > 0) {
            counts.folders.insert(key, count);
        } else {
            counts.folders.remove(key);
        }
    }
}
} // namespace

namespace TaskQueries {

qsizetype tasksMatching(const Workspace &workspace, const QString &listID, Instant date, const PlannerCalendar &calendar)
{
    const TaskListMatcher matcher(listID, date, calendar);
    // Counts the top-level tasks a list shows, by the same rule queryTaskPointers uses, but
    // without a priority filter or sorting.
    return topLevel(workspace.tasks, [&matcher](const TaskItem &task) { return matcher.matches(task); }).size();
}

ListCounts listCounts(const Workspace &workspace, Instant date, const PlannerCalendar &calendar)
{
    const TaskListMatcher today(QStringLiteral("today"), date, calendar);
    const qsizetype count = workspace.tasks.size();

    // Only parents need finding by id: index just the ids that sub-tasks name.
    IdKeys keyOf;
    // A value of −1 means the id is named by some sub-task but no task with it has been found yet.
    IdMap<qsizetype> parentIndex;
    for (const TaskItem &task : workspace.tasks) {
        if (task.parentID) {
            parentIndex.emplace(keyOf(*task.parentID), -1);
        }
    }
    // Folder rows as small numbers, so the per-task work compares integers.
    IdMap<int> folderSlots;
    QList<IdKeys::Key> slotKeys;
    const auto slotOf = [&folderSlots, &slotKeys](IdKeys::Key key) {
        // emplace keeps a key's first slot, and slotKeys maps each slot back to its key. Listed
        // folders X and Y get 0 and 1, and a task naming an unlisted Z then gets 2.
        const auto [slot, added] = folderSlots.emplace(key, int(slotKeys.size()));
        if (added) {
            slotKeys.append(key);
        }
        return slot->second;
    };
    for (const TaskFolder &folder : workspace.folders) {
        slotOf(keyOf(folder.id));
    }

    std::vector<unsigned> lists(static_cast<size_t>(count), 0);
    std::vector<int> folderOf(static_cast<size_t>(count), -1);
    for (qsizetype i = 0; i < count; ++i) {
        const TaskItem &task = workspace.tasks.at(i);
        if (!parentIndex.empty()) {
            const auto parent = parentIndex.find(keyOf(task.id));
            if (parent != parentIndex.end() && parent->second < 0) {
                parent->second = i; // the first task with the id, as everywhere else
            }
        }
        const unsigned bits = listBits(task, today);
        if (bits & InFolder) {
            // A folder the workspace does not list (validation refuses it) is still counted.
            folderOf[size_t(i)] = slotOf(keyOf(*task.folderID));
        }
        lists[size_t(i)] = bits;
    }

    ListCounts counts;
    std::vector<qsizetype> perFolder(static_cast<size_t>(slotKeys.size()), 0);
    for (qsizetype i = 0; i < count; ++i) {
        const TaskItem &task = workspace.tasks.at(i);
        unsigned bits = lists[size_t(i)];
        if (task.parentID) {
            const auto found = parentIndex.find(keyOf(*task.parentID));
            // A parent id that names no task leaves the sub-task counted on its own bits.
            const qsizetype parent = found == parentIndex.end() ? -1 : found->second;
            if (parent >= 0) {
                const unsigned parentBits = lists[size_t(parent)];
                // A sub-task is not counted again in a row its parent already counts in. For
                // example, a parent with All|Today and a child with All|Today|Folder leave the
                // child only its Folder bit. The folder bit is exempt here because it needs the
                // slot check below.
                bits &= ~(parentBits & ~unsigned(InFolder));
                // A child in the same folder as its parent is counted once; a child in a different
                // folder still counts in its own.
                if ((bits & InFolder) && (parentBits & InFolder) && folderOf[size_t(parent)] == folderOf[size_t(i)]) {
                    bits &= ~unsigned(InFolder);
                }
            }
        }
        counts.all += (bits & InAll) ? 1 : 0;
        counts.today += (bits & InToday) ? 1 : 0;
        counts.completed += (bits & InCompleted) ? 1 : 0;
        counts.trash += (bits & InTrash) ? 1 : 0;
        if (bits & InFolder) {
            ++perFolder[size_t(folderOf[size_t(i)])];
        }
    }
    for (qsizetype slot = 0; slot < slotKeys.size(); ++slot) {
        if (perFolder[size_t(slot)] > 0) {
            const IdKeys::Key key = slotKeys.at(slot);
            // Only folders with at least one counted task get an entry, keyed by the text of their
            // id key.
            counts.folders.insert(QString::fromUtf16(key.data(), qsizetype(key.size())), perFolder[size_t(slot)]);
        }
    }
    return counts;
}

ListCounts replacedLoneTask(ListCounts counts, const TaskItem &before, const TaskItem &after, Instant date, const PlannerCalendar &calendar)
{
    const TaskListMatcher today(QStringLiteral("today"), date, calendar);
    // Removes the old task's rows and adds the new one's. This is correct only for a lone task,
    // because listBits ignores the parent/child reduction that listCounts applies.
    addCounts(counts, listBits(before, today), before, -1);
    addCounts(counts, listBits(after, today), after, 1);
    return counts;
}

bool isLone(const Workspace &workspace, const TaskItem &task)
{
    // A task with a parent is never lone, whatever its siblings are.
    if (task.parentID) {
        return false;
    }
    return std::none_of(workspace.tasks.cbegin(), workspace.tasks.cend(),
                        [&task](const TaskItem &other) { return other.parentID && Text::equivalent(*other.parentID, task.id); });
}

QList<TaskItem> queryTasks(const Workspace &workspace, const QString &view, TaskList::Sort sortMode, std::optional<qint64> priority, Instant date,
                           const PlannerCalendar &calendar)
{
    QList<TaskItem> tasks;
    const QList<const TaskItem *> listed = queryTaskPointers(workspace, view, sortMode, priority, date, calendar);
    tasks.reserve(listed.size());
    for (const TaskItem *task : listed) {
        tasks.append(*task);
    }
    return tasks;
}

bool isListed(const TaskItem &task, const TaskListMatcher &view, std::optional<qint64> priority)
{
    // When a priority is given, only tasks with exactly that priority are listed.
    return view.matches(task) && (!priority || task.priority == *priority);
}

QList<const TaskItem *> queryTaskPointers(const Workspace &workspace, const QString &view, TaskList::Sort sortMode, std::optional<qint64> priority,
                                          Instant date, const PlannerCalendar &calendar)
{
    const TaskListMatcher matcher(view, date, calendar);
    QList<const TaskItem *> tasks = topLevel(workspace.tasks, [&](const TaskItem &task) { return isListed(task, matcher, priority); });
    TaskSorter(sortMode, calendar).sort(tasks);
    return tasks;
}

bool compareTasks(const TaskItem &a, const TaskItem &b, TaskList::Sort sortMode, const PlannerCalendar &calendar)
{
    return TaskSorter(sortMode, calendar).lessThan(a, b);
}

QList<TaskItem> subtasks(const Workspace &workspace, const QString &id)
{
    QList<TaskItem> result;
    for (const TaskItem *task : subtaskPointers(workspace, id)) {
        result.append(*task);
    }
    return result;
}

QList<const TaskItem *> subtaskPointers(const Workspace &workspace, const QString &id)
{
    QList<const TaskItem *> result;
    for (const TaskItem &task : workspace.tasks) {
        // Sub-tasks in the trash are left out, so the views and duplicateTask never see them.
        if (task.parentID && !task.isTrashed() && Text::equivalent(*task.parentID, id)) {
            result.append(&task);
        }
    }
    // Stable: equal orders keep their stored order. NaN (a damaged file) goes last.
    std::stable_sort(result.begin(), result.end(), [](const TaskItem *a, const TaskItem *b) {
        // A NaN compares as less than nothing, and two NaNs compare as equal, which keeps the
        // comparison a strict weak ordering.
        if (std::isnan(a->order) || std::isnan(b->order)) {
            return !std::isnan(a->order) && std::isnan(b->order);
        }
        return a->order < b->order;
    });
    return result;
}

qsizetype trashCount(const Workspace &workspace)
{
    return std::count_if(workspace.tasks.cbegin(), workspace.tasks.cend(), [](const TaskItem &task) { return task.isTrashed(); });
}

bool isToday(Instant date, Instant reference, const PlannerCalendar &calendar)
{
    const auto day = calendar.dayOf(date);
    // A date the calendar cannot place is never today, even when the reference cannot be placed
    // either.
    return day && day == calendar.dayOf(reference);
}

} // namespace TaskQueries
