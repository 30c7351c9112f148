#pragma once

#include "data/model/workspace.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace BenchData {

// A realistic workspace: 20 folders, Chinese titles and notes, a tenth of the tasks sub-tasks,
// a third scheduled.
// Dates lie around `now`.
[[nodiscard]] Workspace makeWorkspace(int taskCount, Instant now = Instant::fromSecondsSinceReference(800000000));

// Idles in the event loop as the app does between a user's actions: asleep, not spinning, so
// the threads the launch left running have the processor.
void settle(int milliseconds);

// For benchmarks that launch afresh in each repetition: one iteration a repetition, five
// repetitions, the time set by the benchmark, and min and median beside the mean.
void fiveLaunches(benchmark::internal::Benchmark *benchmark);

} // namespace BenchData
