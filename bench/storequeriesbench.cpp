// The task pane's query per sort mode and the sidebar's counts, over a store of many tasks.
#include "benchdata.h"
#include "data/core/clock.h"
#include "data/store/store.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace {
const Instant kNow = Instant::fromSecondsSinceReference(762840000); // 2025-03-05 in Shanghai

class PinnedClock final : public Clock
{
public:
    [[nodiscard]] Instant now() const override { return kNow; }
};

// The shared workspace with some Latin titles among the Chinese ones (numbered, so the
// collator's numeric mode matters), some completed and some trashed tasks.
Workspace makeWorkspace(int taskCount)
{
    Workspace workspace = BenchData::makeWorkspace(taskCount, kNow);
    for (int i = 0; i < taskCount; ++i) {
        TaskItem &task = workspace.tasks[i];
        task.title = (i % 5 == 0) ? QStringLiteral("Report %1").arg(i % 997) : QStringLiteral("完成第%1项工作报告").arg(i % 1009);
        if (i % 7 == 0) {
            task.completedAt = kNow;
        } else if (i % 11 == 0) {
            task.deletedAt = kNow;
        }
    }
    return workspace;
}

// One store per size, loaded once: building 100,000 tasks is not what is measured.
Store &storeWith(int taskCount)
{
    static PinnedClock clock;
    static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, std::unique_ptr<Store>>> stores;
    auto &entry = stores[taskCount];
    if (!entry.second) {
        entry.first = std::make_unique<QTemporaryDir>();
        const QString directory = entry.first->path();
        entry.second = std::make_unique<Store>(directory, clock, [] { return PlannerCalendar(QTimeZone("Asia/Shanghai")); });
        entry.second->writeWorkspace(makeWorkspace(taskCount), std::nullopt);
        entry.second = std::make_unique<Store>(directory, clock, [] { return PlannerCalendar(QTimeZone("Asia/Shanghai")); });
    }
    return *entry.second;
}

void queryTasks(benchmark::State &state, TaskList::Sort sort)
{
    Store &store = storeWith(int(state.range(0)));
    qsizetype listed = 0;
    for (auto _ : state) {
        const QList<TaskItem> tasks = store.queryTasks(sort, std::nullopt, kNow);
        listed = tasks.size();
        benchmark::DoNotOptimize(tasks.constData());
    }
    state.counters["listed"] = double(listed);
}

void BM_QueryDate(benchmark::State &state)
{
    queryTasks(state, TaskList::Sort::Date);
}
void BM_QueryPriority(benchmark::State &state)
{
    queryTasks(state, TaskList::Sort::Priority);
}
void BM_QueryTitle(benchmark::State &state)
{
    queryTasks(state, TaskList::Sort::Title);
}
void BM_QueryManual(benchmark::State &state)
{
    queryTasks(state, TaskList::Sort::Manual);
}

void BM_ListCounts(benchmark::State &state)
{
    Store &store = storeWith(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.listCounts(kNow).all);
    }
}

// What the sidebar would cost asking tasksMatching row by row (5 fixed-size rows + 20 folders).
void BM_TasksMatchingPerRow(benchmark::State &state)
{
    Store &store = storeWith(int(state.range(0)));
    QStringList rows { QStringLiteral("all"), QStringLiteral("today"), QStringLiteral("completed"), QStringLiteral("trash") };
    for (int f = 0; f < 20; ++f) {
        rows.append(QStringLiteral("folder:F%1").arg(f));
    }
    for (auto _ : state) {
        qsizetype total = 0;
        for (const QString &row : rows) {
            total += store.tasksMatching(row, kNow);
        }
        benchmark::DoNotOptimize(total);
    }
}
} // namespace

BENCHMARK(BM_QueryDate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryPriority)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryTitle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryManual)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListCounts)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksMatchingPerRow)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
namespace {
// The floor of a pass over the tasks that reads no text: the rest of a query's cost is strings.
void BM_TrashCountFloor(benchmark::State &state)
{
    Store &store = storeWith(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.trashCount());
    }
}
} // namespace
BENCHMARK(BM_TrashCountFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
