// Merge of three devices' 10,000-task snapshots with 10 % concurrent field edits, and the
// materialisation of the result.
#include "data/sync/syncsnapshot.h"
#include "data/core/uuidtext.h"

#include <benchmark/benchmark.h>

namespace {
// Tasks are spread round-robin with i % kTasks style indexing elsewhere, so each merge input holds
// all 10,000 tasks.
constexpr int kTasks = 10000;
// Tasks are assigned to folders with i % kFolders, so each of the 20 folders holds 500 tasks.
constexpr int kFolders = 20;
constexpr double kStart = 1704067200.0; // 2024-01-01 UTC, seconds since 1970

// One replica: its id, the workspace it shows, and the snapshot that records its edits;
// editTenPercent moves both forward together.
struct Device
{
    QUuid id;
    Workspace workspace;
    SyncSnapshot snapshot;
};

// Every third task has notes, every even task has a start and every fourth is all-day, so task 6
// gets notes, folder 6, priority 2, a start 6 hours after kStart and a timed start; order and
// createdAt both rise with i.
Workspace makeBase()
{
    Workspace workspace;
    for (int i = 0; i < kFolders; ++i) {
        workspace.folders.append(TaskFolder { UuidText::generate(), QStringLiteral("文件夹%1").arg(i), QStringLiteral("blue") });
    }
    for (int i = 0; i < kTasks; ++i) {
        TaskItem task;
        task.id = UuidText::generate();
        task.title = QStringLiteral("任务 %1：整理本周的会议记录").arg(i);
        task.notes = i % 3 == 0 ? QStringLiteral("备注内容") : QString();
        task.folderID = workspace.folders.at(i % kFolders).id;
        task.priority = i % 4;
        if (i % 2 == 0) {
            task.start = Instant::fromSecondsSince1970(kStart + i * 3600.0);
            task.allDay = i % 4 == 0;
        }
        task.createdAt = Instant::fromSecondsSince1970(kStart - 86400 + i);
        task.updatedAt = task.createdAt;
        task.order = kStart + i;
        workspace.tasks.append(task);
    }
    return workspace;
}

// Each device changes 10 % of the tasks in ten edits; the devices touch the same tasks, so the
// merge resolves concurrent edits of one field as well as of different fields.
void editTenPercent(Device &device, int variant, double clockOffset)
{
    for (int batch = 0; batch < 10; ++batch) {
        Workspace next = device.workspace;
        // i takes batch, batch + 100, and so on, giving 100 tasks per batch and 1,000 per device;
        // variant does not change the set, so all three devices edit the same tasks.
        for (int i = batch; i < kTasks; i += 100) {
            // This is (i % 1000) * 10 + i / 1000, one distinct index per i, so no task is edited
            // twice in one batch; i = 1003 gives 30 + 1 = 31, and i = 105 gives 1050.
            TaskItem &task = next.tasks[i * 10 % kTasks + (i / 1000)];
            // Device 0 stamps from kStart, device 1 from 10 seconds later and device 2 from 20
            // seconds later, so the devices' stamps never tie.
            const Instant now = Instant::fromSecondsSince1970(kStart + clockOffset + batch);
            // Variants 0 and 1 both change the title, which is the concurrent edit of one field;
            // variant 2 only touches timing, which is a different field.
            if (variant == 0) {
                task.title += QStringLiteral("（甲）");
            } else if (variant == 1) {
                task.priority = (task.priority + 1) % 4;
                task.title += QStringLiteral("（乙）");
            } else {
                task.start = now;
                task.end = now.addingSeconds(1800);
                task.allDay = false;
            }
            task.updatedAt = now;
        }
        // The call takes the workspace before and after the batch, so it runs before
        // device.workspace is replaced.
        device.snapshot.recordLocalEdits(device.workspace, next, device.id, Instant::fromSecondsSince1970(kStart + clockOffset + batch));
        device.workspace = next;
    }
}

struct Fixture
{
    QList<Device> devices;
    SyncSnapshot merged;

    Fixture()
    {
        const Workspace base = makeBase();
        // Only the first device starts from the base; the others start empty and take the same
        // task ids by merging its snapshot and materialising it.
        Device first { QUuid::createUuid(), base, {} };
        first.snapshot = SyncSnapshot::seed(base, first.id);
        devices.append(first);
        for (int i = 0; i < 2; ++i) {
            Device device { QUuid::createUuid(), Workspace(), {} };
            device.snapshot = SyncSnapshot::seed(device.workspace, device.id).merging(first.snapshot);
            device.workspace = device.snapshot.materialize(device.workspace);
            devices.append(device);
        }
        for (int i = 0; i < 3; ++i) {
            editTenPercent(devices[i], i, 10.0 * i);
        }
        // Built once here for the materialise and round-trip benchmarks and for the counters.
        merged = devices[0].snapshot.merging(devices[1].snapshot).merging(devices[2].snapshot);
    }
};

const Fixture &fixture()
{
    // A function-local static, so the fixture is built on the first call, outside any timed loop,
    // and shared by every benchmark in the process.
    static const Fixture instance;
    return instance;
}

void BM_MergeThreeDevices(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        SyncSnapshot merged = f.devices[0].snapshot.merging(f.devices[1].snapshot).merging(f.devices[2].snapshot);
        benchmark::DoNotOptimize(merged);
    }
    // Counters are computed after the loop, so their encoding is not timed.
    state.counters["snapshotBytes"] = double(f.devices[0].snapshot.toJson().size());
    state.counters["mergedBytes"] = double(f.merged.toJson().size());
    state.counters["taskRecords"] = double(f.merged.tasks.size());
}
BENCHMARK(BM_MergeThreeDevices)->Unit(benchmark::kMillisecond);

void BM_Materialize(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        Workspace workspace = f.merged.materialize(f.devices[0].workspace);
        benchmark::DoNotOptimize(workspace);
    }
    state.counters["tasks"] = double(f.merged.materialize(f.devices[0].workspace).tasks.size());
}
BENCHMARK(BM_Materialize)->Unit(benchmark::kMillisecond);

void BM_SnapshotFileRoundTrip(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        // Both the encode and the decode are inside the timed loop.
        SyncSnapshot read = SyncSnapshot::fromJson(f.merged.toJson());
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_SnapshotFileRoundTrip)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
