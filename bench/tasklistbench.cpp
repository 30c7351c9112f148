// The task pane's list over a large workspace: building its model, refreshing it after one edit,
// the memory a model holds through a run of edits, and laying out the list view's rows.
#include "benchdata.h"
#include "data/core/systemclock.h"
#include "data/store/store.h"
#include "tasks/taskdragstate.h"
#include "tasks/tasklistmodel.h"
#include "tasks/tasklistview.h"

#include <QApplication>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

PlannerCalendar shanghai()
{
    return PlannerCalendar(QTimeZone("Asia/Shanghai"));
}

struct Fixture
{
    explicit Fixture(int taskCount, TaskList::Grouping grouping)
    {
        {
            Store seed(dir.path(), SystemClock::instance(), &shanghai);
            seed.writeWorkspace(BenchData::makeWorkspace(taskCount), std::nullopt);
        }
        store = std::make_unique<Store>(dir.path(), SystemClock::instance(), &shanghai);
        store->setTaskGrouping(grouping);
    }

    QTemporaryDir dir;
    std::unique_ptr<Store> store;
};

TaskList::Grouping groupingOf(const benchmark::State &state)
{
    return state.range(1) == 0 ? TaskList::Grouping::Date : TaskList::Grouping::Priority;
}

void BM_BuildModel(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)), groupingOf(state));
    for (auto _ : state) {
        TaskListModel model(*fixture.store);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

void BM_RefreshAfterEdit(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)), groupingOf(state));
    TaskListModel model(*fixture.store);
    const QString id = model.visibleTasks().at(model.visibleTasks().size() / 2)->id;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The edit itself (validation and save) is the store's cost, measured elsewhere.
        fixture.store->blockSignals(true);
        fixture.store->updateTask(false, id, [&n](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++n); });
        fixture.store->blockSignals(false);
        state.ResumeTiming();
        model.refresh();
    }
}

// Bytes malloc has handed out and not had back.
double heapMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// A hundred saved, undoable edits with the model following each one as the window's list does: what the
// process holds afterwards against what it held with the model built. Storage the model keeps
// alive past its refresh would show here.
void BM_MemoryAfterEdits(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)), TaskList::Grouping::Date);
    TaskListModel model(*fixture.store);
    const QList<TaskItem> &tasks = fixture.store->data().tasks;
    const double heapBuilt = heapMB();
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const QString id = tasks.at((tasks.size() / 2 + qsizetype(i) * 7919) % tasks.size()).id;
            fixture.store->updateTask(true, id, [i](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(i); });
        }
    }
    state.counters["heap_built_MB"] = heapBuilt;
    state.counters["heap_after_MB"] = heapMB();
    state.counters["heap_ratio"] = heapMB() / heapBuilt;
}

void BM_LayoutList(benchmark::State &state)
{
    Fixture fixture(int(state.range(0)), TaskList::Grouping::Date);
    TaskListModel model(*fixture.store);
    TaskDragState drag;
    TaskListView view(*fixture.store, model, drag);
    view.resize(700, 800);
    for (auto _ : state) {
        view.doItemsLayout();
        benchmark::DoNotOptimize(view.verticalScrollBar());
    }
}

} // namespace

BENCHMARK(BM_BuildModel)->ArgsProduct({ { 10000, 100000 }, { 0, 1 } })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAfterEdit)->ArgsProduct({ { 10000, 100000 }, { 0, 1 } })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryAfterEdits)->Arg(10000)->Arg(100000)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutList)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
