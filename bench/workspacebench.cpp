// Reading and writing workspace documents against Qt's own JSON parse and serialise of the same bytes.
#include "benchdata.h"
#include "data/model/workspace.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

namespace {
// The fixed instant given to every decode.
const Instant kNow = Instant::fromSecondsSinceReference(800000000);

// Builds a QJsonObject and serialises it indented; this is the input for the parse benchmarks.
QByteArray bytesOf(const Workspace &workspace)
{
    return QJsonDocument(workspace.encode()).toJson(QJsonDocument::Indented);
}

// Qt's parse alone, with no Workspace built.
void BM_QtParseFloor(benchmark::State &state)
{
    const QByteArray bytes = bytesOf(BenchData::makeWorkspace(int(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_Decode(benchmark::State &state)
{
    const QByteArray bytes = bytesOf(BenchData::makeWorkspace(int(state.range(0))));
    for (auto _ : state) {
        // Times Qt's parse plus decode; subtracting BM_QtParseFloor leaves the decode's own cost.
        benchmark::DoNotOptimize(Workspace::decode(QJsonDocument::fromJson(bytes).object(), kNow));
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_QtSerializeFloor(benchmark::State &state)
{
    const QByteArray bytes = bytesOf(BenchData::makeWorkspace(int(state.range(0))));
    // Parsed once outside the loop, so only serialising is timed.
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(document.toJson(QJsonDocument::Indented));
    }
    state.counters["bytes"] = double(bytes.size());
}

void BM_Encode(benchmark::State &state)
{
    const Workspace workspace = BenchData::makeWorkspace(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        // Goes through a QJsonObject and then serialises, unlike BM_Write.
        const QByteArray bytes = QJsonDocument(workspace.encode()).toJson(QJsonDocument::Indented);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(size);
}

// The path files take: streamed with sorted keys, no QJsonObject in between.
void BM_Write(benchmark::State &state)
{
    const Workspace workspace = BenchData::makeWorkspace(int(state.range(0)));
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
    const Workspace workspace = BenchData::makeWorkspace(int(state.range(0)));
    for (auto _ : state) {
        // validate returns an lvalue, so its address is passed to keep the call from being
        // dropped.
        benchmark::DoNotOptimize(&workspace.validate());
    }
}
} // namespace

// Each benchmark below runs at 1,000, 10,000 and 100,000 tasks.
BENCHMARK(BM_QtParseFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSerializeFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Validate)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
