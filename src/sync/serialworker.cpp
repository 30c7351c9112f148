/*
 * Runs queued jobs on one thread that shares a Queue with the worker through a shared_ptr, so a
 * detached thread still owns the mutex, conditions and flags after the worker is gone. post
 * appends under the lock. The thread pops jobs in order and runs each one with the lock released.
 * The destructor drops pending jobs, sets stop, then joins or detaches the thread.
 */
#include "sync/serialworker.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

struct SerialWorker::Queue
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::deque<std::function<void()>> jobs;
    bool stop = false;
    bool done = false;
};

SerialWorker::SerialWorker()
    : m_queue(std::make_shared<Queue>())
{
    m_thread = std::thread([queue = m_queue] {
        std::unique_lock lock(queue->mutex);
        while (true) {
            // Stop is checked before jobs, so jobs still queued when stop is set never start.
            queue->wake.wait(lock, [&queue] { return queue->stop || !queue->jobs.empty(); });
            if (queue->stop) {
                break;
            }
            std::function<void()> job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
            // Releasing the lock around the job lets post() queue more while it runs.
            lock.unlock();
            job();
            // The job and its captures are destroyed before the lock is retaken, never under the
            // mutex.
            job = nullptr;
            lock.lock();
        }
        queue->done = true;
        queue->finished.notify_all();
    });
}

SerialWorker::~SerialWorker()
{
    std::deque<std::function<void()>> dropped;
    bool done = false;
    {
        std::unique_lock lock(m_queue->mutex);
        m_queue->stop = true;
        // Pending jobs move to a local deque and are destroyed on this thread when it ends, not
        // run.
        dropped.swap(m_queue->jobs);
        m_queue->wake.notify_all();
        done = m_queue->finished.wait_for(lock, std::chrono::milliseconds(kQuitWaitMilliseconds), [this] { return m_queue->done; });
    }
    if (done) {
        m_thread.join();
    } else {
        // The detached thread keeps the Queue alive through its own shared_ptr copy.
        m_thread.detach();
    }
}

void SerialWorker::post(std::function<void()> job)
{
    std::lock_guard lock(m_queue->mutex);
    m_queue->jobs.push_back(std::move(job));
    m_queue->wake.notify_one();
}
