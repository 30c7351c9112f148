#pragma once

#include "voice/speech/audiomeasures.h"
#include "voice/speech/speechaudioinput.h"
#include "voice/speech/speechrecognizer.h"
#include "voice/speech/transcriptaccumulator.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <variant>

// A measured window without bands (this session never sends one; the controller accepts it).
struct VoiceAudioLevel
{
    double rms = 0;
    double duration = 0;

    friend bool operator==(const VoiceAudioLevel &, const VoiceAudioLevel &) = default;
};

// The whole transcript so far, already merged, and whether the recogniser marked it final.
struct VoiceAudioWords
{
    QString text;
    bool isFinal = false;

    friend bool operator==(const VoiceAudioWords &, const VoiceAudioWords &) = default;
};

// What the speech session hands to the capture controller, always on the main thread.
using VoiceAudioEvent = std::variant<VoiceAudioFeatures, VoiceAudioLevel, VoiceAudioWords, VoiceRecognitionFailure>;
using VoiceAudioReceiver = std::function<void(const VoiceAudioEvent &)>;

// How the capture controller holds a recording attempt.
class VoiceAudioSession
{
public:
    virtual ~VoiceAudioSession();
    // Starts recording and recognition. Throws DataIssue with the message to show.
    virtual void start(VoiceAudioReceiver receiver) = 0;
    // Ends everything; the receiver of this start is never called again.
    virtual void stop() = 0;
    // Stops taking audio and lets the recognition deliver its final text.
    virtual void finishAudio() = 0;
};

// Makes a fresh, unstarted session for each recording attempt.
using VoiceAudioSessionFactory = std::function<std::unique_ptr<VoiceAudioSession>()>;
using SpeechAudioInputFactory = std::function<std::unique_ptr<SpeechAudioInput>()>;

// The microphone plus the configured recogniser. Used on the main thread; the microphone's
// worker measures and feeds the recogniser, and every event crosses to the main thread
// tagged with the generation of the start that produced it, so a stopped or restarted
// session never delivers a stale event.
class SystemVoiceAudioSession final
    : public QObject
    , public VoiceAudioSession
{
    Q_OBJECT

public:
    SystemVoiceAudioSession(std::shared_ptr<SpeechRecognizer> recognizer, SpeechAudioInputFactory inputFactory, QObject *parent = nullptr);
    ~SystemVoiceAudioSession() override;

    void start(VoiceAudioReceiver receiver) override;
    void stop() override;
    void finishAudio() override;

    [[nodiscard]] QUuid generation() const { return m_generation; }
    [[nodiscard]] bool isTakingAudio() const { return m_input != nullptr; }
    [[nodiscard]] const VoiceTranscriptAccumulator &transcript() const { return m_transcript; }

private:
    void stopEngine();
    void handleResult(QUuid generation, const std::optional<SpeechRecognitionResult> &result, const std::optional<VoiceRecognitionFailure> &failure);
    void call(const VoiceAudioEvent &event);

    const std::shared_ptr<SpeechRecognizer> m_recognizer;
    const SpeechAudioInputFactory m_inputFactory;
    std::unique_ptr<SpeechAudioInput> m_input;
    std::shared_ptr<SpeechRecognitionTask> m_recognition;
    std::shared_ptr<VoiceAudioFeatureSampler> m_sampler;
    VoiceTranscriptAccumulator m_transcript;
    QUuid m_generation = QUuid::createUuid();
    VoiceAudioReceiver m_receiver;
};

// A factory of SystemVoiceAudioSession over one recogniser; the microphone is the default input
// device unless another input factory is given.
[[nodiscard]] VoiceAudioSessionFactory makeSystemVoiceAudioSessionFactory(std::shared_ptr<SpeechRecognizer> recognizer,
                                                                          SpeechAudioInputFactory inputFactory = {});

// The permission request before recording. Linux desktops ask nothing, so the answer is yes,
// but it comes on a later turn of the event loop, as a real request would: the caller's checks
// after the wait stay meaningful. Nothing is called when the context is gone by then.
void authorizeVoiceCapture(QObject *context, std::function<void(bool)> completion);
