#include "data/model/tasktiming.h"

#include "data/model/dataissue.h"
#include "data/model/plannercalendar.h"
#include "data/model/taskitem.h"
#include "data/model/tasklistmatcher.h"
#include "data/model/tasktimeline.h"
#include "data/core/text.h"
#include "data/model/workspace.h"

#include <QLocale>

// The timing rules of TaskItem and Workspace live here, beside the timing they read and write.

namespace {
// 4001-01-01T00:00:00Z, after every date a task can sensibly carry.
constexpr Instant kDistantFuture = Instant::fromSecondsSinceReference(63113904000.0);
// A timed range never gets shorter than a quarter of an hour when moved.
constexpr double kMinimumLength = 900.0;
// An unscheduled task dropped on a time slot becomes a one-hour range.
constexpr double kDroppedLength = 3600.0;

Instant dayStartOrSelf(Instant instant, const PlannerCalendar &calendar)
{
    // A date the calendar cannot place (a damaged 1e300) is kept as it is rather than invented.
    return calendar.startOfDay(instant).value_or(instant);
}

// Also catches NaN, which would otherwise slip through std::max.
double atLeast(double value, double minimum)
{
    return value >= minimum ? value : minimum;
}
} // namespace

TaskTiming::TaskTiming(Kind kind, Instant start, Instant end, bool allDay)
    : m_kind(kind)
    , m_start(start)
    , m_end(end)
    , m_allDay(allDay)
{
}

TaskTiming TaskTiming::deadline(Instant date, bool allDay)
{
    return TaskTiming(Kind::Deadline, date, Instant(), allDay);
}

TaskTiming TaskTiming::range(Instant start, Instant end, bool allDay)
{
    return TaskTiming(Kind::Range, start, end, allDay);
}

TaskTiming TaskTiming::unscheduled()
{
    return TaskTiming(Kind::Unscheduled, Instant(), Instant(), true);
}

bool operator==(const TaskTiming &a, const TaskTiming &b)
{
    if (a.m_kind != b.m_kind) {
        return false;
    }
    switch (a.m_kind) {
    case TaskTiming::Kind::Deadline:
        return a.m_start == b.m_start && a.m_allDay == b.m_allDay;
    case TaskTiming::Kind::Range:
        return a.m_start == b.m_start && a.m_end == b.m_end && a.m_allDay == b.m_allDay;
    case TaskTiming::Kind::Unscheduled:
        return true;
    }
    return false;
}

Instant dueSortKey(const TaskItem &task, const PlannerCalendar &calendar)
{
    const std::optional<Instant> due = task.end ? task.end : task.start;
    if (!due) {
        return kDistantFuture;
    }
    if (!task.allDay) {
        return *due;
    }
    // The last millisecond of the due day, so an all-day task sorts after the timed ones of its day.
    const auto nextDay = calendar.startOfDay(*due, 1);
    return nextDay ? nextDay->addingSeconds(-0.001) : *due;
}

QString formatTaskDate(Instant date, const PlannerCalendar &calendar, Instant reference, const TaskItem &task)
{
    const auto dateTime = date.toDateTime(calendar.timeZone());
    if (!dateTime) {
        return QString();
    }
    const auto referenceDay = calendar.dayOf(reference);
    QString pattern = referenceDay && referenceDay->year() == dateTime->date().year() ? QStringLiteral("M月d日") : QStringLiteral("yyyy年M月d日");
    if (!task.allDay) {
        pattern += QStringLiteral(" HH:mm");
    }
    // Always zh_CN, whatever the process locale.
    return QLocale(QLocale::Chinese, QLocale::China).toString(*dateTime, pattern);
}

TaskTiming TaskItem::timing() const
{
    if (!start) {
        return TaskTiming::unscheduled();
    }
    if (!end) {
        return TaskTiming::deadline(*start, allDay);
    }
    return TaskTiming::range(*start, *end, allDay);
}

void TaskItem::setTiming(const TaskTiming &timing, const PlannerCalendar &calendar)
{
    switch (timing.kind()) {
    case TaskTiming::Kind::Deadline:
        start = timing.allDay() ? dayStartOrSelf(timing.date(), calendar) : timing.date();
        end.reset();
        allDay = timing.allDay();
        return;
    case TaskTiming::Kind::Range: {
        Instant newStart = timing.start();
        Instant newEnd = timing.end();
        bool valid = false;
        if (timing.allDay()) {
            // Whole days: the same day at both ends is a one-day range.
            newStart = dayStartOrSelf(newStart, calendar);
            newEnd = dayStartOrSelf(newEnd, calendar);
            valid = newEnd >= newStart;
        } else {
            valid = newEnd > newStart;
        }
        if (!valid) {
            throw DataIssue(QStringLiteral("结束时间必须晚于开始时间"));
        }
        start = newStart;
        end = newEnd;
        allDay = timing.allDay();
        return;
    }
    case TaskTiming::Kind::Unscheduled:
        start.reset();
        end.reset();
        allDay = true;
        return;
    }
}

bool TaskItem::matchesView(const QString &view, Instant reference, const PlannerCalendar &calendar) const
{
    return TaskListMatcher(view, reference, calendar).matches(*this);
}

TaskItem TaskItem::rescheduled(Instant target, std::optional<bool> timed, const PlannerCalendar &calendar, Instant now) const
{
    TaskItem result = *this;
    const bool toTimed = timed.value_or(!allDay);
    Instant newStart = toTimed ? target : dayStartOrSelf(target, calendar);
    if (!timed && toTimed && start) {
        // Moved to a day in its own timed mode: keep the time of day.
        const auto oldTime = calendar.timeOf(*start);
        const QTime wallClock = oldTime ? QTime(oldTime->hour(), oldTime->minute()) : QTime(9, 0);
        const auto day = calendar.dayOf(target);
        newStart = (day ? calendar.dateAt(*day, wallClock) : std::nullopt).value_or(target);
    }
    result.start = newStart;
    result.allDay = !toTimed;

    if (!start) {
        result.end = toTimed ? std::optional(newStart.addingSeconds(kDroppedLength)) : std::nullopt;
    } else if (!end) {
        result.end.reset();
    } else {
        std::optional<Instant> newEnd;
        if (allDay && !toTimed) {
            // Whole days stay whole days: the same number of calendar days, whatever their length.
            const auto startDay = calendar.dayOf(*start);
            const auto endDay = calendar.dayOf(*end);
            if (startDay && endDay) {
                newEnd = calendar.startOfDay(newStart, startDay->daysTo(*endDay));
            }
        }
        if (!newEnd) {
            const double length = end->secondsSinceReference() - start->secondsSinceReference();
            newEnd = newStart.addingSeconds(atLeast(length, kMinimumLength));
        }
        result.end = newEnd;
    }
    result.updatedAt = now;
    return result;
}

bool TaskItem::isOverdue(Instant now, const PlannerCalendar &calendar) const
{
    if (!start || isCompleted()) {
        return false;
    }
    const Instant due = end.value_or(*start);
    if (!allDay) {
        return due < now;
    }
    const auto dueDay = calendar.dayOf(due);
    const auto today = calendar.dayOf(now);
    if (dueDay && today) {
        return *dueDay < *today;
    }
    // Beyond the calendar's years the instants order the days the same way.
    return due < now;
}

QList<TaskTimeLine> TaskItem::timeLines(Instant reference, const PlannerCalendar &calendar) const
{
    if (!start) {
        return { TaskTimeLine { QStringLiteral("完成"), QStringLiteral("未设置时间") } };
    }
    if (!end) {
        return { TaskTimeLine { QStringLiteral("完成"), formatTaskDate(*start, calendar, reference, *this) } };
    }
    return { TaskTimeLine { QStringLiteral("开始"), formatTaskDate(*start, calendar, reference, *this) },
             TaskTimeLine { QStringLiteral("结束"), formatTaskDate(*end, calendar, reference, *this) } };
}

void Workspace::toggleCompletion(const QString &id, Instant now)
{
    const qsizetype index = taskIndex(id);
    if (index < 0 || tasks.at(index).isTrashed()) {
        return;
    }
    TaskItem &task = tasks[index];
    if (task.isCompleted()) {
        // Reopening leaves the sub-tasks as they are.
        task.completedAt.reset();
        task.updatedAt = now;
        return;
    }
    task.completedAt = now;
    task.updatedAt = now;
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        TaskItem &child = tasks[i];
        // Sub-tasks completed earlier take the new time too.
        if (child.parentID && Text::equivalent(*child.parentID, id) && !child.isTrashed()) {
            child.completedAt = now;
            child.updatedAt = now;
        }
    }
}
