#pragma once

#include "data/core/instant.h"
#include "data/model/tasktimeline.h"

#include <QList>
#include <QString>

class PlannerCalendar;
class QPainter;
class QFont;
class QRect;
struct TaskItem;

// The right-hand column of a task row: one or two "label value" lines saying when the task is
// due or runs, red while an open task is overdue. Painted by the row delegate.
class TaskTimeColumn
{
public:
    static constexpr int kAllDayWidth = 112;
    static constexpr int kTimedWidth = 154;
    static constexpr int kLineSpacing = 3;

    // `reference` is the store's reference date; `now` judges timed tasks.
    TaskTimeColumn(const TaskItem &task, Instant reference, Instant now, const PlannerCalendar &calendar);

    [[nodiscard]] const QList<TaskTimeLine> &lines() const { return m_lines; }
    [[nodiscard]] bool isOverdue() const { return m_overdue; }
    [[nodiscard]] int width() const { return m_width; }
    // Every line as label + "：" + value, one per line.
    [[nodiscard]] QString toolTip() const;

    // All-day tasks against the reference date, timed ones against now; never in the trash.
    [[nodiscard]] static bool isOverdue(const TaskItem &task, Instant reference, Instant now, const PlannerCalendar &calendar);
    [[nodiscard]] static int widthFor(const TaskItem &task);
    // Height of `lineCount` lines in the column's fonts.
    [[nodiscard]] static int heightFor(qsizetype lineCount, const QFont &base);

    // Lines aligned to the trailing edge, centred vertically in the rectangle.
    void paint(QPainter &painter, const QRect &rect, const QFont &base) const;
    static void paintLines(QPainter &painter, const QRect &rect, const QFont &base, const QList<TaskTimeLine> &lines, bool overdue);

private:
    QList<TaskTimeLine> m_lines;
    bool m_overdue = false;
    int m_width = kAllDayWidth;
};
