#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <variant>

class Clock;

// Everything the voice capture controller does to the outside world goes through these types,
// so that the microphone, the recogniser, the keyring, the chat service and time can be replaced
// by fakes and stepped by hand.

// --- Speech session ---

// One measured window of audio with the five band amplitudes.
struct VoiceCaptureFeatures
{
    double rms = 0;
    double duration = 0;
    std::array<double, 5> bands {};
};

// A measured window without bands.
struct VoiceCaptureLevel
{
    double rms = 0;
    double duration = 0;
};

// The whole transcript so far and whether the recogniser marked it final.
struct VoiceCaptureWords
{
    QString text;
    bool isFinal = false;
};

// A recogniser error as domain and code, with the Chinese message shown for it.
struct VoiceCaptureFailure
{
    QString domain;
    qint64 code = 0;
    QString message;
};

using VoiceCaptureEvent = std::variant<VoiceCaptureFeatures, VoiceCaptureLevel, VoiceCaptureWords, VoiceCaptureFailure>;
// Called on the main thread only, and never after stop() or the next start().
using VoiceCaptureReceiver = std::function<void(const VoiceCaptureEvent &)>;

// One recording attempt: the microphone and the recogniser.
class VoiceCaptureSession
{
public:
    virtual ~VoiceCaptureSession();
    // Starts recording and recognition. Throws Error (DataIssue) with the message to show.
    virtual void start(VoiceCaptureReceiver receiver) = 0;
    // Stops taking audio; the recogniser still delivers its last (normally final) result.
    virtual void finishAudio() = 0;
    // Ends everything; the receiver is never called again.
    virtual void stop() = 0;
};

// The speech service's key as the keyring gave it when the request started: the key ("" when
// none is stored), or the keyring's failure, which stops a session that needs the key.
struct VoiceCaptureSpeechKey
{
    QString key;
    std::optional<QString> failure;

    // The key; throws Error (DataIssue) with the failure's message.
    [[nodiscard]] QString value() const;
};

// A fresh, unstarted session for each recording attempt, with the speech key of the request.
using VoiceCaptureSessionFactory = std::function<std::unique_ptr<VoiceCaptureSession>(const VoiceCaptureSpeechKey &speechKey)>;

// --- Measurements of one recording ---

// What the controller reads of the recording's measurements (times on the uptime clock).
struct VoiceCaptureLevels
{
    double startedAt = 0;
    bool heardVoice = false;
    std::array<double, 5> waveform {};
    std::optional<double> lastSignalAt;
    std::optional<double> lastSampleAt;
    double sampledDuration = 0;
    bool hasNonzeroSample = false;
};

// The voice detection and bars of one recording, fed with every measured window.
class VoiceCaptureMeter
{
public:
    virtual ~VoiceCaptureMeter();
    virtual void update(double rms, double duration, std::span<const double> bands, double now) = 0;
    // Recognised words count as voice.
    virtual void setHeardVoice() = 0;
    [[nodiscard]] virtual VoiceCaptureLevels levels() const = 0;
};

// A fresh meter for a recording that begins at `startedAt`.
using VoiceCaptureMeterFactory = std::function<std::unique_ptr<VoiceCaptureMeter>(double startedAt)>;

// A meter over any recording-policy value that is built from its start time, has
// update(rms, duration, bands, now) and the public fields VoiceCaptureLevels lists.
template<typename Policy>
class VoiceCapturePolicyMeter final : public VoiceCaptureMeter
{
public:
    explicit VoiceCapturePolicyMeter(double startedAt)
        : m_policy(startedAt)
    {
    }

    void update(double rms, double duration, std::span<const double> bands, double now) override { m_policy.update(rms, duration, bands, now); }
    void setHeardVoice() override { m_policy.heardVoice = true; }
    [[nodiscard]] VoiceCaptureLevels levels() const override
    {
        VoiceCaptureLevels levels;
        levels.startedAt = m_policy.startedAt;
        levels.heardVoice = m_policy.heardVoice;
        for (std::size_t i = 0; i < levels.waveform.size(); ++i) {
            levels.waveform[i] = m_policy.waveform[i];
        }
        levels.lastSignalAt = m_policy.lastSignalAt;
        levels.lastSampleAt = m_policy.lastSampleAt;
        levels.sampledDuration = m_policy.sampledDuration;
        levels.hasNonzeroSample = m_policy.hasNonzeroSample;
        return levels;
    }

    [[nodiscard]] const Policy &policy() const { return m_policy; }

private:
    Policy m_policy;
};

// --- Asynchronous effects ---

// Asks for the microphone and speech permissions and calls `done` once on the main thread with
// whether both are granted. Nothing is called once `context` is gone: the controller deletes it
// to cancel the request.
using VoiceCaptureAuthorize = std::function<void(QObject *context, std::function<void(bool)> done)>;

// What one chat request gave: the answer text, or a failure with its description. A transport
// failure (no connection, time-out, a dropped or cancelled request) is shown with the network text.
struct VoiceExtractionResult
{
    std::optional<QString> answer;
    QString failure;
    bool transportFailure = false;

    [[nodiscard]] static VoiceExtractionResult answered(QString text) { return { std::move(text), QString(), false }; }
    [[nodiscard]] static VoiceExtractionResult refused(QString description) { return { std::nullopt, std::move(description), false }; }
    [[nodiscard]] static VoiceExtractionResult unreachable() { return { std::nullopt, QString(), true }; }
};

// Sends one chat request with (transcript, key, context line) and calls `done` once on the main
// thread. Deleting `context` cancels the request; nothing is called afterwards.
using VoiceCaptureExtractor = std::function<void(QObject *context, const QString &transcript, const QString &key, const QString &contextLine,
                                                 std::function<void(VoiceExtractionResult)> done)>;

// A stored key, "" when none is stored. Throws Error (DataIssue) with the message to show when
// the keyring cannot be read. Called on the keyring thread (VoiceKeyringTask), never on the main
// thread, since the keyring may take seconds to answer; it may run on after the controller is
// gone, so it owns what it uses.
using VoiceCaptureKeyProvider = std::function<QString()>;

// --- Time ---

// A pending single-shot call; destroying it cancels the call (also from inside the call).
class VoiceCaptureTimer
{
public:
    virtual ~VoiceCaptureTimer();
};

// Runs a function once after a delay on the main thread.
class VoiceCaptureScheduler
{
public:
    virtual ~VoiceCaptureScheduler();
    [[nodiscard]] virtual std::unique_ptr<VoiceCaptureTimer> schedule(std::chrono::milliseconds delay, std::function<void()> call) = 0;
};

// The production scheduler: one precise single-shot QTimer per call, owned by the scheduler so
// that none outlives it.
class PreciseVoiceCaptureScheduler final
    : public QObject
    , public VoiceCaptureScheduler
{
    Q_OBJECT

public:
    using QObject::QObject;
    [[nodiscard]] std::unique_ptr<VoiceCaptureTimer> schedule(std::chrono::milliseconds delay, std::function<void()> call) override;
};

// Seconds of the process's monotonic clock; every limit of a recording is measured with it.
[[nodiscard]] double voiceCaptureUptime();

// Everything the controller is given at construction.
struct VoiceCaptureEffects
{
    // The chat key, read at the start of a request and before each chat request.
    VoiceCaptureKeyProvider keyProvider;
    // The speech service's key, read once at the start of a request; none reads as "".
    VoiceCaptureKeyProvider speechKeyProvider;
    VoiceCaptureAuthorize authorize;
    VoiceCaptureSessionFactory sessionFactory;
    VoiceCaptureMeterFactory meterFactory;
    VoiceCaptureExtractor extractor;
    // Monotonic seconds for the recording's limits.
    std::function<double()> uptime = voiceCaptureUptime;
    // The wall clock: the time of a request, of its plan and of the answer's checks. Must outlive
    // the controller.
    const Clock *clock = nullptr;
    // The zone of a request; the system zone in production.
    std::function<QTimeZone()> timeZone = [] { return QTimeZone::systemTimeZone(); };
    // Owned by the controller; a PreciseVoiceCaptureScheduler when none is given.
    std::unique_ptr<VoiceCaptureScheduler> scheduler;
};
