#pragma once

#include <functional>
#include <memory>
#include <thread>

// One thread that runs posted jobs one at a time, in order. Jobs must capture values only:
// at destruction the worker waits at most two seconds for the running job (a read on a dead
// network mount can block for minutes), then leaves that thread to finish on its own.
class SerialWorker
{
public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    void post(std::function<void()> job);

    static constexpr int kQuitWaitMilliseconds = 2000;

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;
    std::thread m_thread;
};
