#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <thread>

// While alive, runs `onWrite` in every atomic write of a file named `fileName` that a thread
// other than the one that made this object writes (a remote merge writes there), before any
// byte is written, with the number of such writes so far, this one included. Tests hold the
// write there (HeldWrite) to act while a merge runs, or change the disk under it.
class WorkerWrites
{
public:
    explicit WorkerWrites(const QString &fileName, std::function<void(int count)> onWrite = {});
    ~WorkerWrites();
    WorkerWrites(const WorkerWrites &) = delete;
    WorkerWrites &operator=(const WorkerWrites &) = delete;

    [[nodiscard]] int count() const { return m_count.load(); }

private:
    std::thread::id m_home = std::this_thread::get_id();
    std::atomic<int> m_count = 0;
};
