// The calendar's views over a large workspace. Month: expanding and bucketing the occurrences of
// the 42-day grid, building the 42 cells with their cards, and one hover repaint of a cell.
// Week: the occurrences and lanes of 7 day columns, the whole week body built for them, and one
// step of a timeline card's drag with its repaint. The full-week cases put "today" a week after
// the data's reference instant, so the week shown lies inside the dated tasks (about 11,000 of
// them at 100,000 tasks).
#include "benchdata.h"

#include "calendar/calendarpane.h"
#include "calendar/calendarstate.h"
#include "calendar/monthdaycell.h"
#include "calendar/monthview.h"
#include "calendar/timelinecolumn.h"
#include "calendar/timelineview.h"
#include "data/core/clock.h"
#include "data/core/jsonwriter.h"
#include "data/model/plannercalendar.h"
#include "data/model/timelineplacement.h"
#include "data/store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

namespace {

const Instant kNow = Instant::fromSecondsSinceReference(800000000);
// A Sunday afternoon in Shanghai whose week (and the next) the generated dates fill.
const Instant kFullWeekNow = kNow.addingSeconds(8 * 86400.0);

class FixedClock final : public Clock
{
public:
    explicit FixedClock(Instant now = kNow)
        : m_now(now)
    {
    }
    [[nodiscard]] Instant now() const override { return m_now; }

private:
    Instant m_now;
};

// A store over a temporary directory holding a generated workspace of `count` tasks dated
// around kNow, and a calendar state whose clock reads `today`.
struct Workbench
{
    explicit Workbench(int count, Instant today = kNow)
        : clock(today)
    {
        QFile file(directory.filePath(QStringLiteral("workspace.json")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(BenchData::makeWorkspace(count, kNow).toJson(JsonWriter::Format::Compact));
        }
        file.close();
        store = std::make_unique<Store>(directory.path(), clock, [] { return PlannerCalendar(QTimeZone("Asia/Shanghai")); });
        state = std::make_unique<CalendarState>(*store, clock);
    }

    // A switch that changes nothing shown (the generated tasks are all open): the next read
    // expands the same month again, unfiltered as on opening the calendar.
    void invalidate() { state->setIncludeCompleted(!state->includeCompleted()); }

    QTemporaryDir directory;
    FixedClock clock;
    std::unique_ptr<Store> store;
    std::unique_ptr<CalendarState> state;
};

// The week body shown over a workbench.
struct WeekBench
{
    explicit WeekBench(int count, Instant today = kNow, CalendarState::Mode mode = CalendarState::Mode::Week)
        : work(count, today)
        , view(inMode(work, mode))
    {
        view.resize(1000, 700);
        view.show();
        QCoreApplication::processEvents();
    }

    static CalendarState &inMode(Workbench &work, CalendarState::Mode mode)
    {
        work.state->setMode(mode);
        return *work.state;
    }

    Workbench work;
    TimelineView view;
};

void monthCache(benchmark::State &bench)
{
    Workbench work(int(bench.range(0)));
    qsizetype events = 0;
    for (auto _ : bench) {
        work.invalidate();
        for (const Instant day : work.state->visibleDays()) {
            events += work.state->events(day).size();
        }
    }
    benchmark::DoNotOptimize(events);
    bench.counters["occurrences"] = double(work.state->occurrences().size());
}

void monthCells(benchmark::State &bench)
{
    Workbench work(int(bench.range(0)));
    MonthView view(*work.state);
    view.resize(900, 620);
    for (auto _ : bench) {
        work.invalidate();
        view.refresh();
        // The replaced cards go the way a refresh lets them go: from the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void hoverRepaint(benchmark::State &bench)
{
    Workbench work(int(bench.range(0)));
    MonthView view(*work.state);
    view.resize(900, 620);
    view.show();
    QCoreApplication::processEvents();
    MonthDayCell *cell = view.cells().at(16);
    const QPointF inside(20, 20);
    for (auto _ : bench) {
        QEnterEvent enter(inside, inside, inside);
        QCoreApplication::sendEvent(cell, &enter);
        cell->repaint();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(cell, &leave);
        cell->repaint();
    }
    bench.counters["expansions"] = double(work.state->expansionCount());
}

// The week's data: occurrences of 7 days, bucketed, and the lanes of each day's timed ones.
void weekLanes(benchmark::State &bench)
{
    Workbench work(int(bench.range(0)));
    work.state->setMode(CalendarState::Mode::Week);
    const PlannerCalendar calendar = work.store->calendar();
    qsizetype placements = 0;
    for (auto _ : bench) {
        work.invalidate();
        placements = 0;
        for (const Instant day : work.state->visibleDays()) {
            QList<TaskOccurrence> timed;
            for (const TaskOccurrence &occurrence : work.state->events(day)) {
                if (!occurrence.task.allDay) {
                    timed.append(occurrence);
                }
            }
            placements += TimelinePlacement::layoutDay(timed, day, calendar).size();
        }
    }
    bench.counters["placements"] = double(placements);
}

// The week body built anew for another week: occurrences, lanes, the cards of 7 columns and of
// the all-day row, placed.
void weekView(benchmark::State &bench)
{
    WeekBench week(int(bench.range(0)));
    Workbench &work = week.work;
    TimelineView &view = week.view;
    int direction = 1;
    qsizetype cards = 0;
    for (auto _ : bench) {
        work.state->step(direction);
        direction = -direction;
        view.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Counted on the first week, whichever week the last iteration left.
    if (direction == -1) {
        work.state->step(-1);
        view.refresh();
    }
    for (TimelineColumn *column : view.columns()) {
        cards += column->cards().size();
    }
    bench.counters["timelineCards"] = double(cards);
}

// One pointer move of a timeline card's drag: the preview follows and the exposed area repaints.
void timelineDragStep(benchmark::State &bench)
{
    WeekBench week(int(bench.range(0)));
    TimelineView &view = week.view;
    EventCard *card = nullptr;
    for (TimelineColumn *column : view.columns()) {
        if (!column->cards().isEmpty()) {
            card = column->cards().first();
            break;
        }
    }
    if (!card) {
        bench.SkipWithError("no timeline card in the week");
        return;
    }
    const QPointF local(10, 10);
    const QPointF scene = card->mapTo(card->window(), local.toPoint());
    QMouseEvent press(QEvent::MouseButtonPress, local, scene, scene, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &press);
    int step = 0;
    for (auto _ : bench) {
        const QPointF offset(40 + (step % 20) * 7, 30 + (step % 13) * 5);
        ++step;
        QMouseEvent move(QEvent::MouseMove, local + offset, scene + offset, scene + offset, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(card, &move);
        QCoreApplication::processEvents();
    }
    QMouseEvent release(QEvent::MouseButtonRelease, local, scene, scene, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(card, &release);
}

qsizetype timelineCards(const TimelineView &view)
{
    qsizetype cards = 0;
    for (TimelineColumn *column : view.columns()) {
        cards += column->placements().size();
    }
    return cards;
}

// A step to the next or previous full week (or day), as "下一周期" does: the state moves, the body
// reads it again, the replaced widgets go and the body is laid out and painted.
void fullPeriodStep(benchmark::State &bench, CalendarState::Mode mode)
{
    WeekBench week(int(bench.range(0)), kFullWeekNow, mode);
    // Today's week and the next one are both full; a day steps to Monday and back.
    int direction = 1;
    for (auto _ : bench) {
        week.work.state->step(direction);
        direction = -direction;
        week.view.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    bench.counters["timelineEvents"] = double(timelineCards(week.view));
    bench.counters["events"] = double(week.work.state->occurrences().size());
}

void fullWeekStep(benchmark::State &bench)
{
    fullPeriodStep(bench, CalendarState::Mode::Week);
}

void fullDayStep(benchmark::State &bench)
{
    fullPeriodStep(bench, CalendarState::Mode::Day);
}

// The calendar pane opened on a full week's today: the month it starts in, then the switch to
// the week, each laid out and painted.
void paneThenFullWeek(benchmark::State &bench)
{
    Workbench work(int(bench.range(0)), kFullWeekNow);
    CalendarViews views;
    views.timelineBody = &TimelineView::create;
    double paneSeconds = 0;
    double weekSeconds = 0;
    for (auto _ : bench) {
        QElapsedTimer timer;
        timer.start();
        CalendarPane pane(*work.store, work.clock, views);
        pane.resize(1200, 780);
        pane.show();
        QCoreApplication::processEvents();
        const qint64 paneDone = timer.nsecsElapsed();
        pane.state().setMode(CalendarState::Mode::Week);
        pane.refreshNow();
        QCoreApplication::processEvents();
        paneSeconds += double(paneDone) / 1e9;
        weekSeconds += double(timer.nsecsElapsed() - paneDone) / 1e9;
        bench.PauseTiming();
        pane.hide();
        bench.ResumeTiming();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    bench.counters["paneMs"] = benchmark::Counter(paneSeconds * 1000, benchmark::Counter::kAvgIterations);
    bench.counters["weekMs"] = benchmark::Counter(weekSeconds * 1000, benchmark::Counter::kAvgIterations);
}

} // namespace

// The same with a folder filter in force (all folders ticked but one entry), which copies the
// tasks that pass before expanding them.
void monthCacheFiltered(benchmark::State &bench)
{
    Workbench work(int(bench.range(0)));
    work.state->toggleFolder(QStringLiteral("F0"));
    qsizetype events = 0;
    for (auto _ : bench) {
        work.invalidate();
        for (const Instant day : work.state->visibleDays()) {
            events += work.state->events(day).size();
        }
    }
    benchmark::DoNotOptimize(events);
    bench.counters["occurrences"] = double(work.state->occurrences().size());
}

BENCHMARK(monthCache)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(monthCacheFiltered)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(monthCells)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(hoverRepaint)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(weekLanes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(weekView)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(timelineDragStep)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(fullWeekStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(fullDayStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(paneThenFullWeek)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
