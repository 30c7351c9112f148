#pragma once

#include "voice/speech/audiomeasures.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

class QThread;

// Called on the audio thread for every buffer of 1024 frames.
using SpeechAudioTap = std::function<void(const VoiceAudioBuffer &)>;

// The microphone as the speech session uses it.
class SpeechAudioInput
{
public:
    virtual ~SpeechAudioInput();
    // Opens the input and starts calling the tap on a thread of its own. Throws DataIssue
    // ("没有可用的麦克风，请连接后重试。") when there is no input or it cannot be opened.
    virtual void start(SpeechAudioTap tap) = 0;
    // Returns once the tap has returned for the last time; it is never called again. Idempotent.
    virtual void stop() = 0;
};

// Turns the raw bytes of an audio source into float buffers of 1024 interleaved frames.
class SpeechAudioChunker
{
public:
    static constexpr int kFrames = 1024;

    explicit SpeechAudioChunker(const QAudioFormat &format);

    // Converts whole frames of the bytes; each completed buffer goes to the tap.
    void push(const QByteArray &bytes, const SpeechAudioTap &tap);

private:
    QAudioFormat m_format;
    int m_bytesPerFrame = 0;
    QByteArray m_partial;
    std::vector<float> m_samples;
    qsizetype m_frames = 0;
};

// The recording format: 16 kHz mono float when the sound server converts to it, else the
// device's own format (the recogniser then resamples).
[[nodiscard]] QAudioFormat speechCaptureFormat(const QAudioDevice &device);

// The default (or a given) input device through QAudioSource, owned by a worker on its own thread.
class MicrophoneAudioInput final : public SpeechAudioInput
{
public:
    // A null device means there is no microphone.
    explicit MicrophoneAudioInput(QAudioDevice device);
    MicrophoneAudioInput();
    ~MicrophoneAudioInput() override;

    void start(SpeechAudioTap tap) override;
    void stop() override;

private:
    QAudioDevice m_device;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
};
