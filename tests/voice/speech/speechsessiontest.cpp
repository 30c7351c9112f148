/*
 * Tests SystemVoiceAudioSession against hand-driven fakes. FakeInput puts the session's audio tap
 * into a shared FakeInputState, so a test can push buffers synchronously. FakeRecognizer hands out
 * FakeTasks that count appended frames and endAudio and cancel calls, and it exposes the result
 * handler so the test can play recognizer results. The session passes events to its
 * VoiceAudioReceiver through the main thread's queue, so tests call flush() before they inspect
 * what Received collected. The tests cover failed starts, level measurement, dropping of stale
 * deliveries, transcript merging, finishAudio, generation renewal, authorization answers and the
 * mapping of failure codes to messages, each with fresh fakes from init().
 */
#include "voice/speech/speechsession.h"
#include "voice/speech/speechtranscription.h"

#include "audiobuffers.h"

#include "data/model/dataissue.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// A microphone the test drives by hand: buffers go through the tap on the calling thread.
struct FakeInputState
{
    // Set while the input runs and cleared by stop, so an empty tap after a test shows that
    // nothing still feeds the session; tests call it directly to stand in for captured audio.
    SpeechAudioTap tap;
    // When true, start throws after counting the attempt, so starts also counts failed opens.
    bool failStart = false;
    int starts = 0;
    int stops = 0;
};

// Keeps its counters in the shared state rather than in itself, so the test can still read them
// after the session has destroyed the input.
class FakeInput final : public SpeechAudioInput
{
public:
    explicit FakeInput(std::shared_ptr<FakeInputState> state)
        : m_state(std::move(state))
    {
    }
    // Stopping in the destructor means a session that drops its input without calling stop still
    // clears the tap and counts one stop.
    ~FakeInput() override { stop(); }

    void start(SpeechAudioTap tap) override
    {
        ++m_state->starts;
        // The throw comes after ++starts and before the tap is stored, so a failed open leaves the
        // tap empty and m_running false; a later stop then counts nothing.
        if (m_state->failStart) {
            throw DataIssue(SpeechTexts::noMicrophone);
        }
        m_state->tap = std::move(tap);
        m_running = true;
    }
    void stop() override
    {
        // The m_running guard makes stop idempotent: a second stop, or the destructor after a
        // stop, leaves stops unchanged, which the finishAudio test relies on when it expects stops
        // to stay at 1.
        if (m_running) {
            ++m_state->stops;
            m_state->tap = nullptr;
            m_running = false;
        }
    }

private:
    std::shared_ptr<FakeInputState> m_state;
    bool m_running = false;
};

// Records what the session sent to one recognition task; handler is the callback the session
// supplied, which tests call to play results and failures.
struct FakeTaskState
{
    SpeechResultHandler handler;
    qsizetype appendedFrames = 0;
    int endAudioCalls = 0;
    int cancelCalls = 0;
};

class FakeTask final : public SpeechRecognitionTask
{
public:
    explicit FakeTask(std::shared_ptr<FakeTaskState> state)
        : m_state(std::move(state))
    {
    }
    // Frames are summed, so after two 1024-frame buffers appendedFrames is 2048.
    void append(const VoiceAudioBuffer &buffer) override { m_state->appendedFrames += buffer.frameLength; }
    void endAudio() override { ++m_state->endAudioCalls; }
    void cancel() override { ++m_state->cancelCalls; }

private:
    std::shared_ptr<FakeTaskState> m_state;
};

// available and failTask select two of the start failures; task points at the state of the latest
// task and is replaced on every startTask, so a test copies it (oldTask) to reach an earlier one.
class FakeRecognizer final : public SpeechRecognizer
{
public:
    bool available = true;
    bool failTask = false;
    std::shared_ptr<FakeTaskState> task;

    [[nodiscard]] bool isAvailable() const override { return available; }
    std::shared_ptr<SpeechRecognitionTask> startTask(SpeechResultHandler handler) override
    {
        if (failTask) {
            // The "recognition cannot start" row expects start to pass this message through
            // unchanged.
            throw DataIssue(QStringLiteral("无法读取密钥环中的Key。"));
        }
        task = std::make_shared<FakeTaskState>();
        task->handler = std::move(handler);
        return std::make_shared<FakeTask>(task);
    }
};

// The receiver lambda captures this, so a Received must outlive every delivery; each test keeps it
// on the stack across flush().
struct Received
{
    QList<VoiceAudioEvent> events;
    VoiceAudioReceiver receiver()
    {
        return [this](const VoiceAudioEvent &event) { events.append(event); };
    }
};

void flush()
{
    // Deliveries are queued to the main thread; two turns settle every pending one.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void pushWindow(const FakeInputState &input)
{
    // Two 1024-frame buffers at 48 kHz complete one level window.
    const TestAudio audio = mono(48000, tone(48000, 1500, 0.05, 1024));
    // Calls the tap on the calling thread, so a session must have been started first; before that
    // the tap is empty.
    input.tap(audio.buffer());
    input.tap(audio.buffer());
}

} // namespace

class SpeechSessionTest : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<FakeRecognizer> m_recognizer;
    std::shared_ptr<FakeInputState> m_input;
    bool m_noInput = false;

    // The factory lambda copies m_input and m_noInput when the session is made, so changing
    // m_noInput afterwards does not affect that session; returning nullptr stands for a machine
    // with no input device.
    std::unique_ptr<SystemVoiceAudioSession> makeSession()
    {
        auto input = m_input;
        const bool noInput = m_noInput;
        return std::make_unique<SystemVoiceAudioSession>(m_recognizer, [input, noInput]() -> std::unique_ptr<SpeechAudioInput> {
            if (noInput) {
                return nullptr;
            }
            return std::make_unique<FakeInput>(input);
        });
    }

private Q_SLOTS:
    // QTest runs init before every test function, so each test starts with an available
    // recognizer, a fresh input state and an input device.
    void init()
    {
        m_recognizer = std::make_shared<FakeRecognizer>();
        m_input = std::make_shared<FakeInputState>();
        m_noInput = false;
    }

    void startFailures_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");

        QTest::newRow("recogniser unavailable") << 0 << QStringLiteral("系统中文语音识别暂不可用，请检查网络后重试。");
        QTest::newRow("no input device") << 1 << QStringLiteral("没有可用的麦克风，请连接后重试。");
        QTest::newRow("input fails to open") << 2 << QStringLiteral("没有可用的麦克风，请连接后重试。");
        QTest::newRow("recognition cannot start") << 3 << QStringLiteral("无法读取密钥环中的Key。");
        QTest::newRow("service not configured") << 4 << QStringLiteral("尚未配置语音识别服务，请前往设置中的「AI语音输入」配置后使用。");
    }

    // The failure index picks which fake misbehaves: 0 makes the recognizer unavailable, 1 removes
    // the device, 2 makes the input fail to open, 3 makes startTask throw; 4 uses the real
    // transcription recognizer with nothing configured.
    void startFailures()
    {
        QFETCH(int, failure);
        QFETCH(QString, message);
        std::unique_ptr<SystemVoiceAudioSession> session;
        switch (failure) {
        case 0:
            m_recognizer->available = false;
            break;
        case 1:
            m_noInput = true;
            break;
        case 2:
            m_input->failStart = true;
            break;
        case 3:
            m_recognizer->failTask = true;
            break;
        default:
            break;
        }
        if (failure == 4) {
            // The settings provider returns default-constructed SpeechServiceSettings and the
            // second provider an empty string, so start should fail with the not-configured
            // message.
            auto service = std::make_shared<TranscriptionSpeechRecognizer>([] { return SpeechServiceSettings {}; }, [] { return QString(); });
            session = std::make_unique<SystemVoiceAudioSession>(service, [input = m_input] { return std::make_unique<FakeInput>(input); });
        } else {
            session = makeSession();
        }
        Received received;
        try {
            // Every row must throw a DataIssue from start; if start returns normally, QFAIL ends
            // the test.
            session->start(received.receiver());
            QFAIL("start succeeded");
        } catch (const DataIssue &issue) {
            QCOMPARE(issue.message(), message);
        }
        // The controller stops the session after every failed start; nothing is left running.
        session->stop();
        // An empty tap shows that either the input never opened or the stop cleared it.
        QVERIFY(!m_input->tap);
        flush();
        // Even after flush no event arrives, so a failed start leaves nothing queued for the
        // receiver.
        QVERIFY(received.events.isEmpty());
    }

    // Each buffer reaches the task at once, as appendedFrames grows with every tap, but a level
    // event appears only once a full window has been filled: one buffer gives nothing, two give
    // one VoiceAudioFeatures.
    void measuresAndFeedsEveryBuffer()
    {
        auto session = makeSession();
        Received received;
        session->start(received.receiver());
        QVERIFY(m_input->tap);
        const TestAudio audio = mono(48000, tone(48000, 1500, 0.05, 1024));
        m_input->tap(audio.buffer());
        QCOMPARE(m_recognizer->task->appendedFrames, 1024);
        m_input->tap(audio.buffer());
        QCOMPARE(m_recognizer->task->appendedFrames, 2048);
        // Nothing reaches the receiver synchronously: it crosses to the main thread's queue.
        QVERIFY(received.events.isEmpty());
        flush();
        QCOMPARE(received.events.size(), 1);
        const auto *features = std::get_if<VoiceAudioFeatures>(&received.events.front());
        QVERIFY(features);
        QVERIFY(std::abs(features->rms - 0.05) < 1e-4);
        // The duration covers the two buffers of the window: 2048 frames at 48000 Hz is about
        // 0.04267 seconds.
        QCOMPARE(features->duration, 2048.0 / 48000);
    }

    void staleDeliveriesAreDropped_data()
    {
        QTest::addColumn<bool>("restart");

        QTest::newRow("after stop") << false;
        QTest::newRow("after a new start") << true;
    }

    // Queues a level window and a result with a failure from the first task, then stops or
    // restarts before flush. The session must cancel the old task and discard everything still
    // queued for it, so neither receiver sees those events and the transcript holds nothing.
    void staleDeliveriesAreDropped()
    {
        QFETCH(bool, restart);
        auto session = makeSession();
        Received first;
        session->start(first.receiver());
        auto oldTask = m_recognizer->task;
        pushWindow(*m_input);
        // One handler call carries both a result and a failure, so words and a failure are both
        // pending when the stop or the new start happens.
        oldTask->handler(SpeechRecognitionResult { QStringLiteral("旧的"), false, 0.5 }, VoiceRecognitionFailure { QStringLiteral("x"), 1 });
        Received second;
        if (restart) {
            session->start(second.receiver());
        } else {
            session->stop();
        }
        // cancelCalls is 1 in both rows, so a start on a running session cancels the previous task
        // just as stop does.
        QCOMPARE(oldTask->cancelCalls, 1);
        flush();
        QVERIFY(first.events.isEmpty());
        QVERIFY(second.events.isEmpty());
        QVERIFY(session->transcript().completed().isEmpty());
        QVERIFY(session->transcript().pending().isEmpty());

        if (restart) {
            // The new start delivers its own events, with a fresh transcript.
            m_recognizer->task->handler(SpeechRecognitionResult { QStringLiteral("新的"), false, std::nullopt }, std::nullopt);
            flush();
            QCOMPARE(second.events.size(), 1);
            QCOMPARE(std::get<VoiceAudioWords>(second.events.front()), (VoiceAudioWords { QStringLiteral("新的"), false }));
        }
    }

    // Traces the merge: the first result has no start and stays pending; the second carries start
    // 0.52 and closes the utterance, so completed holds one entry; the third has no start, so its
    // text follows the completed one after a newline and becomes the pending text. The flag of
    // each result reaches its words event unchanged.
    void resultsMergeIntoOneTranscript()
    {
        auto session = makeSession();
        Received received;
        session->start(received.receiver());
        const auto handler = m_recognizer->task->handler;
        handler(SpeechRecognitionResult { QStringLiteral("今天下午"), false, std::nullopt }, std::nullopt);
        handler(SpeechRecognitionResult { QStringLiteral("今天下午三点开会。"), false, 0.52 }, std::nullopt);
        handler(SpeechRecognitionResult { QStringLiteral("明天"), true, std::nullopt }, std::nullopt);
        flush();
        const QList<VoiceAudioEvent> expected {
            VoiceAudioWords { QStringLiteral("今天下午"), false },
            VoiceAudioWords { QStringLiteral("今天下午三点开会。"), false },
            VoiceAudioWords { QStringLiteral("今天下午三点开会。\n明天"), true },
        };
        QCOMPARE(received.events, expected);
        QCOMPARE(session->transcript().completed().size(), 1);
        QCOMPARE(session->transcript().pending(), QStringLiteral("明天"));
    }

    void resultAndErrorTogether()
    {
        auto session = makeSession();
        Received received;
        session->start(received.receiver());
        const VoiceRecognitionFailure failure { SpeechServiceFailure::domain, SpeechServiceFailure::Network };
        // One handler call with both a result and a failure yields two deliveries, the words first
        // and then the failure.
        m_recognizer->task->handler(SpeechRecognitionResult { QStringLiteral("买菜"), false, 1.0 }, failure);
        flush();
        const QList<VoiceAudioEvent> expected { VoiceAudioWords { QStringLiteral("买菜"), false }, failure };
        QCOMPARE(received.events, expected);
    }

    void receiverStopsOrDropsTheSessionOnWords_data()
    {
        QTest::addColumn<bool>("drop");

        QTest::newRow("stops it") << false;
        QTest::newRow("destroys it") << true;
    }

    // The receiver stops or destroys the session from inside its first delivery. The failure
    // queued by the same handler call must then not reach it, and destroying the session during
    // its own delivery must not lead to another call.
    void receiverStopsOrDropsTheSessionOnWords()
    {
        QFETCH(bool, drop);
        auto session = makeSession();
        int calls = 0;
        session->start([&](const VoiceAudioEvent &) {
            ++calls;
            if (drop) {
                // The lambda captures session by reference, so this reset destroys the session
                // while it is delivering the event.
                session.reset();
            } else {
                session->stop();
            }
        });
        m_recognizer->task->handler(SpeechRecognitionResult { QStringLiteral("好"), true, std::nullopt },
                                    VoiceRecognitionFailure { SpeechServiceFailure::domain, SpeechServiceFailure::TimedOut });
        flush();
        // The failure of the same result is not delivered to a stopped session.
        QCOMPARE(calls, 1);
        QCOMPARE(session == nullptr, drop);
    }

    // finishAudio on a session never started opens no input. After a start, it stops the input and
    // ends the task's audio but keeps the task and the receiver. A second call finds the input
    // already stopped, so stops stays at 1, yet it forwards endAudio again, and it never cancels.
    void finishAudio()
    {
        auto unstarted = makeSession();
        unstarted->finishAudio();
        QCOMPARE(m_input->starts, 0);

        auto session = makeSession();
        Received received;
        session->start(received.receiver());
        QVERIFY(session->isTakingAudio());
        session->finishAudio();
        QVERIFY(!session->isTakingAudio());
        QCOMPARE(m_input->stops, 1);
        QCOMPARE(m_recognizer->task->endAudioCalls, 1);
        // The recognition and its receiver stay: its last results still arrive.
        m_recognizer->task->handler(SpeechRecognitionResult { QStringLiteral("完"), true, std::nullopt }, std::nullopt);
        flush();
        QCOMPARE(received.events.size(), 1);
        session->finishAudio();
        QCOMPARE(m_input->stops, 1);
        QCOMPARE(m_recognizer->task->endAudioCalls, 2);
        QCOMPARE(m_recognizer->task->cancelCalls, 0);
    }

    // Each stop gives a new generation, even when nothing is running and when stop is called twice
    // in a row.
    void stopRenewsTheGeneration()
    {
        auto session = makeSession();
        const QUuid initial = session->generation();
        session->stop();
        const QUuid first = session->generation();
        session->stop();
        const QUuid second = session->generation();
        QVERIFY(initial != first);
        QVERIFY(first != second);
        QVERIFY(!session->isTakingAudio());
    }

    // authorizeVoiceCapture never answers inside the call; the answer comes on a later event-loop
    // turn, here true. If the context object is destroyed before that turn, the callback is never
    // called.
    void authorizeAnswersOnALaterTurn()
    {
        auto context = std::make_unique<QObject>();
        std::optional<bool> answer;
        authorizeVoiceCapture(context.get(), [&](bool granted) { answer = granted; });
        QVERIFY(!answer);
        QCoreApplication::processEvents();
        QCOMPARE(answer, std::optional<bool>(true));

        std::optional<bool> late;
        authorizeVoiceCapture(context.get(), [&](bool granted) { late = granted; });
        context.reset();
        QCoreApplication::processEvents();
        QVERIFY(!late);
    }

    // Messages depend on domain and code together: 201 and 1110 get their own message only in one
    // domain and the general message in the other, while 1700 maps in any domain. Every code in
    // SpeechServiceFailure::domain, 401 and the service's own failure codes alike, gives one
    // service message.
    void failureMessages_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("message");

        const QString general = QStringLiteral("系统语音识别暂不可用，请检查网络或麦克风后重试。");
        QTest::newRow("no speech") << QStringLiteral("kAFAssistantErrorDomain") << qint64(1110)
                                   << QStringLiteral("没有听到清晰语音，请靠近麦克风重新点击录音。");
        QTest::newRow("dictation off") << QStringLiteral("kLSRErrorDomain") << qint64(201)
                                       << QStringLiteral("系统听写未开启，请在系统设置的键盘中开启听写后重试。");
        QTest::newRow("1700 in any domain") << QStringLiteral("other") << qint64(1700) << QStringLiteral("语音识别未获授权，请在系统设置中允许Tamsel访问。");
        QTest::newRow("assets not ready") << QStringLiteral("kLSRErrorDomain") << qint64(102) << QStringLiteral("系统中文语音资源尚未就绪，请联网后重试。");
        QTest::newRow("201 in the other domain") << QStringLiteral("kAFAssistantErrorDomain") << qint64(201) << general;
        QTest::newRow("1110 in the other domain") << QStringLiteral("kLSRErrorDomain") << qint64(1110) << general;
        // The service of this build: never the system recogniser's wording.
        const QString service = QStringLiteral("语音识别服务暂不可用，请检查网络、服务地址和Key后重试。");
        QTest::newRow("service 401 wrong key") << SpeechServiceFailure::domain << qint64(401) << service;
        QTest::newRow("service refused connection") << SpeechServiceFailure::domain << qint64(SpeechServiceFailure::Network) << service;
        QTest::newRow("service time-out") << SpeechServiceFailure::domain << qint64(SpeechServiceFailure::TimedOut) << service;
        QTest::newRow("service bad answer") << SpeechServiceFailure::domain << qint64(SpeechServiceFailure::InvalidResponse) << service;
        QTest::newRow("service answer too large") << SpeechServiceFailure::domain << qint64(SpeechServiceFailure::ResponseTooLarge) << service;
    }

    void failureMessages()
    {
        QFETCH(QString, domain);
        QFETCH(qint64, code);
        QFETCH(QString, message);
        // The braces build a VoiceRecognitionFailure from the domain and the code.
        QCOMPARE(voiceFailureMessage({ domain, code }), message);
    }
};

QTEST_GUILESS_MAIN(SpeechSessionTest)
#include "speechsessiontest.moc"
