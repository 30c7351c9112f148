#pragma once

#include <condition_variable>
#include <mutex>

// A slow disk: hold(), called from a FileStore write hook, keeps the writing thread from
// writing until release(). The destructor releases.
class HeldWrite
{
public:
    HeldWrite() = default;
    HeldWrite(const HeldWrite &) = delete;
    HeldWrite &operator=(const HeldWrite &) = delete;
    ~HeldWrite();

    void hold();
    void release();

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_isReleased = false;
};
