#pragma once

#include "data/model/tasktimeline.h"

#include <QAbstractButton>
#include <QList>

// The date row of the detail panel's property card: a calendar symbol, the task's time lines
// (label, then value; all values red when the task is overdue) and a chevron. The whole row
// is one button that opens the schedule editor. Screen readers get the lines as its
// description.
class TaskDateRow : public QAbstractButton
{
    Q_OBJECT
public:
    static constexpr int kPadding = 13;
    static constexpr int kLineSpacing = 6;

    explicit TaskDateRow(QWidget *parent = nullptr);

    [[nodiscard]] const QList<TaskTimeLine> &lines() const { return m_lines; }
    [[nodiscard]] bool isOverdue() const { return m_overdue; }
    void setLines(const QList<TaskTimeLine> &lines, bool overdue);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont rowFont() const;

    QList<TaskTimeLine> m_lines;
    bool m_overdue = false;
};
