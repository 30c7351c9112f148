#pragma once

#include "voice/speech/audiomeasures.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// A recogniser error as domain and code. Thrown as a value too.
struct VoiceRecognitionFailure
{
    QString domain;
    qint64 code = 0;

    friend bool operator==(const VoiceRecognitionFailure &, const VoiceRecognitionFailure &) = default;
};

namespace SpeechTexts {
// The recogniser cannot be used at all.
inline const QString recognizerUnavailable = QStringLiteral("系统中文语音识别暂不可用，请检查网络后重试。");
// No speech service is set up: Linux has no recogniser of its own, the user names one.
inline const QString serviceNotConfigured = QStringLiteral("尚未配置语音识别服务，请前往设置中的「AI语音输入」配置后使用。");
// The stored key of the speech service cannot be sent as a request header.
inline const QString invalidServiceKey = QStringLiteral("语音识别服务的Key无效，请在设置中重新保存。");
inline const QString noMicrophone = QStringLiteral("没有可用的麦克风，请连接后重试。");
} // namespace SpeechTexts

// The Chinese message for a recognition failure (the first matching row wins).
[[nodiscard]] QString voiceFailureMessage(const VoiceRecognitionFailure &failure);

// One recognition result: the best text of the utterance, whether the recogniser marked it
// final, and the speech start of a closed utterance in seconds since the recording began.
struct SpeechRecognitionResult
{
    QString text;
    bool isFinal = false;
    std::optional<double> speechStart;
};

// Receives a result, an error or both; always called on the main thread.
using SpeechResultHandler = std::function<void(const std::optional<SpeechRecognitionResult> &, const std::optional<VoiceRecognitionFailure> &)>;

// One running recognition, fed with the microphone's buffers.
class SpeechRecognitionTask
{
public:
    virtual ~SpeechRecognitionTask();
    // Called on the audio thread for every buffer; the buffer's samples are only valid during the call.
    virtual void append(const VoiceAudioBuffer &buffer) = 0;
    // Main thread, after the last append: recognise what was taken and then deliver a final result.
    virtual void endAudio() = 0;
    // Main thread: stop at once; the handler is never called again.
    virtual void cancel() = 0;
};

// The recogniser the speech session holds; used on the main thread.
class SpeechRecognizer
{
public:
    virtual ~SpeechRecognizer();
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Why it is not available, shown as the start failure; the network text by default.
    [[nodiscard]] virtual QString unavailableMessage() const { return SpeechTexts::recognizerUnavailable; }
    // Starts a recognition whose handler runs on the main thread. Throws DataIssue when it
    // cannot start (for example the service key cannot be read).
    [[nodiscard]] virtual std::shared_ptr<SpeechRecognitionTask> startTask(SpeechResultHandler handler) = 0;
};
