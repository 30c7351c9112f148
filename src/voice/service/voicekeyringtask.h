#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>

class QThreadPool;

// Keyring calls off the interface thread: a keyring may take seconds to answer (a locked
// collection waits for its unlock prompt), and the window must stay responsive meanwhile.
namespace VoiceKeyringTask {

// The one worker thread of these calls: they run one at a time, in the order they were asked for.
[[nodiscard]] QThreadPool &pool();
void startOnPool(std::function<void()> job);

// Runs `work` on the keyring thread and hands its result to `done` on `context`'s thread.
// Nothing is handed over once `context` is gone; the call itself still ends (the keyring
// backends are bounded). `work` must report failures in its result rather than throw.
template<typename Result>
void run(QObject *context, std::function<Result()> work, std::function<void(Result)> done)
{
    auto promise = std::make_shared<QPromise<Result>>();
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0) {
            done(watcher->result());
        }
    });
    watcher->setFuture(promise->future());
    promise->start();
    startOnPool([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            // A result that cannot be produced is none: `done` is not called.
        }
        promise->finish();
    });
}

} // namespace VoiceKeyringTask
