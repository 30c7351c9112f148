#include "data/model/tasksorter.h"

#include "data/core/text.h"
#include "data/model/tasktiming.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

struct TaskSorter::Entry
{
    const TaskItem *task = nullptr;
    // The task's order and priority, kept here: comparing them without reaching into the task
    // keeps a sort of many tasks in the cache.
    double order = 0;
    qint64 priority = 0;
    double due = 0;
    std::optional<QCollatorSortKey> caselessTitle;
    std::optional<QCollatorSortKey> casedTitle;
    QString titleKey; // NFC: equal exactly when the titles are canonically equivalent
};

namespace {
// -1, 0 or 1 with NaN after every number, so a damaged value cannot break the ordering.
int compareNumbers(double a, double b)
{
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN || bNaN) {
        return aNaN == bNaN ? 0 : (aNaN ? 1 : -1);
    }
    return a < b ? -1 : (b < a ? 1 : 0);
}

QCollator makeCollator(Qt::CaseSensitivity sensitivity)
{
    // Always the app's locale, whatever the process runs in.
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(sensitivity);
    return collator;
}
} // namespace

TaskSorter::TaskSorter(TaskList::Sort sortMode, const PlannerCalendar &calendar)
    : m_mode(sortMode)
    , m_calendar(calendar)
    , m_caseless(makeCollator(Qt::CaseInsensitive))
    , m_cased(makeCollator(Qt::CaseSensitive))
{
}

TaskSorter::Entry TaskSorter::entry(const TaskItem &task, DayEnds *dayEnds) const
{
    Entry entry;
    entry.task = &task;
    entry.order = task.order;
    entry.priority = task.priority;
    if (m_mode == TaskList::Sort::Date) {
        // All-day tasks of one day mostly share their due instant, and the end of its day takes
        // several time zone lookups: with `dayEnds`, each distinct instant is worked out once.
        const std::optional<Instant> &due = task.end ? task.end : task.start;
        const bool shared = dayEnds && task.allDay && due && std::isfinite(due->secondsSinceReference());
        const auto known = shared ? dayEnds->constFind(due->secondsSinceReference()) : DayEnds::const_iterator();
        if (shared && known != dayEnds->constEnd()) {
            entry.due = *known;
        } else {
            entry.due = dueSortKey(task, m_calendar).secondsSinceReference();
            if (shared) {
                dayEnds->insert(due->secondsSinceReference(), entry.due);
            }
        }
    } else if (m_mode == TaskList::Sort::Title) {
        entry.caselessTitle = m_caseless.sortKey(task.title);
        entry.casedTitle = m_cased.sortKey(task.title);
        entry.titleKey = Text::key(task.title);
    }
    return entry;
}

bool TaskSorter::entryLess(const Entry &a, const Entry &b) const
{
    switch (m_mode) {
    case TaskList::Sort::Priority:
        if (a.priority != b.priority) {
            return a.priority > b.priority;
        }
        break;
    case TaskList::Sort::Title:
        if (a.titleKey != b.titleKey) {
            if (const int c = a.caselessTitle->compare(*b.caselessTitle)) {
                return c < 0;
            }
            if (const int c = a.casedTitle->compare(*b.casedTitle)) {
                return c < 0;
            }
            return Text::compareScalar(a.titleKey, b.titleKey) < 0;
        }
        break;
    case TaskList::Sort::Date:
        if (const int c = compareNumbers(a.due, b.due)) {
            return c < 0;
        }
        break;
    case TaskList::Sort::Manual:
        break;
    }
    if (const int c = compareNumbers(a.order, b.order)) {
        return c < 0;
    }
    return Text::compareScalar(a.task->id, b.task->id) < 0;
}

void TaskSorter::sort(QList<TaskItem> &tasks) const
{
    QList<const TaskItem *> order;
    order.reserve(tasks.size());
    for (const TaskItem &task : std::as_const(tasks)) {
        order.append(&task);
    }
    sort(order);
    QList<TaskItem> sorted;
    sorted.reserve(tasks.size());
    for (const TaskItem *task : std::as_const(order)) {
        sorted.append(*task);
    }
    tasks = std::move(sorted);
}

void TaskSorter::sort(QList<const TaskItem *> &tasks) const
{
    std::vector<Entry> entries;
    entries.reserve(size_t(tasks.size()));
    DayEnds dayEnds;
    for (const TaskItem *task : std::as_const(tasks)) {
        entries.push_back(entry(*task, &dayEnds));
    }
    std::sort(entries.begin(), entries.end(), [this](const Entry &a, const Entry &b) { return entryLess(a, b); });
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        tasks[i] = entries[size_t(i)].task;
    }
}

bool TaskSorter::lessThan(const TaskItem &a, const TaskItem &b) const
{
    return entryLess(entry(a), entry(b));
}
