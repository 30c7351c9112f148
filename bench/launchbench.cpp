// Launch to the first painted list, end to end: the store loads a generated workspace from disk,
// the main window is built as the app builds it (offscreen) and shown; the time runs until the
// task list's viewport has painted once. Against it, the floor of reading and parsing the same
// file with QJsonDocument. Peak memory is per process, so each size runs in its own:
//
//     build/rel/bench/launchbench --tasks=1000
//     build/rel/bench/launchbench --tasks=10000
//     build/rel/bench/launchbench --tasks=100000
//
// BM_EditsAfterLaunch then makes 100 edits with undo steps in the same window and reports the
// memory after them against the memory right after launch.
#include "app/appviews.h"
#include "benchdata.h"
#include "data/core/systemclock.h"
#include "data/model/tasktiming.h"
#include "data/store/filestore.h"
#include "data/store/store.h"
#include "shell/appdelegate.h"
#include "shell/mainwindow.h"
#include "shell/startup.h"
#include "shell/widgetbackupdialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

int g_tasks = 1000;
QTemporaryDir *g_dir = nullptr;

PlannerCalendar shanghai()
{
    return PlannerCalendar(QTimeZone("Asia/Shanghai"));
}

double peakRssMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double rssMB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields.at(1).toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Bytes malloc has handed out and not had back: RSS keeps freed pages glibc has not returned.
double heapMB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

class PaintProbe : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// One launch: store, window, first paint of the list. Returns the milliseconds to that paint.
struct Launch
{
    std::unique_ptr<Store> store;
    std::unique_ptr<AppDelegate> delegate;
    WidgetBackupDialogs backups;
    std::unique_ptr<MainWindow> window;

    // Runs once the store exists and before anything else listens to it.
    std::function<void(Store &)> storeReady;

    double run()
    {
        QElapsedTimer clock;
        clock.start();
        store = std::make_unique<Store>(g_dir->path(), SystemClock::instance(), &shanghai);
        if (storeReady) {
            storeReady(*store);
        }
        delegate = std::make_unique<AppDelegate>(*store, nullptr);
        RootView::Services services;
        services.views = AppViews::make(*store);
        services.syncIsBusy = [] { return false; };
        Store *s = store.get();
        services.now = [s] { return s->now(); };
        window = std::make_unique<MainWindow>(*store, *delegate, backups, std::move(services));
        auto *list = window->findChild<QAbstractItemView *>(QStringLiteral("taskList"));
        PaintProbe probe;
        if (list) {
            list->viewport()->installEventFilter(&probe);
        }
        window->show();
        while (!probe.painted && clock.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (list) {
            list->viewport()->removeEventFilter(&probe);
        }
        return probe.painted ? ms : -1;
    }
};

void settle(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void BM_LaunchToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        auto launch = std::make_unique<Launch>();
        const double ms = launch->run();
        if (ms < 0) {
            state.SkipWithError("the task list never painted");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["rss_MB"] = rssMB();
        launch.reset();
        settle(50);
    }
    state.counters["tasks"] = g_tasks;
    state.counters["peak_rss_MB"] = peakRssMB();
}

// Launches, then idles a moment as a user reads the list, so the store's launch work finishes.
// False, with the benchmark marked failed, when the list never painted.
bool launchAndIdle(Launch &launch, benchmark::State &state)
{
    if (launch.run() < 0) {
        state.SkipWithError("the task list never painted");
        return false;
    }
    settle(200 + g_tasks / 100);
    return true;
}

void BM_EditsAfterLaunch(benchmark::State &state)
{
    for (auto _ : state) {
        auto launch = std::make_unique<Launch>();
        if (!launchAndIdle(*launch, state)) {
            return;
        }
        const double rssLaunch = rssMB();
        const double heapLaunch = heapMB();
        const QList<TaskItem> &tasks = launch->store->data().tasks;
        const qsizetype count = tasks.size();
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < int(state.range(0)); ++i) {
            const QString id = tasks.at((count / 2 + qsizetype(i) * 7919) % count).id;
            launch->store->updateTask(true, id, [i](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(i); });
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        settle(50);
        state.counters["rss_launch_MB"] = rssLaunch;
        state.counters["rss_after_MB"] = rssMB();
        state.counters["rss_ratio"] = rssMB() / rssLaunch;
        state.counters["heap_launch_MB"] = heapLaunch;
        state.counters["heap_after_MB"] = heapMB();
        state.counters["heap_ratio"] = heapMB() / heapLaunch;
        launch.reset();
    }
    state.counters["tasks"] = g_tasks;
    state.counters["peak_rss_MB"] = peakRssMB();
}

// Tasks added as the composer adds them (Return), in the launched window: the time until the
// file is replaced (the store saves before it tells the views) and until the window has redrawn,
// for the first add after launch and the later ones.
void BM_AddsAfterLaunch(benchmark::State &state)
{
    for (auto _ : state) {
        QElapsedTimer clock;
        double savedMs = -1;
        auto launch = std::make_unique<Launch>();
        launch->storeReady = [&clock, &savedMs](Store &store) {
            QObject::connect(&store, &Store::dataChanged, &store, [&clock, &savedMs] { savedMs = double(clock.nsecsElapsed()) / 1e6; });
        };
        if (!launchAndIdle(*launch, state)) {
            return;
        }
        const double rssLaunch = rssMB();
        std::vector<double> saved;
        std::vector<double> shown;
        for (int i = 0; i < int(state.range(0)); ++i) {
            clock.start();
            savedMs = -1;
            launch->store->addTask(QStringLiteral("新任务 %1").arg(i), TaskTiming::unscheduled());
            QCoreApplication::processEvents();
            saved.push_back(savedMs);
            shown.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const auto laterMedian = [](std::vector<double> values) {
            values.erase(values.begin());
            std::sort(values.begin(), values.end());
            return values.at(values.size() / 2);
        };
        state.SetIterationTime(laterMedian(shown) / 1000.0);
        state.counters["first_saved_ms"] = saved.front();
        state.counters["later_saved_ms"] = laterMedian(saved);
        state.counters["first_shown_ms"] = shown.front();
        state.counters["later_shown_ms"] = laterMedian(shown);
        state.counters["first_ratio"] = saved.front() / laterMedian(saved);
        settle(50);
        state.counters["rss_ratio"] = rssMB() / rssLaunch;
        launch.reset();
    }
    state.counters["tasks"] = g_tasks;
    state.counters["peak_rss_MB"] = peakRssMB();
}

// The floor: the same file read and parsed into a QJsonDocument.
void BM_ReadParseFloor(benchmark::State &state)
{
    const QString path = QDir(g_dir->path()).filePath(QStringLiteral("workspace.json"));
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(document.object().size());
    }
    state.counters["bytes"] = double(QFileInfo(path).size());
}

} // namespace

BENCHMARK(BM_LaunchToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_EditsAfterLaunch)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddsAfterLaunch)->Arg(20)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadParseFloor)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char **argv)
{
    // "--tasks=N" is ours; Google Benchmark sees the rest.
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tasks=", 8) == 0) {
            g_tasks = std::atoi(argv[i] + 8);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The window's list preferences and sizes go to a scratch settings folder.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    QApplication app(argc, argv);
    Startup::setNames(app);
    Startup::installChinese(app);
    Startup::installFonts(app);
    QTemporaryDir dir;
    g_dir = &dir;
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(BenchData::makeWorkspace(g_tasks), std::nullopt);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
