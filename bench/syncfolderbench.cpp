// One pull of a sync folder holding three devices' 10,000-task files plus one publish of our
// file, against the floor of the same work: QFile::readAll of the same bytes and the engine's
// merge, nothing else.
#include "benchdata.h"

#include "sync/cancelflag.h"
#include "sync/syncfolderfiles.h"

#include "data/core/uuidtext.h"
#include "data/sync/localsyncreplica.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
constexpr int kTasks = 10000;

struct Fixture
{
    QTemporaryDir root;
    QString folder;
    QList<QUuid> devices;
    LocalSyncReplica ours;

    Fixture()
    {
        QDir(root.path()).mkdir(SyncFolderFiles::folderName());
        folder = root.filePath(SyncFolderFiles::folderName());
        for (int i = 0; i < 3; ++i) {
            const QUuid device = *UuidText::parse(QStringLiteral("AAAAAAAA-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')));
            devices.append(device);
            // The devices know the same tasks, each with its own later edits.
            const Workspace workspace = BenchData::makeWorkspace(kTasks, Instant::fromSecondsSinceReference(800000000 + 1000.0 * i));
            const SyncSnapshot snapshot = SyncSnapshot::seed(workspace, device);
            QFile file(folder + u'/' + SyncFolderFiles::deviceFileName(device));
            if (!file.open(QIODevice::WriteOnly) || file.write(snapshot.toJson()) < 0) {
                std::abort();
            }
            if (i == 0) {
                ours = LocalSyncReplica { device, snapshot };
            }
        }
        // Our replica after merging the others: what the cycle publishes.
        ours.snapshot = SyncFolderFiles::pull(folder, ours.device, makeCancelFlag()).snapshot;
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_PullThreeDevicesAndPublish(benchmark::State &state)
{
    Fixture &f = fixture();
    const CancelFlag cancel = makeCancelFlag();
    for (auto _ : state) {
        CloudPull pull = SyncFolderFiles::pull(f.folder, f.ours.device, cancel);
        benchmark::DoNotOptimize(pull);
        SyncFolderFiles::publish(f.ours, f.folder, cancel);
    }
    state.counters["taskRecords"] = double(f.ours.snapshot.tasks.size());
}
BENCHMARK(BM_PullThreeDevicesAndPublish)->Unit(benchmark::kMillisecond);

void BM_PullThreeDevices(benchmark::State &state)
{
    Fixture &f = fixture();
    const CancelFlag cancel = makeCancelFlag();
    for (auto _ : state) {
        CloudPull pull = SyncFolderFiles::pull(f.folder, f.ours.device, cancel);
        benchmark::DoNotOptimize(pull);
    }
}
BENCHMARK(BM_PullThreeDevices)->Unit(benchmark::kMillisecond);

// The floor: the same bytes read with QFile::readAll, decoded and merged.
void BM_ReadAllAndMerge(benchmark::State &state)
{
    Fixture &f = fixture();
    qint64 bytes = 0;
    for (auto _ : state) {
        SyncSnapshot merged;
        bytes = 0;
        for (const QUuid &device : std::as_const(f.devices)) {
            QFile file(f.folder + u'/' + SyncFolderFiles::deviceFileName(device));
            if (!file.open(QIODevice::ReadOnly)) {
                std::abort();
            }
            const QByteArray json = file.readAll();
            bytes += json.size();
            merged = merged.merging(SyncSnapshot::fromJson(json));
        }
        benchmark::DoNotOptimize(merged);
    }
    state.counters["bytesRead"] = double(bytes);
}
BENCHMARK(BM_ReadAllAndMerge)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
