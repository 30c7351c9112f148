#pragma once

#include <QList>
#include <QString>

// One row of the timing-mode pickers: what it says and the mode it stands for.
struct TimingModeOption
{
    QString text;
    QString mode;
};

// "完成时间" deadline, "起止时间" range, "不设时间" none: the rows of the composer's and the schedule
// editor's timing-mode pickers, in that order.
[[nodiscard]] const QList<TimingModeOption> &timingModeOptions();
