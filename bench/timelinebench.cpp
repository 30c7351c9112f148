// The calendar's month page: occurrences of a 42-day grid over a large workspace, then the lane
// layout of every day column.
#include "data/model/plannercalendar.h"
#include "data/model/taskoccurrence.h"
#include "data/model/timelineplacement.h"

#include <benchmark/benchmark.h>

#include <QDateTime>

#include <random>

namespace {
// Tasks made per run of makeTasks.
constexpr int kTaskCount = 10000;

// Index 0 selects Shanghai; any other value selects Berlin.
PlannerCalendar calendarFor(int zoneIndex)
{
    return PlannerCalendar(QTimeZone(zoneIndex == 0 ? "Asia/Shanghai" : "Europe/Berlin"));
}

// March 2025's grid: it crosses Berlin's spring change.
QList<Instant> gridDays(const PlannerCalendar &calendar)
{
    // monthGridDays is given the start of the month's middle day and returns the grid's day
    // starts.
    return monthGridDays(*calendar.startOfDay(QDate(2025, 3, 15)), calendar);
}

// A fixed mix spread over the grid and a little around it: mostly timed blocks, some all-day
// deadlines and ranges, a few unscheduled, completed or trashed tasks.
QList<TaskItem> makeTasks(const PlannerCalendar &calendar)
{
    // A fixed seed gives the same draws each run, though starts still depend on the zone's grid
    // days.
    std::mt19937 random(20250315);
    const QList<Instant> days = gridDays(calendar);
    // The window opens three days before the grid and spans 48 days, the 42 grid days plus three
    // on each side.
    const double first = days.first().secondsSinceReference() - 3 * 86400.0;
    const double span = 48 * 86400.0;
    QList<TaskItem> tasks;
    tasks.reserve(kTaskCount);
    for (int i = 0; i < kTaskCount; ++i) {
        TaskItem task;
        task.id = QStringLiteral("TASK-%1").arg(i, 5, 10, QLatin1Char('0'));
        task.title = QStringLiteral("任务");
        task.order = double(random() % 1000);
        // kind 0 to 59 is timed (60 %), 60 to 84 all-day (25 %), 85 to 92 unscheduled (8 %), 93 to
        // 96 completed (4 %), 97 to 99 trashed (3 %).
        const unsigned kind = random() % 100;
        // Quarter-hour starts, so equal starts and overlaps are common.
        const Instant start = Instant::fromSecondsSinceReference(first + double(random() % unsigned(span / 900.0)) * 900.0);
        if (kind < 60) {
            task.allDay = false;
            task.start = start;
            if (kind % 2 == 0) {
                // Even kinds get an end 1 to 12 quarter hours later, that is 15 minutes to 3
                // hours; odd kinds have none.
                task.end = start.addingSeconds(double(1 + random() % 12) * 900.0);
            }
        } else if (kind < 85) {
            task.allDay = true;
            // All-day starts are snapped to the start of that day; kinds divisible by three also
            // end 1 to 4 days later.
            task.start = calendar.startOfDay(start);
            if (kind % 3 == 0) {
                task.end = calendar.startOfDay(start, 1 + random() % 4);
            }
        } else if (kind < 93) {
            // No start is set, so the task is unscheduled.
            task.allDay = true;
        } else if (kind < 97) {
            task.allDay = false;
            task.start = start;
            task.completedAt = start;
        } else {
            task.allDay = false;
            task.start = start;
            task.deletedAt = start;
        }
        tasks.append(task);
    }
    return tasks;
}

// Scans every occurrence for each of the grid's days, gathers those overlapping that day and
// appends each day's layoutDay result in day order.
QList<TimelinePlacement> layoutGrid(const QList<TaskOccurrence> &occurrences, const QList<Instant> &days, const PlannerCalendar &calendar)
{
    QList<TimelinePlacement> all;
    QList<TaskOccurrence> column;
    for (qsizetype i = 0; i < days.size(); ++i) {
        const Instant dayStart = days.at(i);
        // Taking the next grid day as the end keeps a day's true length, such as the 23-hour day
        // of the spring change; only the last day asks the calendar.
        const Instant dayEnd = i + 1 < days.size() ? days.at(i + 1) : *calendar.startOfDay(dayStart, 1);
        // Reused across days so its storage is kept between columns.
        column.clear();
        for (const TaskOccurrence &occurrence : occurrences) {
            // Strict comparisons: an occurrence ending exactly at dayStart is left out, and one
            // spanning several days joins each day's column.
            if (occurrence.start < dayEnd && occurrence.end > dayStart) {
                column.append(occurrence);
            }
        }
        all.append(TimelinePlacement::layoutDay(column, dayStart, calendar));
    }
    return all;
}

void expandMonthGrid(benchmark::State &state)
{
    const PlannerCalendar calendar = calendarFor(int(state.range(0)));
    const QList<TaskItem> tasks = makeTasks(calendar);
    const QList<Instant> days = gridDays(calendar);
    // Exclusive end: the start of the day after the last grid day.
    const Instant rangeEnd = *calendar.startOfDay(days.last(), 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(expandOccurrences(tasks, days.first(), rangeEnd, false, calendar));
    }
}

void layoutMonthGrid(benchmark::State &state)
{
    const PlannerCalendar calendar = calendarFor(int(state.range(0)));
    const QList<TaskItem> tasks = makeTasks(calendar);
    const QList<Instant> days = gridDays(calendar);
    // Expanded once outside the loop, so only the layout is timed.
    const QList<TaskOccurrence> occurrences = expandOccurrences(tasks, days.first(), *calendar.startOfDay(days.last(), 1), false, calendar);
    state.counters["occurrences"] = double(occurrences.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(layoutGrid(occurrences, days, calendar));
    }
}

// What the month page computes on each redraw.
void expandAndLayoutMonthGrid(benchmark::State &state)
{
    const PlannerCalendar calendar = calendarFor(int(state.range(0)));
    const QList<TaskItem> tasks = makeTasks(calendar);
    const QList<Instant> days = gridDays(calendar);
    const Instant rangeEnd = *calendar.startOfDay(days.last(), 1);
    qsizetype placements = 0;
    for (auto _ : state) {
        const QList<TaskOccurrence> occurrences = expandOccurrences(tasks, days.first(), rangeEnd, false, calendar);
        const QList<TimelinePlacement> laidOut = layoutGrid(occurrences, days, calendar);
        // Holds the last iteration's count for the counter below.
        placements = laidOut.size();
        benchmark::DoNotOptimize(laidOut);
    }
    state.counters["placements"] = double(placements);
}
} // namespace

// Argument 0: Asia/Shanghai, 1: Europe/Berlin.
BENCHMARK(expandMonthGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(layoutMonthGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(expandAndLayoutMonthGrid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
