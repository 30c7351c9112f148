#include "heldwrite.h"

#include <chrono>

HeldWrite::~HeldWrite()
{
    release();
}

void HeldWrite::hold()
{
    std::unique_lock lock(m_mutex);
    // Not a timing assumption: only keeps a test of code that never releases from hanging.
    m_released.wait_for(lock, std::chrono::seconds(30), [this] { return m_isReleased; });
}

void HeldWrite::release()
{
    const std::lock_guard lock(m_mutex);
    m_isReleased = true;
    m_released.notify_all();
}
