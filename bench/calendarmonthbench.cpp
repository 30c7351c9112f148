// The calendar's month view over a large workspace: expanding and bucketing the occurrences of
// the 42-day grid, building the 42 cells with their cards, and one hover repaint of a cell.
#include "benchdata.h"

#include "calendar/calendarstate.h"
#include "calendar/monthdaycell.h"
#include "calendar/monthview.h"
#include "data/core/clock.h"
#include "data/core/jsonwriter.h"
#include "data/model/plannercalendar.h"
#include "data/store/store.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

const Instant kNow = Instant::fromSecondsSinceReference(800000000);

class FixedClock final : public Clock
{
public:
    [[nodiscard]] Instant now() const override { return kNow; }
};

// A store over a temporary directory holding a generated workspace of `count` tasks.
struct Workbench
{
    explicit Workbench(int count)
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

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
