#include "voice/speech/speechsegmenter.h"
#include "voice/speech/speechaudioinput.h"
#include "voice/speech/speechtranscription.h"

#include "audiobuffers.h"
#include "fakespeechserver.h"

#include "shell/userdefaults.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>

namespace {

// Plays pieces of 16 kHz mono audio (a 440 Hz tone at RMS `level`, or silence at 0) into a
// segmenter in 1000-sample steps, then finishes it when asked.
struct Piece
{
    double seconds = 0;
    double level = 0;
};

std::vector<SpeechSegment> segment(const QList<Piece> &pieces, bool finish = true)
{
    std::vector<float> samples;
    qsizetype at = 0;
    for (const Piece &piece : pieces) {
        const auto count = qsizetype(std::llround(piece.seconds * 16000));
        const std::vector<float> part = tone(16000, 440, piece.level, count, at);
        samples.insert(samples.end(), part.begin(), part.end());
        at += count;
    }
    SpeechSegmenter segmenter;
    std::vector<SpeechSegment> closed;
    for (size_t from = 0; from < samples.size(); from += 1000) {
        const size_t count = std::min<size_t>(1000, samples.size() - from);
        segmenter.append(std::span<const float>(samples.data() + from, count), closed);
    }
    if (finish) {
        segmenter.finish(closed);
    }
    return closed;
}

struct Span
{
    double start;
    double seconds;
};

} // namespace

class SpeechSegmenterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void segments_data()
    {
        QTest::addColumn<QList<Piece>>("pieces");
        QTest::addColumn<bool>("finish");
        QTest::addColumn<QList<Span>>("expected");

        // Frames are 0.03 s (480 samples): a tone starting at 0.96 s begins on a frame edge.
        QTest::newRow("one burst, closed by the pause") << QList<Piece> { { 0.96, 0 }, { 0.6, 0.05 }, { 1.2, 0 } } << false << QList<Span> { { 0.71, 1.1 } };
        QTest::newRow("pause just too short to close") << QList<Piece> { { 0.96, 0 }, { 0.6, 0.05 }, { 0.66, 0 } } << false << QList<Span> {};
        QTest::newRow("the open segment is closed at the end")
            << QList<Piece> { { 0.96, 0 }, { 0.6, 0.05 }, { 0.3, 0 } } << true << QList<Span> { { 0.71, 1.1 } };
        QTest::newRow("voice at the very start has no margin before it") << QList<Piece> { { 0.6, 0.05 }, { 1.0, 0 } } << true << QList<Span> { { 0, 0.85 } };
        QTest::newRow("two bursts 0.6 s apart stay one")
            << QList<Piece> { { 0.96, 0 }, { 0.3, 0.05 }, { 0.6, 0 }, { 0.3, 0.05 }, { 1.0, 0 } } << true << QList<Span> { { 0.71, 1.7 } };
        QTest::newRow("two bursts 0.9 s apart are two")
            << QList<Piece> { { 0.96, 0 }, { 0.3, 0.05 }, { 0.9, 0 }, { 0.3, 0.05 }, { 1.0, 0 } } << true << QList<Span> { { 0.71, 0.8 }, { 1.91, 0.8 } };
        QTest::newRow("a click is never sent") << QList<Piece> { { 0.96, 0 }, { 0.06, 0.5 }, { 2.0, 0 } } << true << QList<Span> {};
        QTest::newRow("silence is never sent") << QList<Piece> { { 5.0, 0 } } << true << QList<Span> {};
        QTest::newRow("quiet hum under the threshold") << QList<Piece> { { 3.0, 0.0005 } } << true << QList<Span> {};
        // Unbroken speech is cut at the first frame edge from 15 s on; the next segment starts
        // where the last ended.
        QTest::newRow("long speech is cut at 15 s") << QList<Piece> { { 0.96, 0 }, { 32.0, 0.05 }, { 1.0, 0 } } << true
                                                    << QList<Span> { { 0.71, 15.01 }, { 15.72, 15 }, { 30.72, 2.5 } };
    }

    void segments()
    {
        QFETCH(QList<Piece>, pieces);
        QFETCH(bool, finish);
        QFETCH(QList<Span>, expected);
        const std::vector<SpeechSegment> closed = segment(pieces, finish);
        QCOMPARE(qsizetype(closed.size()), expected.size());
        for (size_t i = 0; i < closed.size(); ++i) {
            const double seconds = double(closed[i].samples.size()) / 16000;
            QVERIFY2(std::abs(closed[i].start - expected[qsizetype(i)].start) < 1e-9, qPrintable(QString::number(closed[i].start)));
            QVERIFY2(std::abs(seconds - expected[qsizetype(i)].seconds) < 1e-9, qPrintable(QString::number(seconds)));
        }
    }

    void resampling_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("expected");

        QTest::newRow("16 kHz mono is kept") << 16000.0 << 1 << 1024 << 1024;
        QTest::newRow("48 kHz, a third") << 48000.0 << 1 << 3072 << 1024;
        QTest::newRow("44.1 kHz") << 44100.0 << 2 << 4410 << 1600;
        QTest::newRow("8 kHz, twice") << 8000.0 << 1 << 1000 << 2000;
    }

    void resampling()
    {
        QFETCH(double, rate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        QFETCH(int, expected);
        // A constant level survives any rate, and the channels are averaged.
        TestAudio audio { rate, {} };
        for (int c = 0; c < channels; ++c) {
            audio.channels.emplace_back(size_t(frames), c == 0 ? 0.5f : 0.1f);
        }
        const float level = channels == 1 ? 0.5f : 0.3f;
        SpeechResampler resampler;
        std::vector<float> out;
        // In two halves: the state carries across buffers.
        TestAudio first = audio;
        TestAudio second = audio;
        for (auto &c : first.channels) {
            c.resize(size_t(frames / 2));
        }
        for (auto &c : second.channels) {
            c.resize(size_t(frames - frames / 2));
        }
        resampler.append(first.buffer(), out);
        resampler.append(second.buffer(), out);
        QVERIFY2(std::abs(qsizetype(out.size()) - expected) <= 1, qPrintable(QString::number(out.size())));
        for (const float s : out) {
            QVERIFY(std::abs(s - level) < 1e-5);
        }
    }

    void resamplingKeepsSpeechAndDropsWhatIsAbove()
    {
        // 48 kHz to 16 kHz: a 500 Hz tone keeps its level; 16 kHz (above the new Nyquist
        // frequency, a whole number of periods per output sample) averages out to nothing.
        SpeechResampler resampler;
        std::vector<float> speech;
        resampler.append(mono(48000, tone(48000, 500, 0.1, 48000)).buffer(), speech);
        double energy = 0;
        for (const float s : speech) {
            energy += double(s) * s;
        }
        QVERIFY(std::abs(std::sqrt(energy / double(speech.size())) - 0.1) < 0.002);

        SpeechResampler second;
        std::vector<float> high;
        second.append(mono(48000, tone(48000, 16000, 0.1, 48000)).buffer(), high);
        for (const float s : high) {
            QVERIFY(std::abs(s) < 1e-6);
        }
    }

    void wavFile()
    {
        const std::vector<float> samples { 0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.0f, -3.0f, std::numeric_limits<float>::quiet_NaN() };
        const QByteArray file = speechWav(samples);
        const auto wav = FakeSpeechServer::parseWav(file);
        QVERIFY(wav.valid);
        QCOMPARE(wav.format, quint16(1));
        QCOMPARE(wav.channels, quint16(1));
        QCOMPARE(wav.rate, quint32(16000));
        QCOMPARE(wav.bits, quint16(16));
        QCOMPARE(wav.dataBytes, quint32(16));
        QList<qint16> values;
        for (int i = 0; i < 8; ++i) {
            values.append(qFromLittleEndian<qint16>(wav.data.constData() + 2 * i));
        }
        // Out-of-range samples are clipped to full scale; a NaN becomes silence.
        QCOMPARE(values, (QList<qint16> { 0, 16384, -16384, 32767, -32767, 32767, -32767, 0 }));
    }

    void chunking_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("channels");

        QTest::newRow("16-bit stereo") << int(QAudioFormat::Int16) << 2;
        QTest::newRow("float mono") << int(QAudioFormat::Float) << 1;
        QTest::newRow("32-bit mono") << int(QAudioFormat::Int32) << 1;
        QTest::newRow("8-bit unsigned mono") << int(QAudioFormat::UInt8) << 1;
    }

    void chunking()
    {
        QFETCH(int, format);
        QFETCH(int, channels);
        QAudioFormat audioFormat;
        audioFormat.setSampleRate(44100);
        audioFormat.setChannelCount(channels);
        audioFormat.setSampleFormat(QAudioFormat::SampleFormat(format));
        // 2500 frames: channel c of frame j holds (j mod 4 − 2) / 4 + c / 8, exact in every format.
        QByteArray bytes;
        for (int j = 0; j < 2500; ++j) {
            for (int c = 0; c < channels; ++c) {
                const double value = double(j % 4 - 2) / 4 + double(c) / 8;
                switch (audioFormat.sampleFormat()) {
                case QAudioFormat::Int16: {
                    const auto v = qint16(value * 32768);
                    bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
                    break;
                }
                case QAudioFormat::Int32: {
                    const auto v = qint32(value * 2147483648.0);
                    bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
                    break;
                }
                case QAudioFormat::UInt8:
                    bytes.append(char(quint8(value * 128 + 128)));
                    break;
                default: {
                    const auto v = float(value);
                    bytes.append(reinterpret_cast<const char *>(&v), sizeof v);
                }
                }
            }
        }
        SpeechAudioChunker chunker(audioFormat);
        int buffers = 0;
        int frame = 0;
        bool exact = true;
        const SpeechAudioTap tap = [&](const VoiceAudioBuffer &buffer) {
            ++buffers;
            exact = exact && buffer.frameLength == 1024 && buffer.sampleRate == 44100 && buffer.channelCount == channels && buffer.interleaved;
            for (qsizetype j = 0; j < buffer.frameLength; ++j, ++frame) {
                for (int c = 0; c < channels; ++c) {
                    exact = exact && buffer.sample(c, j) == float(double(frame % 4 - 2) / 4 + double(c) / 8);
                }
            }
        };
        // Odd-sized pieces split frames and samples: the remainder waits for the next bytes.
        for (qsizetype at = 0; at < bytes.size(); at += 777) {
            chunker.push(bytes.mid(at, 777), tap);
        }
        QCOMPARE(buffers, 2);
        QCOMPARE(frame, 2048);
        QVERIFY(exact);
    }

    void captureFormat()
    {
        // Without a device the wish is returned as it is: 16 kHz mono float.
        const QAudioFormat format = speechCaptureFormat(QAudioDevice());
        QCOMPARE(format.sampleRate(), 16000);
        QCOMPARE(format.channelCount(), 1);
        QCOMPARE(format.sampleFormat(), QAudioFormat::Float);
    }

    void settings()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        UserDefaults defaults;
        QCOMPARE(SpeechServiceSettings::load(defaults), (SpeechServiceSettings { QString(), QStringLiteral("whisper-1") }));

        SpeechServiceSettings settings { QStringLiteral(" https://stt.example.com/v1/audio/transcriptions "), QStringLiteral("  ") };
        QCOMPARE(settings.effectiveModel(), QStringLiteral("whisper-1"));
        settings.save(defaults);
        QCOMPARE(defaults.stringValue(QStringLiteral("voiceSpeechEndpoint")), QStringLiteral("https://stt.example.com/v1/audio/transcriptions"));
        QCOMPARE(SpeechServiceSettings::load(UserDefaults()),
                 (SpeechServiceSettings { QStringLiteral("https://stt.example.com/v1/audio/transcriptions"), QStringLiteral("whisper-1") }));

        settings.model = QStringLiteral(" large-v3 ");
        settings.save(defaults);
        QCOMPARE(SpeechServiceSettings::load(defaults).model, QStringLiteral("large-v3"));

        // The wired recogniser follows the settings as they change.
        const auto recognizer = makeConfiguredSpeechRecognizer(defaults, [] { return QString(); });
        QVERIFY(recognizer->isAvailable());
        defaults.setValue(QStringLiteral("voiceSpeechEndpoint"), QStringLiteral("http://192.168.0.5/inference"));
        QVERIFY(!recognizer->isAvailable());
        defaults.remove(QStringLiteral("voiceSpeechEndpoint"));
        QVERIFY(!recognizer->isAvailable());
    }
};

Q_DECLARE_METATYPE(QList<Piece>)
Q_DECLARE_METATYPE(QList<Span>)

QTEST_GUILESS_MAIN(SpeechSegmenterTest)
#include "speechsegmentertest.moc"
