// Reading and writing workspace documents against Qt's own JSON parse and serialise of the same bytes.
#include "data/workspace.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {
const Instant kNow = Instant::fromSecondsSinceReference(800000000);

// Chinese titles and notes, a tenth sub-tasks, a third scheduled.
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
            task.start = kNow.addingSeconds(3600.0 * (i % 500) + 0.123456);
            task.allDay = (i % 2) == 0;
            if (i % 6 == 0) {
                task.end = task.start->addingSeconds(5400);
            }
        }
        task.createdAt = kNow.addingSeconds(-i * 17.25);
        task.updatedAt = kNow.addingSeconds(-i * 3.5);
        task.order = task.createdAt.secondsSince1970();
        workspace.tasks.append(task);
    }
    return workspace;
}

QByteArray bytesOf(const Workspace &workspace)
{
    return QJsonDocument(workspace.encode()).toJson(QJsonDocument::Indented);
}

void BM_QtParseFloor(benchmark::State &state)
{
    const QByteArray bytes = bytesOf(makeWorkspace(int(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_Decode(benchmark::State &state)
{
    const QByteArray bytes = bytesOf(makeWorkspace(int(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Workspace::decode(QJsonDocument::fromJson(bytes).object(), kNow));
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_QtSerializeFloor(benchmark::State &state)
{
    const QByteArray bytes = bytesOf(makeWorkspace(int(state.range(0))));
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Indented));
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_Encode(benchmark::State &state)
{
    const Workspace workspace = makeWorkspace(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = QJsonDocument(workspace.encode()).toJson(QJsonDocument::Indented);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
}

// The path files take: streamed with sorted keys, no QJsonObject in between.
void BM_Write(benchmark::State &state)
{
    const Workspace workspace = makeWorkspace(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = workspace.toJson(JsonWriter::Format::Indented);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
}

void BM_Validate(benchmark::State &state)
{
    const Workspace workspace = makeWorkspace(int(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(&workspace.validate());
    }
}
} // namespace

BENCHMARK(BM_QtParseFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSerializeFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
