#pragma once

#include "sync/pullmemory.h"
#include "sync/serialworker.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The folder worker: all file work in a sync folder runs here, one job at a time, never on the
// main thread, so a slow listing or a stuck network mount never freezes the window. Results
// come back on the main thread to a context object and are dropped when that object is gone.
class CloudSyncFolder : public QObject
{
    Q_OBJECT

public:
    template<typename R>
    struct Result
    {
        std::optional<R> value;
        std::exception_ptr error;
    };

    explicit CloudSyncFolder(QObject *parent = nullptr);
    ~CloudSyncFolder() override;

    // Runs `work` on the worker; then `done` on this object's thread while `context` lives.
    // `work` must capture values only (it may outlive everything at quit).
    template<typename R>
    void run(QObject *context, std::function<R()> work, std::function<void(const Result<R> &)> done)
    {
        m_worker.post([work = std::move(work), done = std::move(done), context = QPointer<QObject>(context), mailbox = m_mailbox]() {
            auto result = std::make_shared<Result<R>>();
            try {
                result->value = work();
            } catch (...) {
                result->error = std::current_exception();
            }
            mailbox->deliver([context, done, result] {
                if (context) {
                    done(*result);
                }
            });
        });
    }

    // What the last pull read; used by jobs on the worker only (apart from its counters).
    [[nodiscard]] const std::shared_ptr<PullMemory> &pullMemory() const { return m_pullMemory; }

private:
    // Where finished jobs post their completion; emptied before this object dies, so a job
    // that ends later posts nowhere.
    struct Mailbox
    {
        std::mutex mutex;
        QObject *receiver = nullptr;

        void deliver(std::function<void()> completion)
        {
            std::lock_guard lock(mutex);
            if (receiver) {
                QMetaObject::invokeMethod(receiver, std::move(completion), Qt::QueuedConnection);
            }
        }
    };

    std::shared_ptr<Mailbox> m_mailbox;
    std::shared_ptr<PullMemory> m_pullMemory = std::make_shared<PullMemory>();
    SerialWorker m_worker;
};
