#pragma once

#include "shell/moduleviews.h"

class Store;

namespace AppViews {

// The sidebar, task pane, task detail and calendar pane over `store`, as the app builds them.
// The app adds its voice entry and preferences sheet; the launch benchmark builds the same
// window without them.
[[nodiscard]] ModuleViews make(Store &store);

} // namespace AppViews
