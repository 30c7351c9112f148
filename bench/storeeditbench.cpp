// One ordinary edit (mutate + stamp + save) against writing the same bytes with QSaveFile alone,
// and the first edits after launch against later ones.
#include "benchdata.h"
#include "data/core/systemclock.h"
#include "data/model/taskjsoncache.h"
#include "data/store/filestore.h"
#include "data/store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

PlannerCalendar shanghai()
{
    return PlannerCalendar(QTimeZone("Asia/Shanghai"));
}

void BM_Edit(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(BenchData::makeWorkspace(int(state.range(0))), std::nullopt);
    }
    Store store(dir.path(), SystemClock::instance(), &shanghai);
    if (state.range(1)) {
        store.ensureSyncReplica();
    }
    const QString id = store.data().tasks.at(store.data().tasks.size() / 2).id;
    int n = 0;
    // The first save after launch encodes every task; measure the steady state of editing.
    store.updateTask(true, id, [](TaskItem &task) { task.title = QStringLiteral("预热"); });
    for (auto _ : state) {
        store.updateTask(true, id, [&n](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++n); });
    }
    state.counters["bytes"] = double(QFileInfo(QDir(dir.path()).filePath(QStringLiteral("workspace.json"))).size());
    if (store.status() != QStringLiteral("所有更改已保存")) {
        state.SkipWithError("save failed");
    }
}

// The first edit after launch, once the app has been idle for a moment (the store fills its
// encoding cache in small steps then), against a later edit above.
void BM_FirstEditAfterLaunch(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(BenchData::makeWorkspace(int(state.range(0))), std::nullopt);
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<Store>(dir.path(), SystemClock::instance(), &shanghai);
        for (int i = 0; i < 3 * (state.range(0) / 1000) + 10; ++i) {
            QCoreApplication::processEvents();
        }
        const QString id = store->data().tasks.at(store->data().tasks.size() / 2).id;
        state.ResumeTiming();
        store->updateTask(true, id, [&n](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++n); });
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

// The first and second edit after launch against a later one, each on a task of its own, the
// way a user edits: at once (the store has just loaded) or after idling as a user reads the
// list (4 s at 100,000 tasks). Each repetition launches afresh; the time is the first edit's.
void BM_FirstEditsAfterLaunch(benchmark::State &state)
{
    static constexpr int kEdits = 7;
    QTemporaryDir dir;
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(BenchData::makeWorkspace(int(state.range(0))), std::nullopt);
    }
    int n = 0;
    for (auto _ : state) {
        auto store = std::make_unique<Store>(dir.path(), SystemClock::instance(), &shanghai);
        if (state.range(1)) {
            BenchData::settle(int(std::max<qint64>(1000, state.range(0) / 25)));
        }
        const QList<TaskItem> &tasks = store->data().tasks;
        std::vector<double> ms;
        for (int i = 0; i < kEdits; ++i) {
            const QString id = tasks.at((tasks.size() / 2 + qsizetype(i) * 7919) % tasks.size()).id;
            QElapsedTimer clock;
            clock.start();
            store->updateTask(true, id, [&n](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++n); });
            QCoreApplication::processEvents();
            ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        std::vector<double> later(ms.begin() + 2, ms.end());
        std::sort(later.begin(), later.end());
        const double laterMs = later.at(later.size() / 2);
        state.SetIterationTime(ms.at(0) / 1000.0);
        state.counters["first_ms"] = ms.at(0);
        state.counters["second_ms"] = ms.at(1);
        state.counters["later_ms"] = laterMs;
        state.counters["first_ratio"] = ms.at(0) / laterMs;
        state.counters["second_ratio"] = ms.at(1) / laterMs;
        if (store->status() != QStringLiteral("所有更改已保存")) {
            state.SkipWithError("save failed");
        }
        store.reset();
    }
}

// The replica's share of an edit: recording one title change in a seeded snapshot.
void BM_StampOneEdit(benchmark::State &state)
{
    const QUuid device = QUuid::createUuid();
    Workspace before = BenchData::makeWorkspace(int(state.range(0)));
    SyncSnapshot snapshot = SyncSnapshot::seed(before, device);
    Instant now = Instant::fromSecondsSinceReference(900000000);
    int n = 0;
    for (auto _ : state) {
        Workspace after = before;
        after.tasks[after.tasks.size() / 2].title = QStringLiteral("改过的标题 %1").arg(++n);
        now = now.addingSeconds(1);
        snapshot.recordLocalEdits(before, after, device, now);
        before = after;
    }
}

void BM_SaveFileFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(BenchData::makeWorkspace(int(state.range(0))), std::nullopt);
    }
    if (state.range(1)) {
        Store loaded(dir.path(), SystemClock::instance(), &shanghai);
        loaded.ensureSyncReplica();
    }
    const QString path = QDir(dir.path()).filePath(QStringLiteral("workspace.json"));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state) {
        FileStore::writeAtomically(path, bytes);
    }
    state.counters["bytes"] = double(bytes.size());
}
// The same bytes through QSaveFile alone (its commit() syncs the file, but not the directory).
void BM_PlainSaveFileFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("workspace.json"));
    const QByteArray bytes = BenchData::makeWorkspace(int(state.range(0))).toJson(JsonWriter::Format::Indented);
    for (auto _ : state) {
        QSaveFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.commit();
    }
    state.counters["bytes"] = double(bytes.size());
}

// The encoding cache's memory against the bytes it holds: the heap it takes once filled.
void BM_CacheFootprint(benchmark::State &state)
{
    const Workspace workspace = BenchData::makeWorkspace(int(state.range(0)));
    double ratio = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto cache = std::make_unique<TaskJsonCache>();
        {
            JsonWriter writer(JsonWriter::Format::Indented);
            writer.beginObject();
            workspace.writeMembers(writer, cache.get());
            writer.endObject();
            benchmark::DoNotOptimize(writer.take());
        }
        const double used = double(mallinfo2().uordblks - before);
        ratio = used / double(cache->heldBytes());
        state.counters["held_MB"] = double(cache->heldBytes()) / (1024.0 * 1024.0);
        state.counters["heap_MB"] = used / (1024.0 * 1024.0);
    }
    state.counters["ratio"] = ratio;
}
} // namespace

BENCHMARK(BM_PlainSaveFileFloor)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("tasks")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CacheFootprint)->Arg(1000)->Arg(10000)->Arg(100000)->ArgName("tasks")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StampOneEdit)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFileFloor)->ArgsProduct({ { 1000, 10000, 100000 }, { 0, 1 } })->ArgNames({ "tasks", "replica" })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Edit)->ArgsProduct({ { 1000, 10000, 100000 }, { 0, 1 } })->ArgNames({ "tasks", "replica" })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstEditAfterLaunch)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstEditsAfterLaunch)->ArgsProduct({ { 10000, 100000 }, { 0, 1 } })->ArgNames({ "tasks", "idle" })->Apply(BenchData::fiveLaunches);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the store's idle work needs an event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
