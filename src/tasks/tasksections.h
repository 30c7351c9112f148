#pragma once

#include "data/core/instant.h"
#include "data/model/taskitem.h"

#include <QList>
#include <QString>

class Store;

// One section of the task list: its title and its tasks in list order.
struct TaskSection
{
    QString title;
    QList<TaskItem> tasks;
};

// A section over tasks held by the store, valid until its next dataChanged.
struct TaskPointerSection
{
    QString title;
    QList<const TaskItem *> tasks;
};

// The task pane's texts and its division of the listed tasks into sections, read from the
// store's view, grouping and reference date.
class TaskSections
{
public:
    // "无优先级", "低优先级", "中优先级", "高优先级" for a priority clamped to 0…3.
    [[nodiscard]] static QString priorityTitle(qint64 priority);
    // The header title of the store's current list.
    [[nodiscard]] static QString paneTitle(const Store &store);
    // The reference day for "today"; else the count of listed tasks and what they are.
    [[nodiscard]] static QString paneSubtitle(const Store &store, qsizetype visibleCount);
    // The rank of a title under date grouping: "已过期" 0, "今天" 1, "明天" 2, "未设置时间" 4, others 3.
    [[nodiscard]] static int dateGroupRank(const QString &title);
    // Date grouping's section order: lower rank first, then the earlier first date.
    [[nodiscard]] static bool sectionOrder(const QString &a, Instant aFirstDate, const QString &b, Instant bFirstDate);
    // The section a task falls into; `now` judges timed tasks overdue.
    [[nodiscard]] static QString groupTitle(const Store &store, const TaskItem &task, Instant now);
    // The tasks in sections: first-seen order, sorted by sectionOrder under date grouping only.
    [[nodiscard]] static QList<TaskSection> build(const Store &store, const QList<TaskItem> &tasks, Instant now);
    // The same sections over tasks held elsewhere, without copying them.
    [[nodiscard]] static QList<TaskPointerSection> build(const Store &store, const QList<const TaskItem *> &tasks, Instant now);
    // Whether sections built at `then` are those built at `now`: no timed task fell due in between
    // (which moves it to the overdue section under date grouping).
    [[nodiscard]] static bool sameSectionsAt(const Store &store, const QList<const TaskItem *> &tasks, Instant then, Instant now);
};
