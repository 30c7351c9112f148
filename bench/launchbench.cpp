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
// memory after them against the memory right after launch. BM_FirstEditsInWindow times the
// first and second edit after launch against later ones; BM_LaunchCpu the launch's processor
// time against one thread reading, parsing and decoding the file; BM_ExecToFirstPaint a whole
// process, from exec to the list's first paint, against reading and parsing the file here and
// in a process of its own.
#include "app/appviews.h"
#include "benchdata.h"
#include "data/core/json.h"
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
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

int g_tasks = 1000;
QString g_path; // the data directory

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

// Processor time of every thread of the process, user and system, in milliseconds.
double cpuMs()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval &t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Minor page faults of the whole process so far: on a virtual machine each is dear.
double minorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_minflt);
}

// Processor time of the calling thread alone.
double mainThreadCpuMs()
{
    timespec spent = {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return double(spent.tv_sec) * 1e3 + double(spent.tv_nsec) / 1e6;
}

QString workspacePath()
{
    return QDir(g_path).filePath(QStringLiteral("workspace.json"));
}

// What no launch can do without: the file read and parsed (QJsonDocument) on one thread.
double readParseMs()
{
    QElapsedTimer clock;
    clock.start();
    QFile file(workspacePath());
    file.open(QIODevice::ReadOnly);
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    benchmark::DoNotOptimize(document.object().size());
    return double(clock.nsecsElapsed()) / 1e6;
}

// Processor time of the same file read, parsed and decoded into a workspace on one thread.
double readParseDecodeCpuMs()
{
    const double before = cpuMs();
    const Workspace workspace
        = Workspace::decode(Json::parseObject(FileStore::read(workspacePath()), Workspace::integerPaths()), SystemClock::instance().now());
    benchmark::DoNotOptimize(workspace.tasks.size());
    return cpuMs() - before;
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
        store = std::make_unique<Store>(g_path, SystemClock::instance(), &shanghai);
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
        BenchData::settle(50);
    }
    state.counters["tasks"] = g_tasks;
    state.counters["peak_rss_MB"] = peakRssMB();
}

// Sets `savedMs` to the time on `clock` at which the store tells its views of a change: it saves
// before it tells them.
void probeSaves(Launch &launch, const QElapsedTimer &clock, double &savedMs)
{
    launch.storeReady = [&clock, &savedMs](Store &store) {
        QObject::connect(&store, &Store::dataChanged, &store, [&clock, &savedMs] { savedMs = double(clock.nsecsElapsed()) / 1e6; });
    };
}

// Launches, then idles a moment as a user reads the list, so the store's launch work finishes.
// False, with the benchmark marked failed, when the list never painted.
bool launchAndIdle(Launch &launch, benchmark::State &state)
{
    if (launch.run() < 0) {
        state.SkipWithError("the task list never painted");
        return false;
    }
    BenchData::settle(200 + g_tasks / 100);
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
        BenchData::settle(50);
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
        probeSaves(*launch, clock, savedMs);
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
        BenchData::settle(50);
        state.counters["rss_ratio"] = rssMB() / rssLaunch;
        launch.reset();
    }
    state.counters["tasks"] = g_tasks;
    state.counters["peak_rss_MB"] = peakRssMB();
}

// The first and second edit after launch against a later one, in the window: at once after the
// list's first paint or after idling as a user reads the list (4 s at 100,000 tasks). Each edit
// changes a task of its own; "saved" runs until the store tells the views (it saves first),
// "shown" until the window has redrawn. The time is the first edit's "shown".
void BM_FirstEditsInWindow(benchmark::State &state)
{
    static constexpr int kEdits = 7;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        double savedMs = -1;
        auto launch = std::make_unique<Launch>();
        probeSaves(*launch, clock, savedMs);
        if (launch->run() < 0) {
            state.SkipWithError("the task list never painted");
            return;
        }
        if (state.range(0)) {
            BenchData::settle(std::max(1000, g_tasks / 25));
        }
        const QList<TaskItem> &tasks = launch->store->data().tasks;
        std::vector<double> saved;
        std::vector<double> shown;
        for (int i = 0; i < kEdits; ++i) {
            const QString id = tasks.at((tasks.size() / 2 + qsizetype(i) * 7919) % tasks.size()).id;
            clock.start();
            savedMs = -1;
            launch->store->updateTask(true, id, [&n](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++n); });
            QCoreApplication::processEvents();
            saved.push_back(savedMs);
            shown.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
        const auto laterMedian = [](const std::vector<double> &values) {
            std::vector<double> later(values.begin() + 2, values.end());
            std::sort(later.begin(), later.end());
            return later.at(later.size() / 2);
        };
        state.SetIterationTime(shown.at(0) / 1000.0);
        state.counters["first_saved_ms"] = saved.at(0);
        state.counters["second_saved_ms"] = saved.at(1);
        state.counters["later_saved_ms"] = laterMedian(saved);
        state.counters["first_shown_ms"] = shown.at(0);
        state.counters["second_shown_ms"] = shown.at(1);
        state.counters["later_shown_ms"] = laterMedian(shown);
        state.counters["first_ratio"] = shown.at(0) / laterMedian(shown);
        state.counters["second_ratio"] = shown.at(1) / laterMedian(shown);
        launch.reset();
        BenchData::settle(50);
    }
    state.counters["tasks"] = g_tasks;
}

std::pair<double, QList<QByteArray>> timeChild(const QString &option);

// The launch's processor time, every thread, against one thread reading, parsing and decoding
// the file, in the same repetition: until the list's first paint, and until the work the launch
// leaves to run after it (a second later) is done too. The time is the launch's to first paint.
void BM_LaunchCpu(benchmark::State &state)
{
    for (auto _ : state) {
        const double floorFaultsBefore = minorFaults();
        const double floorMs = readParseDecodeCpuMs();
        state.counters["floor_faults"] = minorFaults() - floorFaultsBefore;
        BenchData::settle(50);
        auto launch = std::make_unique<Launch>();
        const double faultsBefore = minorFaults();
        const double before = cpuMs();
        const double mainBefore = mainThreadCpuMs();
        if (launch->run() < 0) {
            state.SkipWithError("the task list never painted");
            return;
        }
        const double paintedMs = cpuMs() - before;
        state.counters["painted_faults"] = minorFaults() - faultsBefore;
        state.counters["painted_main_cpu_ms"] = mainThreadCpuMs() - mainBefore;
        BenchData::settle(1000);
        const double settledMs = cpuMs() - before;
        state.SetIterationTime(paintedMs / 1000.0);
        state.counters["floor_cpu_ms"] = floorMs;
        state.counters["painted_cpu_ms"] = paintedMs;
        state.counters["settled_cpu_ms"] = settledMs;
        state.counters["painted_ratio"] = paintedMs / floorMs;
        state.counters["settled_ratio"] = settledMs / floorMs;
        launch.reset();
        BenchData::settle(50);
        // The same pair in fresh processes, as the app starts: both pay for touching their memory
        // the first time, which this process, reusing what it freed, mostly does not.
        const auto [decodeMs, decoded] = timeChild(QStringLiteral("--decode-once="));
        const auto [paintMs, painted] = timeChild(QStringLiteral("--launch-once="));
        if (decoded.value(0) != "decoded" || painted.value(0) != "painted") {
            state.SkipWithError("a child never decoded or never painted");
            return;
        }
        state.counters["process_floor_cpu_ms"] = decoded.at(1).toDouble();
        state.counters["process_painted_cpu_ms"] = painted.at(1).toDouble();
        state.counters["process_ratio"] = painted.at(1).toDouble() / decoded.at(1).toDouble();
    }
    state.counters["tasks"] = g_tasks;
}

// Runs this program again with `option` (one of ours, naming the data directory) and waits for
// the first line it prints, "<word> <processor ms>". Returns the milliseconds from exec to that
// line and the line's fields; no fields when the child printed nothing of that form.
std::pair<double, QList<QByteArray>> timeChild(const QString &option)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), { option + g_path });
    QByteArray line;
    while (!line.contains('\n') && child.waitForReadyRead(60000)) {
        line += child.readAllStandardOutput();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(60000);
    const QList<QByteArray> fields = line.trimmed().split(' ');
    return { ms, fields.size() == 2 ? fields : QList<QByteArray>() };
}

// A whole launch in a process of its own, as the app starts: exec, the application, its fonts
// and translations, the store, the window, up to the list's first paint (the child reports it
// on its output). Against reading and parsing the file, in the same repetition: here, in this
// process ("floor"), and in a process of its own from exec ("process floor"). A fresh process
// touches all its memory for the first time, which a virtual machine's host may make several
// times dearer than reusing what this process freed: the second floor pays as the launch does.
void BM_ExecToFirstPaint(benchmark::State &state)
{
    for (auto _ : state) {
        const double floorMs = readParseMs();
        const auto [processFloorMs, parsed] = timeChild(QStringLiteral("--read-parse-once="));
        const auto [ms, painted] = timeChild(QStringLiteral("--launch-once="));
        if (parsed.value(0) != "parsed" || painted.value(0) != "painted") {
            state.SkipWithError("a child never parsed or never painted");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        state.counters["floor_ms"] = floorMs;
        state.counters["process_floor_ms"] = processFloorMs;
        state.counters["paint_ms"] = ms;
        state.counters["ratio"] = ms / floorMs;
        state.counters["process_ratio"] = ms / processFloorMs;
        state.counters["child_cpu_ms"] = painted.at(1).toDouble();
    }
    state.counters["tasks"] = g_tasks;
}

// The floor: the same file read and parsed into a QJsonDocument.
void BM_ReadParseFloor(benchmark::State &state)
{
    const QString path = QDir(g_path).filePath(QStringLiteral("workspace.json"));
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
BENCHMARK(BM_FirstEditsInWindow)->Arg(0)->Arg(1)->ArgName("idle")->Apply(BenchData::fiveLaunches);
BENCHMARK(BM_LaunchCpu)->Apply(BenchData::fiveLaunches);
BENCHMARK(BM_ExecToFirstPaint)->Apply(BenchData::fiveLaunches);

int main(int argc, char **argv)
{
    // "--tasks=N", "--launch-once=<directory>", "--read-parse-once=<directory>" and
    // "--decode-once=<directory>" (the children of BM_ExecToFirstPaint and BM_LaunchCpu) are
    // ours; Google Benchmark sees the rest.
    int kept = 0;
    const char *launchOnce = nullptr;
    const char *readParseOnce = nullptr;
    const char *decodeOnce = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--tasks=", 8) == 0) {
            g_tasks = std::atoi(argv[i] + 8);
        } else if (std::strncmp(argv[i], "--launch-once=", 14) == 0) {
            launchOnce = argv[i] + 14;
        } else if (std::strncmp(argv[i], "--read-parse-once=", 18) == 0) {
            readParseOnce = argv[i] + 18;
        } else if (std::strncmp(argv[i], "--decode-once=", 14) == 0) {
            decodeOnce = argv[i] + 14;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // The floors, from exec, with no application and no window: the file read and parsed, or
    // read, parsed and decoded on one thread. The child reports its processor time.
    const auto floorChild = [](const char *directory, double (*work)(), const char *word) {
        g_path = QString::fromLocal8Bit(directory);
        (void)work();
        std::printf("%s %.1f\n", word, cpuMs());
        std::fflush(stdout);
        return 0;
    };
    if (readParseOnce) {
        return floorChild(readParseOnce, &readParseMs, "parsed");
    }
    if (decodeOnce) {
        return floorChild(decodeOnce, &readParseDecodeCpuMs, "decoded");
    }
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
    if (launchOnce) {
        g_path = QString::fromLocal8Bit(launchOnce);
        Launch launch;
        const bool painted = launch.run() >= 0;
        std::printf(painted ? "painted %.1f\n" : "failed %.1f\n", cpuMs());
        std::fflush(stdout);
        return painted ? 0 : 1;
    }
    QTemporaryDir dir;
    g_path = dir.path();
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(BenchData::makeWorkspace(g_tasks), std::nullopt);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
