// The task pane's query per sort mode and the sidebar's counts, over a store of many tasks.
#include "data/clock.h"
#include "data/store.h"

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

// Chinese titles with numbers and some Latin ones, a tenth sub-tasks, a third scheduled, some
// completed and trashed.
Workspace makeWorkspace(int taskCount)
{
    Workspace workspace;
    for (int f = 0; f < 20; ++f) {
        workspace.folders.append(TaskFolder { QStringLiteral("F%1").arg(f), QStringLiteral("文件夹%1").arg(f), QStringLiteral("blue") });
    }
    for (int i = 0; i < taskCount; ++i) {
        TaskItem task;
        task.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        task.title = (i % 5 == 0) ? QStringLiteral("Report %1").arg(i % 997) : QStringLiteral("完成第%1项工作报告").arg(i % 1009);
        if (i % 10 == 9) {
            const TaskItem &parent = workspace.tasks.at(i - 1);
            task.parentID = parent.id;
            task.folderID = parent.folderID;
        } else if (i % 4) {
            task.folderID = workspace.folders.at(i % 20).id;
        }
        task.priority = i % 4;
        if (i % 3 == 0) {
            task.start = kNow.addingSeconds(3600.0 * (i % 500 - 100));
            task.allDay = (i % 2) == 0;
        }
        if (i % 7 == 0) {
            task.completedAt = kNow;
        } else if (i % 11 == 0) {
            task.deletedAt = kNow;
        }
        task.createdAt = kNow.addingSeconds(-i * 17.25);
        task.updatedAt = task.createdAt;
        task.order = task.createdAt.secondsSince1970();
        workspace.tasks.append(task);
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

void queryTasks(benchmark::State &state, const QString &sort)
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
    queryTasks(state, QStringLiteral("date"));
}
void BM_QueryPriority(benchmark::State &state)
{
    queryTasks(state, QStringLiteral("priority"));
}
void BM_QueryTitle(benchmark::State &state)
{
    queryTasks(state, QStringLiteral("title"));
}
void BM_QueryManual(benchmark::State &state)
{
    queryTasks(state, QStringLiteral("manual"));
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
