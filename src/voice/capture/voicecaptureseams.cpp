/*
 * Defines the out-of-line destructors of the seam interfaces, the speech key's throwing accessor,
 * the production scheduler and the uptime clock. The scheduler backs each call with a precise
 * single-shot QTimer that is a child of the scheduler. The returned handle stops and disconnects
 * that timer and deletes it later. The uptime clock starts on its first use.
 */
#include "voice/capture/voicecaptureseams.h"

#include "data/model/dataissue.h"

#include <QElapsedTimer>
#include <QTimer>

VoiceCaptureSession::~VoiceCaptureSession() = default;
VoiceCaptureMeter::~VoiceCaptureMeter() = default;
VoiceCaptureTimer::~VoiceCaptureTimer() = default;
VoiceCaptureScheduler::~VoiceCaptureScheduler() = default;

QString VoiceCaptureSpeechKey::value() const
{
    // A keyring failure wins over the key, so a caller of value() is stopped with the keyring's
    // message instead of going on with an empty key.
    if (failure) {
        throw DataIssue(*failure);
    }
    return key;
}

namespace {
class PreciseTimer final : public VoiceCaptureTimer
{
public:
    explicit PreciseTimer(QTimer *timer)
        : m_timer(timer)
    {
    }

    ~PreciseTimer() override
    {
        if (m_timer) {
            m_timer->stop();
            m_timer->disconnect();
            // The timer may be emitting right now: the call being run can cancel itself.
            m_timer->deleteLater();
        }
    }

private:
    // The timer is a child of the scheduler, so if the scheduler is destroyed first this pointer
    // becomes null and the destructor leaves the already deleted timer alone.
    QPointer<QTimer> m_timer;
};
} // namespace

std::unique_ptr<VoiceCaptureTimer> PreciseVoiceCaptureScheduler::schedule(std::chrono::milliseconds delay, std::function<void()> call)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(delay);
    // The timer itself is the connection's context, so the call goes away with the timer or with
    // its disconnect() in the handle's destructor.
    connect(timer, &QTimer::timeout, timer, [call = std::move(call)] { call(); });
    timer->start();
    return std::make_unique<PreciseTimer>(timer);
}

double voiceCaptureUptime()
{
    // A function-local static is initialised once, even across threads. Uptime therefore counts
    // from the first call, not from process start.
    static const QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return static_cast<double>(started.nsecsElapsed()) / 1e9;
}
