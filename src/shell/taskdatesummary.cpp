/*
 * Builds the one-line date summary of a task from its optional start and end, its all-day flag,
 * and a calendar that both formats dates and maps them to days.
 */
#include "taskdatesummary.h"

#include "data/model/taskitem.h"
#include "dateformat.h"

QString taskDateSummary(const TaskItem &task, const PlannerCalendar &calendar)
{
    if (!task.start) {
        return QStringLiteral("设置日期");
    }
    const QString dayPattern = QStringLiteral("M月d日");
    const QString dayTimePattern = QStringLiteral("M月d日 HH:mm");
    const QString startText = formatDate(*task.start, task.allDay ? dayPattern : dayTimePattern, calendar);
    if (!task.end) {
        return startText;
    }
    // Two dates the calendar cannot place are not "the same day": both ends are then written out.
    const std::optional<QDate> startDay = calendar.dayOf(*task.start);
    // For a timed task from 3月5日 09:00 to 10:30 on the same day, the result is "3月5日 09:00 –
    // 10:30". If the task ends on the next day, the end gets its full date and time.
    const bool sameDay = startDay && startDay == calendar.dayOf(*task.end);
    QString endText;
    if (task.allDay) {
        if (sameDay) {
            return startText;
        }
        endText = formatDate(*task.end, dayPattern, calendar);
    } else {
        endText = formatDate(*task.end, sameDay ? QStringLiteral("HH:mm") : dayTimePattern, calendar);
    }
    return startText + QStringLiteral(" \u2013 ") + endText;
}
