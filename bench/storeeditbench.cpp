// One ordinary edit (mutate + stamp + save) against writing the same bytes with QSaveFile alone.
#include "data/filestore.h"
#include "data/store.h"
#include "data/systemclock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <benchmark/benchmark.h>

namespace {
const Instant kNow = Instant::fromSecondsSinceReference(800000000);

Workspace makeWorkspace(int taskCount)
{
    Workspace workspace;
    for (int f = 0; f < 20; ++f) {
        workspace.folders.append(TaskFolder { QStringLiteral("F%1").arg(f), QStringLiteral("文件夹%1").arg(f), QStringLiteral("blue") });
    }
    for (int i = 0; i < taskCount; ++i) {
        TaskItem task;
        task.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
        task.title = QStringLiteral("完成第%1项工作报告并提交给团队").arg(i);
        task.notes = (i % 2) ? QStringLiteral("记得附上数据表和会议纪要，周五之前确认。") : QString();
        if (i % 10 == 9) {
            const TaskItem &parent = workspace.tasks.at(i - 1);
            task.parentID = parent.id;
            task.folderID = parent.folderID;
        } else if (i % 4) {
            task.folderID = workspace.folders.at(i % 20).id;
        }
        task.priority = i % 4;
        if (i % 3 == 0) {
            task.start = kNow.addingSeconds(3600.0 * (i % 500));
            task.allDay = (i % 2) == 0;
        }
        task.createdAt = kNow.addingSeconds(-i * 17.25);
        task.updatedAt = task.createdAt;
        task.order = task.createdAt.secondsSince1970();
        workspace.tasks.append(task);
    }
    return workspace;
}

PlannerCalendar shanghai()
{
    return PlannerCalendar(QTimeZone("Asia/Shanghai"));
}

void BM_Edit(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(makeWorkspace(int(state.range(0))), std::nullopt);
    }
    Store store(dir.path(), SystemClock::instance(), &shanghai);
    if (state.range(1)) {
        store.ensureSyncReplica();
    }
    const QString id = store.data().tasks.at(store.data().tasks.size() / 2).id;
    int n = 0;
    for (auto _ : state) {
        store.updateTask(true, id, [&n](TaskItem &task) { task.title = QStringLiteral("改过的标题 %1").arg(++n); });
    }
    state.counters["bytes"] = double(QFileInfo(QDir(dir.path()).filePath(QStringLiteral("workspace.json"))).size());
    if (store.status() != QStringLiteral("所有更改已保存")) {
        state.SkipWithError("save failed");
    }
}

void BM_SaveFileFloor(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        Store seed(dir.path(), SystemClock::instance(), &shanghai);
        seed.writeWorkspace(makeWorkspace(int(state.range(0))), std::nullopt);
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
} // namespace

BENCHMARK(BM_SaveFileFloor)->ArgsProduct({ { 1000, 10000, 100000 }, { 0, 1 } })->ArgNames({ "tasks", "replica" })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Edit)->ArgsProduct({ { 1000, 10000, 100000 }, { 0, 1 } })->ArgNames({ "tasks", "replica" })->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
