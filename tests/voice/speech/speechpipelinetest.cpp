#include "voice/speech/speechsession.h"
#include "voice/speech/speechtranscription.h"

#include "fakespeechserver.h"

#include "data/model/dataissue.h"

#include <QMediaDevices>
#include <QTest>
#include <QThread>

#include <atomic>
#include <cmath>
#include <numbers>

namespace {

constexpr double kRate = 48000;

// One piece of the synthetic stream: a tone (or silence when the frequency is 0).
struct Piece
{
    double seconds = 0;
    double frequency = 0;
};

std::vector<float> synthesize(const QList<Piece> &pieces)
{
    std::vector<float> samples;
    for (const Piece &piece : pieces) {
        const auto count = qsizetype(std::llround(piece.seconds * kRate));
        for (qsizetype n = 0; n < count; ++n) {
            const double value = piece.frequency > 0 ? 0.05 * std::numbers::sqrt2 * std::sin(2 * std::numbers::pi * piece.frequency * double(n) / kRate) : 0.0;
            samples.push_back(float(value));
        }
    }
    return samples;
}

// A microphone that plays a prepared stream as fast as it can, in 1024-frame buffers, from a
// thread of its own (as the real one does).
class SyntheticInput final : public SpeechAudioInput
{
public:
    SyntheticInput(std::vector<float> samples, std::shared_ptr<std::atomic_bool> done)
        : m_samples(std::move(samples))
        , m_done(std::move(done))
    {
    }
    ~SyntheticInput() override { stop(); }

    void start(SpeechAudioTap tap) override
    {
        m_thread.reset(QThread::create([this, tap = std::move(tap)] {
            for (size_t at = 0; at + 1024 <= m_samples.size() && !m_stop; at += 1024) {
                VoiceAudioBuffer buffer { 1024, kRate, 1, false, { m_samples.data() + at } };
                tap(buffer);
            }
            *m_done = true;
        }));
        m_thread->start();
    }

    void stop() override
    {
        if (m_thread) {
            m_stop = true;
            m_thread->wait();
            m_thread.reset();
        }
    }

private:
    std::vector<float> m_samples;
    std::shared_ptr<std::atomic_bool> m_done;
    std::atomic_bool m_stop = false;
    std::unique_ptr<QThread> m_thread;
};

// Sign changes between non-zero 16-bit samples: two per period of a tone.
int crossings(const QByteArray &pcm)
{
    int count = 0;
    qint16 previous = 0;
    for (qsizetype i = 0; i + 1 < pcm.size(); i += 2) {
        const auto value = qFromLittleEndian<qint16>(pcm.constData() + i);
        if (value != 0) {
            if (previous != 0 && (value < 0) != (previous < 0)) {
                ++count;
            }
            previous = value;
        }
    }
    return count;
}

// Which burst a segment holds, by its tone: burst N (from 1) is a tone of N × 300 Hz for 0.6 s,
// 360 sign changes per 300 Hz.
QByteArray answerFor(const FakeSpeechServer::Request &request)
{
    const auto wav = FakeSpeechServer::parseWav(request.fields.value("file"));
    const auto burst = qsizetype(std::lround(crossings(wav.data) / 360.0));
    const QStringList numbers { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"), QStringLiteral("五") };
    return QStringLiteral("{\"text\": \"第%1段\"}").arg(numbers.value(burst - 1, QStringLiteral("?"))).toUtf8();
}

struct Outcome
{
    QList<VoiceAudioEvent> events;
    [[nodiscard]] bool ended() const
    {
        for (const VoiceAudioEvent &event : events) {
            if (std::holds_alternative<VoiceRecognitionFailure>(event)) {
                return true;
            }
            if (const auto *words = std::get_if<VoiceAudioWords>(&event); words && words->isFinal) {
                return true;
            }
        }
        return false;
    }
    [[nodiscard]] QList<VoiceAudioEvent> recognition() const
    {
        QList<VoiceAudioEvent> result;
        for (const VoiceAudioEvent &event : events) {
            if (!std::holds_alternative<VoiceAudioFeatures>(event)) {
                result.append(event);
            }
        }
        return result;
    }
    [[nodiscard]] int features() const { return int(events.size() - recognition().size()); }
};

const QList<Piece> kThreeBursts { { 1.0, 0 }, { 0.6, 300 }, { 1.0, 0 }, { 0.6, 600 }, { 1.0, 0 }, { 0.6, 900 }, { 0.3, 0 } };

} // namespace

class SpeechPipelineTest : public QObject
{
    Q_OBJECT

private:
    // Records the stream through a session against the server, finishes the audio and waits
    // for the final result or a failure.
    Outcome record(FakeSpeechServer &server, const QList<Piece> &pieces, const QString &key = QStringLiteral("sk-test"), int timeoutMs = 20000)
    {
        TranscriptionSpeechRecognizer::Options options;
        options.timeoutMs = timeoutMs;
        const QString url = server.url();
        auto recognizer = std::make_shared<TranscriptionSpeechRecognizer>(
            [url] {
                return SpeechServiceSettings { url, QStringLiteral(" whisper-large ") };
            },
            [key] { return key; }, options);
        auto done = std::make_shared<std::atomic_bool>(false);
        const std::vector<float> samples = synthesize(pieces);
        SystemVoiceAudioSession session(recognizer, [samples, done] { return std::make_unique<SyntheticInput>(samples, done); });
        Outcome outcome;
        session.start([&outcome](const VoiceAudioEvent &event) { outcome.events.append(event); });
        if (!QTest::qWaitFor([&] { return done->load(); }, 30000)) {
            qWarning("the stream did not finish");
            return outcome;
        }
        session.finishAudio();
        if (!QTest::qWaitFor([&] { return outcome.ended(); }, 30000)) {
            qWarning("no final result");
        }
        // Nothing arrives after the end.
        const auto count = outcome.events.size();
        QTest::qWait(50);
        if (outcome.events.size() != count) {
            qWarning("events after the end");
        }
        session.stop();
        return outcome;
    }

private Q_SLOTS:
    void threeBurstsInOrder()
    {
        // The first answer comes last: the transcript still follows the order of speech.
        FakeSpeechServer server([](int index, const FakeSpeechServer::Request &request) {
            return FakeSpeechServer::Answer { 200, answerFor(request), false, index == 0 ? 400 : 0 };
        });
        QVERIFY(server.isListening());
        const Outcome outcome = record(server, kThreeBursts);

        const QList<VoiceAudioEvent> recognition = outcome.recognition();
        QVERIFY(!recognition.isEmpty());
        QCOMPARE(std::get<VoiceAudioWords>(recognition.back()), (VoiceAudioWords { QStringLiteral("第一段\n第二段\n第三段"), true }));
        for (qsizetype i = 0; i + 1 < recognition.size(); ++i) {
            QVERIFY(!std::get<VoiceAudioWords>(recognition[i]).isFinal);
        }
        // About one features event per 0.0427 s window of the 5.1 s stream.
        QVERIFY2(outcome.features() >= 115 && outcome.features() <= 120, qPrintable(QString::number(outcome.features())));

        QCOMPARE(server.requests().size(), 3);
        for (const auto &request : server.requests()) {
            QCOMPARE(request.method, QByteArray("POST"));
            QCOMPARE(request.path, QByteArray("/v1/audio/transcriptions"));
            QCOMPARE(request.headers.value("authorization"), QByteArray("Bearer sk-test"));
            QVERIFY(request.headers.value("content-type").startsWith("multipart/form-data"));
            QCOMPARE(request.fields.value("model"), QByteArray("whisper-large"));
            QCOMPARE(request.fields.value("language"), QByteArray("zh"));
            QCOMPARE(request.fields.value("response_format"), QByteArray("json"));
            QCOMPARE(request.fields.value("temperature"), QByteArray("0"));
            QCOMPARE(request.fileType, QByteArray("audio/wav"));
            const auto wav = FakeSpeechServer::parseWav(request.fields.value("file"));
            QVERIFY(wav.valid);
            QCOMPARE(wav.format, quint16(1));
            QCOMPARE(wav.channels, quint16(1));
            QCOMPARE(wav.rate, quint32(16000));
            QCOMPARE(wav.bits, quint16(16));
            // The 0.6 s burst with 0.25 s before its first and after its last voice frame, the
            // frames being 0.03 s long.
            const double seconds = wav.dataBytes / 2 / 16000.0;
            QVERIFY2(seconds >= 1.1 - 0.001 && seconds <= 1.1 + 0.061, qPrintable(QString::number(seconds)));
            // The tone itself is there: peaks near 0.05 × √2 of full scale.
            qint16 peak = 0;
            for (qsizetype i = 0; i + 1 < wav.data.size(); i += 2) {
                peak = std::max(peak, qFromLittleEndian<qint16>(wav.data.constData() + i));
            }
            QVERIFY2(std::abs(peak / 32767.0 - 0.0707) < 0.003, qPrintable(QString::number(peak)));
        }
    }

    void atMostTwoRequestsAtOnce()
    {
        // The stream plays faster than real time, so segments close faster than a slow service
        // answers: the third waits until one of the first two has its answer.
        FakeSpeechServer server([](int, const FakeSpeechServer::Request &request) {
            return FakeSpeechServer::Answer { 200, answerFor(request), false, 1000 };
        });
        QList<Piece> pieces { { 1.0, 0 } };
        for (int n = 1; n <= 5; ++n) {
            pieces.append({ 0.6, 300.0 * n });
            pieces.append({ 1.0, 0 });
        }
        const Outcome outcome = record(server, pieces);
        QCOMPARE(server.requests().size(), 5);
        QCOMPARE(server.mostAtOnce(), 2);
        QCOMPARE(std::get<VoiceAudioWords>(outcome.recognition().back()), (VoiceAudioWords { QStringLiteral("第一段\n第二段\n第三段\n第四段\n第五段"), true }));
    }

    void silenceSendsNothing()
    {
        FakeSpeechServer server([](int, const FakeSpeechServer::Request &) { return FakeSpeechServer::Answer { 200, "{\"text\": \"谢谢观看\"}" }; });
        const Outcome outcome = record(server, { { 3.0, 0 } });
        QCOMPARE(outcome.recognition(), (QList<VoiceAudioEvent> { VoiceAudioWords { QString(), true } }));
        QVERIFY(server.requests().isEmpty());
    }

    void noKeyNoAuthorization()
    {
        FakeSpeechServer server([](int, const FakeSpeechServer::Request &) { return FakeSpeechServer::Answer { 200, "{\"text\": \"好\"}" }; });
        const Outcome outcome = record(server, { { 0.5, 0 }, { 0.6, 300 }, { 0.2, 0 } }, QString());
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(!server.requests().front().headers.contains("authorization"));
        QCOMPARE(outcome.recognition().back(), VoiceAudioEvent(VoiceAudioWords { QStringLiteral("好"), true }));
    }

    void serviceFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("hang");
        QTest::addColumn<qint64>("code");

        QTest::newRow("401") << 401 << QByteArray("{\"error\": \"bad key\"}") << false << qint64(401);
        QTest::newRow("500") << 500 << QByteArray("oops") << false << qint64(500);
        QTest::newRow("redirect is not followed") << 302 << QByteArray() << false << qint64(302);
        QTest::newRow("time-out") << 200 << QByteArray() << true << qint64(SpeechServiceFailure::TimedOut);
        QTest::newRow("garbage") << 200 << QByteArray("<html>not json</html>") << false << qint64(SpeechServiceFailure::InvalidResponse);
        QTest::newRow("array") << 200 << QByteArray("[\"text\"]") << false << qint64(SpeechServiceFailure::InvalidResponse);
        QTest::newRow("no text") << 200 << QByteArray("{\"result\": \"好\"}") << false << qint64(SpeechServiceFailure::InvalidResponse);
        QTest::newRow("text is a number") << 200 << QByteArray("{\"text\": 5}") << false << qint64(SpeechServiceFailure::InvalidResponse);
        QTest::newRow("text is null") << 200 << QByteArray("{\"text\": null}") << false << qint64(SpeechServiceFailure::InvalidResponse);
        QTest::newRow("over 100 KB") << 200 << (QByteArray("{\"text\": \"") + QByteArray(200000, 'a') + "\"}") << false
                                     << qint64(SpeechServiceFailure::ResponseTooLarge);
    }

    void serviceFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, hang);
        QFETCH(qint64, code);
        FakeSpeechServer server([=](int, const FakeSpeechServer::Request &) { return FakeSpeechServer::Answer { status, body, hang }; });
        // Only the row that waits for a time-out gets a short one: on a loaded machine a slow
        // answer must not turn into a time-out.
        const Outcome outcome = record(server, { { 0.5, 0 }, { 0.6, 300 }, { 0.2, 0 } }, QStringLiteral("sk-test"), hang ? 500 : 20000);
        const VoiceRecognitionFailure expected { SpeechServiceFailure::domain, code };
        QCOMPARE(outcome.recognition(), (QList<VoiceAudioEvent> { expected }));
        QCOMPARE(voiceFailureMessage(expected), QStringLiteral("语音识别服务暂不可用，请检查网络、服务地址和Key后重试。"));
    }

    void unreachableService()
    {
        // A port nobody listens on: the connection is refused.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        const quint16 port = probe.serverPort();
        probe.close();
        TranscriptionSpeechRecognizer::Options options;
        options.timeoutMs = 5000;
        auto recognizer = std::make_shared<TranscriptionSpeechRecognizer>(
            [port] {
                return SpeechServiceSettings { QStringLiteral("http://127.0.0.1:%1/t").arg(port), QString() };
            },
            [] { return QString(); }, options);
        auto done = std::make_shared<std::atomic_bool>(false);
        const std::vector<float> samples = synthesize({ { 0.5, 0 }, { 0.6, 300 }, { 0.2, 0 } });
        SystemVoiceAudioSession session(recognizer, [samples, done] { return std::make_unique<SyntheticInput>(samples, done); });
        QList<VoiceAudioEvent> events;
        session.start([&events](const VoiceAudioEvent &event) {
            if (!std::holds_alternative<VoiceAudioFeatures>(event)) {
                events.append(event);
            }
        });
        QTRY_VERIFY(done->load());
        session.finishAudio();
        QTRY_COMPARE(events.size(), 1);
        QCOMPARE(events.front(), VoiceAudioEvent(VoiceRecognitionFailure { SpeechServiceFailure::domain, SpeechServiceFailure::Network }));
        QCOMPARE(voiceFailureMessage({ SpeechServiceFailure::domain, SpeechServiceFailure::Network }),
                 QStringLiteral("语音识别服务暂不可用，请检查网络、服务地址和Key后重试。"));
    }

    void stopCancelsRequestsInFlight()
    {
        FakeSpeechServer server([](int, const FakeSpeechServer::Request &) { return FakeSpeechServer::Answer { 200, "{\"text\": \"迟到\"}", false, 300 }; });
        auto recognizer = std::make_shared<TranscriptionSpeechRecognizer>(
            [url = server.url()] {
                return SpeechServiceSettings { url, QString() };
            },
            [] { return QString(); });
        auto done = std::make_shared<std::atomic_bool>(false);
        const std::vector<float> samples = synthesize({ { 0.5, 0 }, { 0.6, 300 }, { 1.0, 0 } });
        auto session = std::make_unique<SystemVoiceAudioSession>(recognizer, [samples, done] { return std::make_unique<SyntheticInput>(samples, done); });
        QList<VoiceAudioEvent> events;
        session->start([&events](const VoiceAudioEvent &event) {
            if (!std::holds_alternative<VoiceAudioFeatures>(event)) {
                events.append(event);
            }
        });
        QTRY_VERIFY(done->load());
        QTRY_COMPARE(server.requests().size(), 1);
        session->stop();
        session.reset();
        QTest::qWait(600);
        QVERIFY(events.isEmpty());
    }

    void endpointRules_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("usable");

        QTest::newRow("https") << QStringLiteral("https://api.example.com/v1/audio/transcriptions") << true;
        QTest::newRow("https with port and spaces") << QStringLiteral("  https://stt.example.org:8443/inference ") << true;
        QTest::newRow("http to 127.0.0.1") << QStringLiteral("http://127.0.0.1:8080/inference") << true;
        QTest::newRow("http to 127.1.2.3") << QStringLiteral("http://127.1.2.3/v1/audio/transcriptions") << true;
        QTest::newRow("http to localhost") << QStringLiteral("http://localhost:9000/v1/audio/transcriptions") << true;
        QTest::newRow("http to ::1") << QStringLiteral("http://[::1]:9000/asr") << true;
        QTest::newRow("http to the network") << QStringLiteral("http://192.168.1.20:8080/inference") << false;
        QTest::newRow("http to a name") << QStringLiteral("http://whisper.lan/inference") << false;
        QTest::newRow("http to localhost lookalike") << QStringLiteral("http://localhost.example.com/x") << false;
        QTest::newRow("password in the address") << QStringLiteral("https://user:secret@api.example.com/x") << false;
        QTest::newRow("other scheme") << QStringLiteral("ftp://127.0.0.1/x") << false;
        QTest::newRow("file") << QStringLiteral("file:///tmp/x") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not an address") << QStringLiteral("whisper") << false;
    }

    void endpointRules()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, usable);
        QCOMPARE(speechEndpointUrl(endpoint).has_value(), usable);
        TranscriptionSpeechRecognizer recognizer([endpoint] { return SpeechServiceSettings { endpoint, QString() }; }, [] { return QString(); });
        QCOMPARE(recognizer.isAvailable(), usable);
        QCOMPARE(recognizer.unavailableMessage(), QStringLiteral("尚未配置语音识别服务，请前往设置中的「AI语音输入」配置后使用。"));
    }

    void keysThatCannotBeSent_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("refused");

        QTest::newRow("plain") << QStringLiteral("sk-abc_123.XYZ") << false;
        QTest::newRow("surrounding spaces are trimmed") << QStringLiteral("  sk-abc\n") << false;
        QTest::newRow("line break inside") << QStringLiteral("sk-abc\r\nX-Evil: 1") << true;
        QTest::newRow("space inside") << QStringLiteral("sk abc") << true;
        QTest::newRow("non-ASCII") << QStringLiteral("sk-密钥") << true;
    }

    void keysThatCannotBeSent()
    {
        QFETCH(QString, key);
        QFETCH(bool, refused);
        TranscriptionSpeechRecognizer recognizer(
            [] {
                return SpeechServiceSettings { QStringLiteral("https://api.example.com/t"), QString() };
            },
            [key] { return key; });
        try {
            auto task = recognizer.startTask([](const auto &, const auto &) {});
            QVERIFY(!refused);
            task->cancel();
        } catch (const DataIssue &issue) {
            QVERIFY(refused);
            QCOMPARE(issue.message(), QStringLiteral("语音识别服务的Key无效，请在设置中重新保存。"));
        }
    }

    void keyStoreFailurePassesThrough()
    {
        TranscriptionSpeechRecognizer recognizer(
            [] {
                return SpeechServiceSettings { QStringLiteral("https://api.example.com/t"), QString() };
            },
            []() -> QString { throw DataIssue(QStringLiteral("无法读取密钥环中的Key。")); });
        QVERIFY_THROWS_EXCEPTION(DataIssue, (void)recognizer.startTask([](const auto &, const auto &) {}));
    }

    void noMicrophone()
    {
        // CI has no sound server: a null device stands for "no input".
        MicrophoneAudioInput input { QAudioDevice() };
        bool called = false;
        try {
            input.start([&called](const VoiceAudioBuffer &) { called = true; });
            QFAIL("started without a device");
        } catch (const DataIssue &issue) {
            QCOMPARE(issue.message(), QStringLiteral("没有可用的麦克风，请连接后重试。"));
        }
        input.stop();
        QVERIFY(!called);
    }

    void defaultMicrophoneWithoutASoundServer()
    {
        if (!QMediaDevices::audioInputs().isEmpty()) {
            QSKIP("this machine has a microphone");
        }
        auto session = makeSystemVoiceAudioSessionFactory(std::make_shared<TranscriptionSpeechRecognizer>(
            [] {
                return SpeechServiceSettings { QStringLiteral("https://api.example.com/v1/audio/transcriptions"), QString() };
            },
            [] { return QString(); }))();
        try {
            session->start([](const VoiceAudioEvent &) {});
            QFAIL("started without a microphone");
        } catch (const DataIssue &issue) {
            QCOMPARE(issue.message(), QStringLiteral("没有可用的麦克风，请连接后重试。"));
        }
        session->stop();
    }
};

QTEST_GUILESS_MAIN(SpeechPipelineTest)
#include "speechpipelinetest.moc"
