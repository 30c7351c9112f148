#pragma once

#include "data/model/plannercalendar.h"
#include "data/model/taskitem.h"
#include "data/model/tasklist.h"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QString>

// The task list's order under a sort mode: the mode's own rule (none for manual), then `order`
// (NaN last), then id by scalar value. Titles go through the zh_CN collator (numeric,
// case-insensitive), then case-sensitive, then code points, so two different titles never
// compare equal and the order is a strict weak ordering.
class TaskSorter
{
public:
    TaskSorter(TaskList::Sort sortMode, const PlannerCalendar &calendar);

    // Sorts in place; each task's keys are computed once.
    void sort(QList<TaskItem> &tasks) const;
    // The same order over tasks held elsewhere, without copying them.
    void sort(QList<const TaskItem *> &tasks) const;
    // True when a comes before b. Computes both tasks' keys; sort() is the way for many tasks.
    [[nodiscard]] bool lessThan(const TaskItem &a, const TaskItem &b) const;

private:
    struct Entry;

    // All-day tasks' date keys by due instant, for one sort: many tasks share a day, and
    // finding where it ends in the calendar's zone is most of a date sort.
    using DayEnds = QHash<double, double>;

    [[nodiscard]] Entry entry(const TaskItem &task, DayEnds *dayEnds = nullptr) const;
    [[nodiscard]] bool entryLess(const Entry &a, const Entry &b) const;

    TaskList::Sort m_mode;
    PlannerCalendar m_calendar;
    QCollator m_caseless;
    QCollator m_cased;
};
