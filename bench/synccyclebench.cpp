// Whole sync cycles of a running app, with sync on over a folder holding three device files
// (ours and two peers that know the same tasks): a cycle in which nothing changed against one
// in which a peer file changed, one edit with sync on against the same edit with sync off, and
// the memory after 100 edits against the memory at launch, and tasks typed while changed cycles
// run against the same typing with no cycle. Cycles count the CPU time of every
// thread (the folder worker's included); a quiet cycle's share of a core is its CPU time over
// the 12-second pause between cycles; the window's share is the CPU time of the main thread,
// during which the window cannot answer, and its longest turn of the event loop the longest it
// could not answer at once.
#include "benchdata.h"

#include "sync/cloudsync.h"
#include "sync/foldersynctransport.h"
#include "sync/syncfolderfiles.h"

#include "data/core/systemclock.h"
#include "data/core/uuidtext.h"
#include "data/model/tasktiming.h"
#include "data/store/store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kPeers = 2;

PlannerCalendar shanghai()
{
    return PlannerCalendar(QTimeZone("Asia/Shanghai"));
}

double processCpuSeconds()
{
    timespec spent = {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

double mainThreadCpuSeconds()
{
    timespec spent = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) + double(spent.tv_nsec) / 1e9;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

QUuid peerDevice(int i)
{
    return *UuidText::parse(QStringLiteral("BBBBBBBB-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
}

// One machine with sync on: its store over its own data directory, the folder transport and
// the controller, whose 12-second sleeps end when the benchmark says so.
struct App
{
    QTemporaryDir data;
    QTemporaryDir root;
    std::unique_ptr<Store> store;
    std::unique_ptr<FolderSyncTransport> transport;
    std::unique_ptr<CloudSync> sync;
    std::function<void()> wake;
    QList<SyncSnapshot> peers;
    int edits = 0;
    double longestTurn = 0;

    explicit App(int tasks)
    {
        {
            Store seed(data.path(), SystemClock::instance(), &shanghai);
            seed.writeWorkspace(BenchData::makeWorkspace(tasks), std::nullopt);
        }
        store = std::make_unique<Store>(data.path(), SystemClock::instance(), &shanghai);
        QDir(root.path()).mkdir(SyncFolderFiles::folderName());
        for (int i = 0; i < kPeers; ++i) {
            peers.append(SyncSnapshot::seed(BenchData::makeWorkspace(tasks, Instant::fromSecondsSinceReference(800000000 + 1000.0 * (i + 1))), peerDevice(i)));
            writePeer(i);
        }
        transport = std::make_unique<FolderSyncTransport>(data.path());
        transport->setRoot(root.path());
        sync = std::make_unique<CloudSync>(*store, *transport);
        sync->setSleeper([this](QObject *, double, std::function<void()> next) { wake = std::move(next); });
        sync->setActive(true);
        sync->enable();
        finishCycle();
        // The first cycle merged the peers and published our file; the next one reads that.
        cycle();
        // Files the pull saw written a moment ago are read again until they have settled.
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        cycle();
        if (sync->status() != QStringLiteral("已同步")) {
            qFatal("sync did not settle: %s", qPrintable(sync->status()));
        }
    }

    QString peerPath(int i) const
    {
        return root.filePath(SyncFolderFiles::folderName() + u'/' + SyncFolderFiles::deviceFileName(peerDevice(i)));
    }

    void writePeer(int i)
    {
        QFile file(peerPath(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(peers.at(i).toJson()) < 0) {
            qFatal("cannot write a peer file");
        }
    }

    // The peer edits one task's title and its sync client drops the new file in place.
    void changePeer(int i)
    {
        Workspace before = peers.at(i).materialize(Workspace());
        Workspace after = before;
        TaskItem &task = after.tasks[after.tasks.size() / 3];
        task.title = QStringLiteral("另一台设备改过的标题 %1").arg(++edits);
        SyncSnapshot next = peers.at(i);
        next.recordLocalEdits(before, after, peerDevice(i), SystemClock::instance().now());
        peers[i] = std::move(next);
        writePeer(i);
    }

    // One turn of the window's event loop, waiting for an event without spinning (the timed
    // processEvents never waits): the main thread's processor time is then what the events
    // asked of it, and the longest turn is the longest the window could not answer.
    void turn()
    {
        const double before = mainThreadCpuSeconds();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        longestTurn = std::max(longestTurn, mainThreadCpuSeconds() - before);
    }

    void finishCycle()
    {
        QTimer tick; // wakes the wait for the check below
        tick.start(50);
        QElapsedTimer waited;
        waited.start();
        while (sync->isSyncing()) {
            turn();
            if (waited.elapsed() > 600000) {
                qFatal("cycle did not end");
            }
        }
    }

    void cycle()
    {
        auto next = std::exchange(wake, nullptr);
        if (!next) {
            qFatal("no sleeping loop");
        }
        next();
        finishCycle();
    }

    void edit()
    {
        const QString id = store->data().tasks.at(store->data().tasks.size() / 2).id;
        store->updateTask(true, id, [this](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++edits); });
    }
};

void BM_QuietCycle(benchmark::State &state)
{
    App app(int(state.range(0)));
    double cpu = 0;
    double main = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        const double mainBefore = mainThreadCpuSeconds();
        app.cycle();
        cpu += processCpuSeconds() - before;
        main += mainThreadCpuSeconds() - mainBefore;
    }
    const double perCycle = cpu / double(state.iterations());
    state.counters["cpu_ms"] = perCycle * 1000;
    state.counters["main_ms"] = main / double(state.iterations()) * 1000;
    state.counters["core_pct"] = perCycle / CloudSync::kSleepSeconds * 100;
}

void BM_CycleOnePeerChanged(benchmark::State &state)
{
    App app(int(state.range(0)));
    app.longestTurn = 0;
    double cpu = 0;
    double main = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app.changePeer(0);
        state.ResumeTiming();
        const double before = processCpuSeconds();
        const double mainBefore = mainThreadCpuSeconds();
        app.cycle();
        cpu += processCpuSeconds() - before;
        main += mainThreadCpuSeconds() - mainBefore;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations()) * 1000;
    state.counters["main_ms"] = main / double(state.iterations()) * 1000;
    state.counters["longest_turn_ms"] = app.longestTurn * 1000;
    if (app.sync->status() != QStringLiteral("已同步")) {
        state.SkipWithError("cycle failed");
    }
}

// The same edit on a store whose sync is on (its replica holds the three devices' records)
// and on one that never synced.
void BM_Edit(benchmark::State &state)
{
    const int tasks = int(state.range(0));
    std::unique_ptr<App> app;
    QTemporaryDir plain;
    std::unique_ptr<Store> alone;
    Store *store = nullptr;
    if (state.range(1)) {
        app = std::make_unique<App>(tasks);
        store = app->store.get();
    } else {
        {
            Store seed(plain.path(), SystemClock::instance(), &shanghai);
            seed.writeWorkspace(BenchData::makeWorkspace(tasks), std::nullopt);
        }
        alone = std::make_unique<Store>(plain.path(), SystemClock::instance(), &shanghai);
        store = alone.get();
    }
    const QString id = store->data().tasks.at(store->data().tasks.size() / 2).id;
    int n = 0;
    // The first save after launch encodes every task; measure the steady state of editing.
    store->updateTask(true, id, [](TaskItem &task) { task.title = QStringLiteral("预热"); });
    for (auto _ : state) {
        store->updateTask(true, id, [&n](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++n); });
    }
    if (store->status() != QStringLiteral("所有更改已保存")) {
        state.SkipWithError("save failed");
    }
    // With sync on the file also holds the replica, which the save must write and sync too.
    const QString dir = app ? app->data.path() : plain.path();
    state.counters["bytes"] = double(QFileInfo(dir + QStringLiteral("/workspace.json")).size());
}

// Tasks typed while changed cycles run, as a person types them: ten, one every 100 ms, each
// posted from another thread to the window's thread with the time it was typed, and counted
// from then until addTask returned with its save written. Each iteration types while both peers
// change a task and two cycles run, or (cycles = 0) types with no cycle at all.
void BM_TypingWhileCyclesRun(benchmark::State &state)
{
    static constexpr int kTyped = 10;
    App app(int(state.range(0)));
    const bool cycles = state.range(1) != 0;
    QList<double> latencies;
    int typed = 0;
    for (auto _ : state) {
        std::atomic<bool> typing = true;
        std::thread typist([&app, &latencies, &typed, &typing] {
            for (int i = 0; i < kTyped; ++i) {
                const auto at = std::chrono::steady_clock::now();
                QMetaObject::invokeMethod(
                    app.store.get(),
                    [&app, &latencies, &typed, at] {
                        app.store->addTask(QStringLiteral("打字 %1").arg(++typed), TaskTiming::unscheduled());
                        latencies.append(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - at).count());
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            typing = false;
        });
        if (cycles) {
            for (int peer = 0; peer < kPeers; ++peer) {
                app.changePeer(peer);
                app.cycle();
            }
        }
        QTimer tick;
        tick.start(20);
        while (typing) {
            app.turn();
        }
        typist.join();
        QCoreApplication::sendPostedEvents();
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["typed"] = double(latencies.size());
    state.counters["median_ms"] = latencies.isEmpty() ? 0 : latencies.at(latencies.size() / 2);
    state.counters["max_ms"] = latencies.isEmpty() ? 0 : latencies.last();
    if (cycles && app.sync->status() != QStringLiteral("已同步")) {
        state.SkipWithError("cycle failed");
    }
}

// Run on its own (--benchmark_filter=Memory), so no earlier benchmark's heap counts: resident
// memory once launched with sync on and settled, then after 100 edits with a cycle after every
// ten, as the app runs them.
void BM_MemoryAfterEdits(benchmark::State &state)
{
    for (auto _ : state) {
        App app(int(state.range(0)));
        const double launch = residentMegabytes();
        for (int i = 0; i < 100; ++i) {
            app.edit();
            if (i % 10 == 9) {
                app.cycle();
            }
        }
        const double after = residentMegabytes();
        state.counters["launch_MB"] = launch;
        state.counters["after_MB"] = after;
        state.counters["ratio"] = after / launch;
    }
}

} // namespace

BENCHMARK(BM_QuietCycle)->Arg(10000)->Arg(100000)->ArgName("tasks")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_CycleOnePeerChanged)->Arg(10000)->Arg(100000)->ArgName("tasks")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_Edit)->ArgsProduct({ { 10000, 100000 }, { 0, 1 } })->ArgNames({ "tasks", "sync" })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingWhileCyclesRun)
    ->ArgsProduct({ { 20000 }, { 1, 0 } })
    ->ArgNames({ "tasks", "cycles" })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_MemoryAfterEdits)->Arg(10000)->Arg(100000)->ArgName("tasks")->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the controller's results arrive through the event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
