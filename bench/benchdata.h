#pragma once

#include "data/workspace.h"

namespace BenchData {

// A realistic workspace: 20 folders, Chinese titles and notes, a tenth of the tasks sub-tasks,
// a third scheduled.
[[nodiscard]] Workspace makeWorkspace(int taskCount);

} // namespace BenchData
