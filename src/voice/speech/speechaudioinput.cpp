/*
 * Captures microphone audio on a thread of its own and hands it on as 1024-frame float buffers.
 * MicrophoneAudioInput::start creates a thread, moves a MicrophoneWorker onto it and blocks until
 * the worker has opened a QAudioSource. Each readyRead then passes the bytes through a
 * SpeechAudioChunker, which converts them and calls the tap for each full buffer on that thread.
 * stop closes the source on the worker thread, ends the thread and deletes both on the caller's
 * side.
 */
#include "voice/speech/speechaudioinput.h"

#include "voice/speech/speechrecognizer.h"

#include "data/model/dataissue.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <QThread>

#include <cstring>

SpeechAudioInput::~SpeechAudioInput() = default;

SpeechAudioChunker::SpeechAudioChunker(const QAudioFormat &format)
    : m_format(format)
    , m_bytesPerFrame(format.isValid() ? format.bytesPerFrame() : 0)
{
    // One buffer's worth of interleaved floats is reused for every buffer, so a tap must copy what
    // it keeps before returning.
    m_samples.resize(size_t(kFrames) * size_t(std::max(format.channelCount(), 1)));
}

void SpeechAudioChunker::push(const QByteArray &bytes, const SpeechAudioTap &tap)
{
    // An invalid format leaves m_bytesPerFrame at zero, so every push is ignored.
    if (m_bytesPerFrame <= 0 || bytes.isEmpty()) {
        return;
    }
    m_partial.append(bytes);
    const int channels = m_format.channelCount();
    const int bytesPerSample = m_format.bytesPerSample();
    // Example: Int16 stereo has 4 bytes per frame, so 4099 bytes give 1024 frames and the last 3
    // bytes wait in m_partial for the next push.
    const qsizetype frames = m_partial.size() / m_bytesPerFrame;
    const char *data = m_partial.constData();
    for (qsizetype f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const char *p = data + f * m_bytesPerFrame + c * bytesPerSample;
            float value = 0;
            switch (m_format.sampleFormat()) {
            case QAudioFormat::UInt8:
                // Unsigned 8-bit centres on 128, mapping 0..255 to −1..0.992.
                value = (float(quint8(*p)) - 128.0f) / 128.0f;
                break;
            case QAudioFormat::Int16: {
                qint16 v;
                std::memcpy(&v, p, sizeof v);
                value = float(v) / 32768.0f;
                break;
            }
            case QAudioFormat::Int32: {
                qint32 v;
                std::memcpy(&v, p, sizeof v);
                // Dividing in double keeps the 32-bit value's precision before the cast to float.
                value = float(double(v) / 2147483648.0);
                break;
            }
            case QAudioFormat::Float:
                std::memcpy(&value, p, sizeof value);
                break;
            // Other sample formats yield silence rather than an error.
            default:
                break;
            }
            m_samples[size_t(m_frames * channels + c)] = value;
        }
        // m_frames survives across pushes, so one buffer can be filled by several calls.
        if (++m_frames == kFrames) {
            m_frames = 0;
            VoiceAudioBuffer buffer;
            buffer.frameLength = kFrames;
            buffer.sampleRate = m_format.sampleRate();
            buffer.channelCount = channels;
            buffer.interleaved = true;
            buffer.channels = { m_samples.data() };
            if (tap) {
                tap(buffer);
            }
        }
    }
    m_partial.remove(0, frames * m_bytesPerFrame);
}

QAudioFormat speechCaptureFormat(const QAudioDevice &device)
{
    QAudioFormat format;
    format.setSampleRate(16000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    // A null device gets the wanted format back unchanged; a device that cannot take it gets its
    // preferred format instead.
    if (device.isNull() || device.isFormatSupported(format)) {
        return format;
    }
    return device.preferredFormat();
}

namespace {

// Lives on the audio thread: the source, its device and the chunker are touched only there.
class MicrophoneWorker final : public QObject
{
public:
    MicrophoneWorker(QAudioDevice device, SpeechAudioTap tap)
        : m_device(std::move(device))
        , m_tap(std::move(tap))
    {
    }

    bool open()
    {
        const QAudioFormat format = speechCaptureFormat(m_device);
        if (!format.isValid()) {
            return false;
        }
        m_source = new QAudioSource(m_device, format, this);
        // About a tenth of a second of slack in the sound server's buffer.
        m_source->setBufferSize(format.bytesForFrames(SpeechAudioChunker::kFrames * 2));
        m_io = m_source->start();
        // A failed start tears down the source, so the worker is left holding no open source.
        if (!m_io || m_source->error() != QAudio::NoError) {
            close();
            return false;
        }
        m_chunker = std::make_unique<SpeechAudioChunker>(format);
        QObject::connect(m_io, &QIODevice::readyRead, this, [this] {
            if (m_io && m_chunker) {
                m_chunker->push(m_io->readAll(), m_tap);
            }
        });
        return true;
    }

    // close can run twice, after a failed open and again from stop; the null checks make the
    // second call do nothing.
    void close()
    {
        if (m_source) {
            m_source->stop();
            delete m_source;
            m_source = nullptr;
        }
        m_io = nullptr;
        m_chunker.reset();
        // The tap is released with the worker, on the main thread: what it holds belongs there.
    }

private:
    QAudioDevice m_device;
    SpeechAudioTap m_tap;
    QAudioSource *m_source = nullptr;
    QIODevice *m_io = nullptr;
    std::unique_ptr<SpeechAudioChunker> m_chunker;
};

} // namespace

MicrophoneAudioInput::MicrophoneAudioInput(QAudioDevice device)
    : m_device(std::move(device))
{
}

MicrophoneAudioInput::MicrophoneAudioInput()
    : MicrophoneAudioInput(QMediaDevices::defaultAudioInput())
{
}

MicrophoneAudioInput::~MicrophoneAudioInput()
{
    stop();
}

void MicrophoneAudioInput::start(SpeechAudioTap tap)
{
    // Any running capture is stopped first, so calling start again replaces it.
    stop();
    if (m_device.isNull()) {
        throw DataIssue(SpeechTexts::noMicrophone);
    }
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("tamsel-microphone"));
    // The worker has no parent, which lets it be moved to the new thread.
    auto *worker = new MicrophoneWorker(m_device, std::move(tap));
    m_worker = worker;
    worker->moveToThread(m_thread);
    m_thread->start(QThread::HighestPriority);
    bool opened = false;
    // The blocking call waits for open() to finish on the worker thread, which keeps the reference
    // to the local `opened` valid; calling this from the worker thread itself would deadlock.
    QMetaObject::invokeMethod(
        worker, [worker, &opened] { opened = worker->open(); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        // stop() releases the thread and worker before the error is thrown.
        stop();
        throw DataIssue(SpeechTexts::noMicrophone);
    }
}

void MicrophoneAudioInput::stop()
{
    // Without a thread there is nothing to stop, so repeated calls return here.
    if (!m_thread) {
        return;
    }
    auto *worker = static_cast<MicrophoneWorker *>(m_worker);
    // Closing on the worker thread destroys the source on the thread that made it; once this
    // returns, later readyRead handling finds no chunker and calls no tap.
    QMetaObject::invokeMethod(
        worker, [worker] { worker->close(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // The worker is deleted only after wait() returns, when its thread runs nothing more.
    delete m_worker;
    delete m_thread;
    m_worker = nullptr;
    m_thread = nullptr;
}
