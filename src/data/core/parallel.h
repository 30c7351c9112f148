#pragma once

#include <QtGlobal>

#include <functional>

namespace Parallel {

// Runs `work(i)` once for every i in [0, count), spread over up to `threads` threads of which
// the calling one is the first, and returns when every call has returned. Calls take the next
// i in turn, so a slow one does not hold the others up. `work` must not throw.
void forEach(qsizetype count, qsizetype threads, const std::function<void(qsizetype)> &work);

// The threads worth starting for `items` that each take about the same time, at `perThread`
// items a thread or more, and no more than the machine runs at once.
[[nodiscard]] qsizetype threadsFor(qsizetype items, qsizetype perThread);

} // namespace Parallel
