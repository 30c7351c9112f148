#include "voice/service/voicekeyringbackend.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QStringDecoder>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "tamsel.voice.keyring")

using Status = VoiceKeyBackend::Status;
using Found = VoiceKeyBackend::Found;

// One operation handed to the keyring thread; its caller waits for `finish` or gives up.
class Request
{
public:
    using Operation = std::function<void(const std::shared_ptr<Request> &)>;

    explicit Request(Operation operation)
        : m_operation(std::move(operation))
    {
    }

    void start(const std::shared_ptr<Request> &self) { m_operation(self); }

    void finish(Found found)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (m_done) {
                return;
            }
            m_done = true;
            m_found = std::move(found);
        }
        m_ready.notify_all();
    }

    // The result, or Failed when none came within `bound`; then the request is abandoned.
    Found wait(std::chrono::milliseconds bound)
    {
        std::unique_lock lock(m_mutex);
        if (!m_ready.wait_for(lock, bound, [this] { return m_done; })) {
            m_abandoned = true;
            return {};
        }
        return m_found;
    }

    bool isAbandoned()
    {
        const std::lock_guard lock(m_mutex);
        return m_abandoned;
    }

private:
    Operation m_operation;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_done = false;
    bool m_abandoned = false;
    Found m_found;
};

// The process's one keyring thread. QtKeychain queues its jobs in a singleton that lives in the
// thread of the first job, so every job of the process runs here, one at a time.
class KeyringThread
{
public:
    static KeyringThread &instance()
    {
        // Never destroyed: the thread is stopped by the application's post routine, and a
        // request made after that fails within its bound.
        static KeyringThread *thread = new KeyringThread;
        return *thread;
    }

    Found run(Request::Operation operation, std::chrono::milliseconds bound)
    {
        if (m_stopped.load() || !QCoreApplication::instance()) {
            return {};
        }
        auto request = std::make_shared<Request>(std::move(operation));
        QMetaObject::invokeMethod(
            m_context,
            [this, request] {
                m_queue.push_back(request);
                pump();
            },
            Qt::QueuedConnection);
        return request->wait(bound);
    }

private:
    KeyringThread()
    {
        m_thread.setObjectName(QStringLiteral("keyring"));
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        qAddPostRoutine(&KeyringThread::stop);
    }

    static void stop()
    {
        KeyringThread &self = instance();
        self.m_stopped.store(true);
        self.m_thread.quit();
        self.m_thread.wait();
    }

    // Keyring thread only.
    void pump()
    {
        while (!m_busy && !m_queue.empty()) {
            std::shared_ptr<Request> next = std::move(m_queue.front());
            m_queue.pop_front();
            if (next->isAbandoned()) {
                continue;
            }
            // Kept alive by the handlers of its jobs until it finishes.
            m_busy = true;
            next->start(next);
        }
    }

public:
    // Keyring thread only: the running request has finished.
    void release()
    {
        m_busy = false;
        // Queued, so a job's finished handler has returned before the next job starts.
        QMetaObject::invokeMethod(
            m_context, [this] { pump(); }, Qt::QueuedConnection);
    }

    QObject *context() const { return m_context; }

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    std::atomic_bool m_stopped = false;
    std::deque<std::shared_ptr<Request>> m_queue;
    bool m_busy = false;
};

Status statusOf(const QKeychain::Job &job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return Status::Success;
    case QKeychain::EntryNotFound:
        return Status::ItemNotFound;
    default:
        // The keyring's own words go to the log only; they never hold the secret.
        qCWarning(lcKeyring) << "keyring job failed:" << job.error() << job.errorString();
        return Status::Failed;
    }
}

// Ends a request from the keyring thread and lets the next one start.
void complete(const std::shared_ptr<Request> &request, Found found)
{
    request->finish(std::move(found));
    KeyringThread::instance().release();
}

template<typename Job>
Job *makeJob(const VoiceKeyQuery &query)
{
    auto *job = new Job(query.service);
    job->setAutoDelete(true);
    // Plain-text storage in a settings file is never an option for a secret.
    job->setInsecureFallback(false);
    job->setKey(query.account);
    return job;
}

void startRead(const VoiceKeyQuery &query, std::function<void(Found)> done)
{
    auto *job = makeJob<QKeychain::ReadPasswordJob>(query);
    QObject::connect(job, &QKeychain::Job::finished, KeyringThread::instance().context(), [done = std::move(done)](QKeychain::Job *finished) {
        Found found;
        found.status = statusOf(*finished);
        if (found.status == Status::Success) {
            found.data = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
        }
        done(std::move(found));
    });
    job->start();
}

void startWrite(const VoiceKeyQuery &query, const QByteArray &data, std::function<void(Status)> done)
{
    auto *job = makeJob<QKeychain::WritePasswordJob>(query);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(data);
    if (decoder.hasError()) {
        job->setBinaryData(data);
    } else {
        // Stored as text, so other keyring tools show the key itself.
        job->setTextData(text);
    }
    QObject::connect(job, &QKeychain::Job::finished, KeyringThread::instance().context(),
                     [done = std::move(done)](QKeychain::Job *finished) { done(statusOf(*finished)); });
    job->start();
}

} // namespace

VoiceKeyringBackend::VoiceKeyringBackend(std::chrono::milliseconds bound)
    : m_bound(bound)
{
    // Starts the keyring thread from the constructing thread (the main thread in the app)
    // rather than from whichever worker reads the key first.
    (void)KeyringThread::instance();
}

VoiceKeyBackend::Found VoiceKeyringBackend::find(const VoiceKeyQuery &query)
{
    return KeyringThread::instance().run(
        [query](const std::shared_ptr<Request> &request) { startRead(query, [request](Found found) { complete(request, std::move(found)); }); }, m_bound);
}

VoiceKeyBackend::Status VoiceKeyringBackend::update(const VoiceKeyQuery &query, const QByteArray &data)
{
    // QtKeychain only writes (adding when absent), so an update first checks that the item exists.
    return KeyringThread::instance()
        .run(
            [query, data](const std::shared_ptr<Request> &request) {
                startRead(query, [query, data, request](Found found) {
                    if (found.status != Status::Success) {
                        complete(request, { found.status, std::nullopt });
                        return;
                    }
                    if (request->isAbandoned()) {
                        complete(request, {});
                        return;
                    }
                    startWrite(query, data, [request](Status status) { complete(request, { status, std::nullopt }); });
                });
            },
            m_bound)
        .status;
}

VoiceKeyBackend::Status VoiceKeyringBackend::add(const VoiceKeyQuery &query, const QByteArray &data)
{
    return KeyringThread::instance()
        .run(
            [query, data](const std::shared_ptr<Request> &request) {
                startWrite(query, data, [request](Status status) { complete(request, { status, std::nullopt }); });
            },
            m_bound)
        .status;
}

VoiceKeyBackend::Status VoiceKeyringBackend::remove(const VoiceKeyQuery &query)
{
    return KeyringThread::instance()
        .run(
            [query](const std::shared_ptr<Request> &request) {
                auto *job = makeJob<QKeychain::DeletePasswordJob>(query);
                QObject::connect(job, &QKeychain::Job::finished, KeyringThread::instance().context(), [request](QKeychain::Job *finished) {
                    complete(request, { statusOf(*finished), std::nullopt });
                });
                job->start();
            },
            m_bound)
        .status;
}
