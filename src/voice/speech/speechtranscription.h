#pragma once

#include "voice/speech/speechrecognizer.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

// Where speech is turned into text: an OpenAI-compatible speech-to-text endpoint the user names
// (whisper.cpp's server, faster-whisper servers, LocalAI, hosted services). Stored with the
// voice settings; the optional key lives in the keyring under its own account.
struct SpeechServiceSettings
{
    static inline const QString endpointSetting = QStringLiteral("voiceSpeechEndpoint");
    static inline const QString modelSetting = QStringLiteral("voiceSpeechModel");
    static inline const QString defaultModel = QStringLiteral("whisper-1");
    // The keyring account of the speech service's key (the chat key has an account of its own).
    static inline const QString keyAccount = QStringLiteral("speech-to-text");

    // The full address requests are posted to, for example https://host/v1/audio/transcriptions.
    QString endpoint;
    QString model = defaultModel;

    [[nodiscard]] static SpeechServiceSettings load(const UserDefaults &defaults);
    void save(UserDefaults &defaults) const;

    // The model sent with each request: the trimmed name, or the default when blank.
    [[nodiscard]] QString effectiveModel() const;

    friend bool operator==(const SpeechServiceSettings &, const SpeechServiceSettings &) = default;
};

// The endpoint as a request address: https, or http only to a loopback host (audio must not
// cross a network in clear); no user name or password in the address. Nothing when unusable.
[[nodiscard]] std::optional<QUrl> speechEndpointUrl(const QString &text);

// The transcription service's own failures, in their own error domain.
namespace SpeechServiceFailure {
inline const QString domain = QStringLiteral("local.velmo.speech-to-text");
// Codes 100 to 599 are the HTTP status of a refused request; the others:
enum Code : qint64 {
    Network = 1,
    TimedOut = 2,
    ResponseTooLarge = 3,
    InvalidResponse = 4,
};
} // namespace SpeechServiceFailure

// The one recogniser of this build. Closed segments of the recording are posted as 16 kHz mono
// PCM16 WAV files kept in memory, at most two at once; each reply is a closed utterance that
// starts where its segment starts.
class TranscriptionSpeechRecognizer final : public SpeechRecognizer
{
public:
    struct Options
    {
        // A local server on a slow processor may take long over a 15 s segment.
        int timeoutMs = 30000;
        qint64 responseLimit = 100000;
        int concurrentRequests = 2;
    };

    // `settings` is read at every availability check and start; `readKey` (may throw DataIssue)
    // at every start, giving the empty text when no key is stored.
    TranscriptionSpeechRecognizer(std::function<SpeechServiceSettings()> settings, std::function<QString()> readKey, Options options);
    TranscriptionSpeechRecognizer(std::function<SpeechServiceSettings()> settings, std::function<QString()> readKey);

    [[nodiscard]] bool isAvailable() const override;
    [[nodiscard]] QString unavailableMessage() const override;
    [[nodiscard]] std::shared_ptr<SpeechRecognitionTask> startTask(SpeechResultHandler handler) override;

private:
    std::function<SpeechServiceSettings()> m_settings;
    std::function<QString()> m_readKey;
    Options m_options;
};

// The recogniser as the application wires it: the settings are read from the user's defaults
// at every check, the key through `readKey` (the keyring account `SpeechServiceSettings::keyAccount`).
[[nodiscard]] std::shared_ptr<SpeechRecognizer> makeConfiguredSpeechRecognizer(const UserDefaults &defaults, std::function<QString()> readKey);
