#pragma once

#include "data/model/workspace.h"

namespace BenchData {

// A realistic workspace: 20 folders, Chinese titles and notes, a tenth of the tasks sub-tasks,
// a third scheduled.
// Dates lie around `now`.
[[nodiscard]] Workspace makeWorkspace(int taskCount, Instant now = Instant::fromSecondsSinceReference(800000000));

} // namespace BenchData
