#pragma once

#include <atomic>
#include <exception>
#include <memory>

// Cooperative cancellation shared between a sync cycle on the main thread and its file work on
// the folder worker: the restart sets it, the work tests it at its check points.
using CancelFlag = std::shared_ptr<std::atomic_bool>;

[[nodiscard]] inline CancelFlag makeCancelFlag()
{
    return std::make_shared<std::atomic_bool>(false);
}

// Thrown at a check point of cancelled work; the cycle drops it silently.
class SyncCancelled : public std::exception
{
public:
    [[nodiscard]] const char *what() const noexcept override { return "cancelled"; }
};

inline void throwIfCancelled(const CancelFlag &flag)
{
    if (flag && flag->load()) {
        throw SyncCancelled();
    }
}
