/*
 * Runs an indexed job over a shared atomic counter: each thread, the caller included, keeps
 * claiming the next index until none are left. threadsFor sizes the pool from the item count and
 * the machine's thread count.
 */
#include "data/core/parallel.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace Parallel {

void forEach(qsizetype count, qsizetype threads, const std::function<void(qsizetype)> &work)
{
    std::atomic<qsizetype> next { 0 };
    const auto drain = [&next, count, &work] {
        // next++ is atomic, so each index goes to exactly one thread, and every drain stops once
        // the counter passes count.
        for (qsizetype i = next++; i < count; i = next++) {
            work(i);
        }
    };
    std::vector<std::thread> workers;
    // The caller counts as one worker, so one fewer thread is started; with count 0, extra is -1
    // and no thread starts.
    const qsizetype extra = std::min(threads, count) - 1;
    workers.reserve(size_t(std::max(extra, qsizetype(0))));
    for (qsizetype i = 0; i < extra; ++i) {
        try {
            workers.emplace_back(drain);
        } catch (const std::system_error &) {
            break; // no more threads to be had: those started and this one do it all
        }
    }
    drain();
    for (std::thread &worker : workers) {
        worker.join();
    }
}

qsizetype threadsFor(qsizetype items, qsizetype perThread)
{
    // Example: 1000 items at 200 a thread gives 5, then clamped to 1 through the ideal thread
    // count; a perThread below 1 counts as 1.
    return std::clamp(items / std::max(perThread, qsizetype(1)), qsizetype(1), qsizetype(std::max(1, QThread::idealThreadCount())));
}

} // namespace Parallel
