#pragma once

#include "data/model/dataissue.h"
#include "voice/capture/voicecaptureseams.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

// Fakes of every effect of the voice capture controller. Time is one manual millisecond counter:
// the scheduler fires what is due as the test advances it, and the uptime reads it.
namespace VoiceCaptureFakes {

class ManualScheduler final : public VoiceCaptureScheduler
{
public:
    struct Entry
    {
        qint64 due = 0;
        qint64 order = 0;
        std::function<void()> call;
        std::shared_ptr<bool> alive;
    };

    class Handle final : public VoiceCaptureTimer
    {
    public:
        explicit Handle(std::shared_ptr<bool> alive)
            : m_alive(std::move(alive))
        {
        }
        ~Handle() override { *m_alive = false; }

    private:
        std::shared_ptr<bool> m_alive;
    };

    std::unique_ptr<VoiceCaptureTimer> schedule(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        auto alive = std::make_shared<bool>(true);
        m_entries.push_back({ m_now + delay.count(), m_order++, std::move(call), alive });
        return std::make_unique<Handle>(alive);
    }

    // Moves time on, firing every live call that falls due on the way, in order.
    void advance(qint64 milliseconds)
    {
        const qint64 target = m_now + milliseconds;
        for (;;) {
            std::erase_if(m_entries, [](const Entry &entry) { return !*entry.alive; });
            auto next = std::min_element(m_entries.begin(), m_entries.end(),
                                         [](const Entry &a, const Entry &b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
            if (next == m_entries.end() || next->due > target) {
                break;
            }
            Entry entry = std::move(*next);
            m_entries.erase(next);
            m_now = entry.due;
            *entry.alive = false;
            entry.call();
        }
        m_now = target;
    }

    [[nodiscard]] qint64 now() const { return m_now; }
    [[nodiscard]] double seconds() const { return double(m_now) / 1000.0; }
    [[nodiscard]] qsizetype pending() const
    {
        return std::count_if(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return *entry.alive; });
    }

private:
    std::vector<Entry> m_entries;
    qint64 m_now = 5000;
    qint64 m_order = 0;
};

// A recording policy with simple rules: a window of RMS 0.01 or more is voice and sets the bars.
struct ScriptedPolicy
{
    explicit ScriptedPolicy(double startedAt)
        : startedAt(startedAt)
    {
    }

    void update(double rms, double duration, std::span<const double> bands, double now)
    {
        if (!std::isfinite(rms) || !std::isfinite(duration) || duration <= 0) {
            return;
        }
        lastSampleAt = now;
        sampledDuration += duration;
        hasNonzeroSample = hasNonzeroSample || rms > 0;
        if (rms >= 0.01) {
            lastSignalAt = now;
            heardVoice = true;
            for (std::size_t i = 0; i < 5; ++i) {
                waveform[i] = bands.size() == 5 ? bands[i] : 0;
            }
        }
    }

    double startedAt = 0;
    bool heardVoice = false;
    std::array<double, 5> waveform {};
    std::optional<double> lastSignalAt;
    std::optional<double> lastSampleAt;
    double sampledDuration = 0;
    bool hasNonzeroSample = false;
};

class FakeSession final : public VoiceCaptureSession
{
public:
    void start(VoiceCaptureReceiver receiver) override
    {
        ++starts;
        if (startFailure) {
            throw DataIssue(*startFailure);
        }
        m_receiver = std::move(receiver);
        running = true;
    }
    void finishAudio() override { ++finishes; }
    void stop() override
    {
        ++stops;
        running = false;
    }

    // A delivery as a real session makes it: only while running.
    void deliver(const VoiceCaptureEvent &event)
    {
        if (running && m_receiver) {
            VoiceCaptureReceiver receiver = m_receiver;
            receiver(event);
        }
    }
    // A delivery that was already on its way when the session was stopped or replaced.
    void deliverLate(const VoiceCaptureEvent &event) const
    {
        VoiceCaptureReceiver receiver = m_receiver;
        if (receiver) {
            receiver(event);
        }
    }

    std::optional<QString> startFailure;
    bool running = false;
    int starts = 0;
    int finishes = 0;
    int stops = 0;

private:
    VoiceCaptureReceiver m_receiver;
};

// Sessions are shared with the test, which keeps watching them after the controller drops them.
struct Sessions
{
    std::vector<std::shared_ptr<FakeSession>> made;
    std::optional<QString> nextStartFailure;
    // The speech key each session was made with.
    std::vector<VoiceCaptureSpeechKey> speechKeys;

    VoiceCaptureSessionFactory factory()
    {
        return [this](const VoiceCaptureSpeechKey &speechKey) {
            speechKeys.push_back(speechKey);
            auto session = std::make_shared<FakeSession>();
            session->startFailure = nextStartFailure;
            made.push_back(session);
            struct Forward final : VoiceCaptureSession
            {
                std::shared_ptr<FakeSession> session;
                void start(VoiceCaptureReceiver receiver) override { session->start(std::move(receiver)); }
                void finishAudio() override { session->finishAudio(); }
                void stop() override { session->stop(); }
            };
            auto forward = std::make_unique<Forward>();
            forward->session = session;
            return forward;
        };
    }

    [[nodiscard]] FakeSession &last() const { return *made.back(); }
};

struct Permissions
{
    struct Pending
    {
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };
    std::vector<Pending> asked;

    VoiceCaptureAuthorize authorize()
    {
        return [this](QObject *context, std::function<void(bool)> done) { asked.push_back({ context, std::move(done) }); };
    }
    // Answers the latest question even when the controller has given it up, as a late answer would.
    void answer(bool granted) const { asked.back().done(granted); }
};

struct Extractions
{
    struct Request
    {
        QPointer<QObject> context;
        QString transcript;
        QString key;
        QString contextLine;
        std::function<void(VoiceExtractionResult)> done;
    };
    std::vector<Request> requests;

    VoiceCaptureExtractor extractor()
    {
        return [this](QObject *context, const QString &transcript, const QString &key, const QString &contextLine,
                      std::function<void(VoiceExtractionResult)> done) {
            requests.push_back({ context, transcript, key, contextLine, std::move(done) });
        };
    }
    void answer(const QString &text) const { requests.back().done(VoiceExtractionResult::answered(text)); }
    void reply(const VoiceExtractionResult &result) const { requests.back().done(result); }
};

} // namespace VoiceCaptureFakes
