/*
 * Builds the production VoiceCaptureEffects from a VoiceCaptureWiring. The chat key comes from the
 * shared key store, and the speech key provider is passed through unchanged. Permissions go to
 * authorizeVoiceCapture. Each recording attempt gets a fresh system audio session over a
 * recogniser configured from the user defaults, and meters wrap the recording policy. Each
 * extraction sends one chat-completions call whose outcome becomes a VoiceExtractionResult. An
 * adapter session turns the audio session's events into the controller's event types, so the
 * controller never handles the speech layer's own types.
 */
#include "voice/capture/voicecapturewiring.h"

#include "data/core/error.h"
#include "shell/userdefaults.h"
#include "voice/service/chatcompletionscall.h"
#include "voice/service/chatcompletionserror.h"
#include "voice/service/voicekeystore.h"
#include "voice/service/voicetaskservice.h"
#include "voice/speech/recordingpolicy.h"
#include "voice/speech/speechsession.h"
#include "voice/speech/speechtranscription.h"

#include <QVariant>

#include <type_traits>

namespace {

// The speech session speaks its own event types; the controller takes these.
class SpeechCaptureSession final : public VoiceCaptureSession
{
public:
    explicit SpeechCaptureSession(std::unique_ptr<VoiceAudioSession> session)
        : m_session(std::move(session))
    {
    }

    void start(VoiceCaptureReceiver receiver) override
    {
        m_session->start([receiver = std::move(receiver)](const VoiceAudioEvent &event) {
            // A copy: the controller may stop the session from inside its receiver.
            const VoiceCaptureReceiver deliver = receiver;
            // Each audio event maps one to one. Features keep their bands, levels carry none, and
            // words keep their final flag.
            std::visit(
                [&deliver](const auto &value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, VoiceAudioFeatures>) {
                        deliver(VoiceCaptureFeatures { value.rms, value.duration, value.bands });
                    } else if constexpr (std::is_same_v<T, VoiceAudioLevel>) {
                        deliver(VoiceCaptureLevel { value.rms, value.duration });
                    } else if constexpr (std::is_same_v<T, VoiceAudioWords>) {
                        deliver(VoiceCaptureWords { value.text, value.isFinal });
                    } else {
                        // Every alternative not matched above lands here, so each such alternative
                        // must have domain and code fields or this does not compile. Its shown
                        // text comes from voiceFailureMessage.
                        deliver(VoiceCaptureFailure { value.domain, value.code, voiceFailureMessage(value) });
                    }
                },
                event);
        });
    }

    void finishAudio() override { m_session->finishAudio(); }
    void stop() override { m_session->stop(); }

private:
    std::unique_ptr<VoiceAudioSession> m_session;
};

} // namespace

// Only a non-empty string setting counts. An empty string, a number or any other stored type falls
// back to the built-in model name.
QString voiceChatModel(const UserDefaults &defaults)
{
    const QVariant value = defaults.value(QStringLiteral("voiceAIModel"));
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
        return value.toString();
    }
    return QStringLiteral("deepseek-chat");
}

VoiceCaptureEffects makeVoiceCaptureEffects(const VoiceCaptureWiring &wiring)
{
    VoiceCaptureEffects effects;
    effects.clock = wiring.clock;
    // The store is captured by shared_ptr. The provider therefore keeps it alive on the keyring
    // thread even after the wiring and the controller are gone, as the provider contract asks.
    effects.keyProvider = [keys = wiring.chatKeys] { return keys->readKey(); };
    effects.speechKeyProvider = wiring.speechKey;
    effects.authorize = [](QObject *context, std::function<void(bool)> done) { authorizeVoiceCapture(context, std::move(done)); };
    // The recogniser takes the key that was read off the interface thread at the request's start.
    effects.sessionFactory = [defaults = wiring.defaults](const VoiceCaptureSpeechKey &speechKey) -> std::unique_ptr<VoiceCaptureSession> {
        // The recogniser's key provider returns the key captured at the request's start. It
        // rethrows a keyring failure through value() when the key is asked for, and never reads
        // the keyring again.
        const auto recognizer = makeConfiguredSpeechRecognizer(*defaults, [speechKey] { return speechKey.value(); });
        // The factory is made and called at once, giving one session for this recording attempt.
        return std::make_unique<SpeechCaptureSession>(makeSystemVoiceAudioSessionFactory(recognizer)());
    };
    effects.meterFactory
        = [](double startedAt) -> std::unique_ptr<VoiceCaptureMeter> { return std::make_unique<VoiceCapturePolicyMeter<VoiceRecordingPolicy>>(startedAt); };
    effects.extractor = [defaults = wiring.defaults, network = wiring.network](QObject *context, const QString &transcript, const QString &key,
                                                                               const QString &contextLine, std::function<void(VoiceExtractionResult)> done) {
        // The model name is read from the defaults on every request, so a changed setting applies
        // to the next extraction.
        ChatCompletionsCall *call
            = VoiceTaskService::extract(transcript, key, voiceChatModel(*defaults), contextLine, *network, VoiceTaskService::endpoint(), context);
        // The operation object is the connection's context, so deleting it to cancel also removes
        // this slot, and done is then never called.
        QObject::connect(call, &ChatCompletionsCall::finished, context, [call, done = std::move(done)] {
            try {
                // A failure surfaces as an exception from answer() and becomes a result value
                // here. The controller therefore receives a result, never an exception.
                done(VoiceExtractionResult::answered(call->answer()));
            } catch (const ChatCompletionsTransportError &) {
                // Derived from Error: caught first, it is shown with the network text.
                done(VoiceExtractionResult::unreachable());
            } catch (const Error &error) {
                done(VoiceExtractionResult::refused(error.message()));
            }
        });
    };
    return effects;
}
