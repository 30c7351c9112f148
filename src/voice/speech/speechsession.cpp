/*
 * Runs one recording attempt at a time. start creates a recognition task and a microphone input
 * whose callback measures each buffer and feeds it to the task. Measurements and recognition
 * results reach the main thread through queued calls on the application object. They are dropped
 * unless their generation still matches the session's, which stop replaces. finishAudio stops the
 * microphone but keeps the task, so its last text still arrives; stop cancels both and forgets the
 * receiver.
 */
#include "voice/speech/speechsession.h"

#include "data/model/dataissue.h"

#include <QCoreApplication>
#include <QPointer>

VoiceAudioSession::~VoiceAudioSession() = default;

SystemVoiceAudioSession::SystemVoiceAudioSession(std::shared_ptr<SpeechRecognizer> recognizer, SpeechAudioInputFactory inputFactory, QObject *parent)
    : QObject(parent)
    , m_recognizer(std::move(recognizer))
    , m_inputFactory(std::move(inputFactory))
{
}

SystemVoiceAudioSession::~SystemVoiceAudioSession()
{
    stop();
}

void SystemVoiceAudioSession::start(VoiceAudioReceiver receiver)
{
    // Any running attempt is torn down first, so its queued events already carry a stale
    // generation.
    stop();
    const QUuid generation = QUuid::createUuid();
    m_generation = generation;
    m_receiver = std::move(receiver);

    if (!m_recognizer) {
        throw DataIssue(SpeechTexts::recognizerUnavailable);
    }
    if (!m_recognizer->isAvailable()) {
        throw DataIssue(m_recognizer->unavailableMessage());
    }
    // An empty factory and a null input both end in the no-microphone message.
    m_input = m_inputFactory ? m_inputFactory() : nullptr;
    if (!m_input) {
        throw DataIssue(SpeechTexts::noMicrophone);
    }
    // Made here, on the main thread: the transform planner must not run on the audio thread.
    m_sampler = std::make_shared<VoiceAudioFeatureSampler>();

    // Deliveries go through the application object, so a receiver that drops this session
    // while it is being called never pulls the object out from under Qt's event dispatch.
    const QPointer<SystemVoiceAudioSession> self(this);
    // The handler may be called from any thread. The QPointer check turns a result that arrives
    // after the session is destroyed into a no-op.
    m_recognition = m_recognizer->startTask(
        [self, generation](const std::optional<SpeechRecognitionResult> &result, const std::optional<VoiceRecognitionFailure> &failure) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, result, failure] {
                    if (self) {
                        self->handleResult(generation, result, failure);
                    }
                },
                Qt::QueuedConnection);
        });

    // The callback holds its own shared pointers to the sampler and task, so they outlive
    // stopEngine's resets for as long as the input keeps the callback.
    m_input->start([self, generation, sampler = m_sampler, recognition = m_recognition](const VoiceAudioBuffer &buffer) {
        const auto features = sampler->sample(buffer);
        recognition->append(buffer);
        if (features) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, features = *features] {
                    // The generation test drops features from an attempt that was stopped or
                    // replaced while the call waited in the queue.
                    if (self && self->m_generation == generation && self->m_receiver) {
                        self->call(features);
                    }
                },
                Qt::QueuedConnection);
        }
    });
}

void SystemVoiceAudioSession::handleResult(QUuid generation, const std::optional<SpeechRecognitionResult> &result,
                                           const std::optional<VoiceRecognitionFailure> &failure)
{
    if (m_generation != generation) {
        return;
    }
    const QPointer<SystemVoiceAudioSession> self(this);
    if (result) {
        // The receiver gets the whole merged transcript, not just this result's text.
        const QString merged = m_transcript.update(result->text, result->speechStart);
        if (m_receiver) {
            call(VoiceAudioWords { merged, result->isFinal });
        }
    }
    // The receiver may have stopped, restarted or dropped this session meanwhile.
    if (!self || m_generation != generation) {
        return;
    }
    // A failure is reported after the result, and only if the receiver did not stop or restart the
    // session while handling that result.
    if (failure && m_receiver) {
        call(*failure);
    }
}

void SystemVoiceAudioSession::call(const VoiceAudioEvent &event)
{
    // A copy: the receiver may stop this session, which releases the stored function.
    const VoiceAudioReceiver receiver = m_receiver;
    receiver(event);
}

void SystemVoiceAudioSession::finishAudio()
{
    // The generation and the task stay in place, so the final result still reaches the receiver.
    stopEngine();
    if (m_recognition) {
        m_recognition->endAudio();
    }
}

void SystemVoiceAudioSession::stopEngine()
{
    if (m_input) {
        m_input->stop();
        m_input.reset();
    }
    m_sampler.reset();
}

void SystemVoiceAudioSession::stop()
{
    // A fresh generation turns every event still queued into a stale one.
    m_generation = QUuid::createUuid();
    m_receiver = nullptr;
    m_transcript = VoiceTranscriptAccumulator();
    stopEngine();
    if (m_recognition) {
        m_recognition->cancel();
        m_recognition.reset();
    }
}

VoiceAudioSessionFactory makeSystemVoiceAudioSessionFactory(std::shared_ptr<SpeechRecognizer> recognizer, SpeechAudioInputFactory inputFactory)
{
    if (!inputFactory) {
        // Without an input factory the default microphone is used. Each call of the returned
        // factory makes a new session that shares the one recogniser.
        inputFactory = [] { return std::make_unique<MicrophoneAudioInput>(); };
    }
    return [recognizer = std::move(recognizer), inputFactory = std::move(inputFactory)]() -> std::unique_ptr<VoiceAudioSession> {
        return std::make_unique<SystemVoiceAudioSession>(recognizer, inputFactory);
    };
}

void authorizeVoiceCapture(QObject *context, std::function<void(bool)> completion)
{
    // A missing context or completion means no answer at all, not a refusal.
    if (!context || !completion) {
        return;
    }
    QMetaObject::invokeMethod(
        context, [completion = std::move(completion)] { completion(true); }, Qt::QueuedConnection);
}
