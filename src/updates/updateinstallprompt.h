#pragma once

#include "updateengine.h"

#include <functional>

// The updater's own question before it downloads and installs a release: a window-modal alert
// over the active window, answered later through `answer`.
namespace UpdateInstallPrompt {

void ask(const UpdateItem &item, std::function<void(bool install)> answer);

} // namespace UpdateInstallPrompt
