/*
 * Exercises the voice task capture controller end to end, against a real store opened on the
 * shared voice workspace, with permissions, speech sessions, extraction, keys and time all faked.
 * Each Rig builds one VoiceTaskCapture whose ManualScheduler also feeds its uptime, so advancing
 * the scheduler drives countdowns, final-result waits and toast lifetimes deterministically. Most
 * tests reach Recording or Extracting through record() or extractFrom(). They then inject session
 * deliveries, extraction answers or store edits, and check phase, message, toast, the retry and
 * undo offers, and the store's data. Rigs built with a keyring read the chat key through a real
 * VoiceKeyStore on the keyring pool; those tests hold and release the fake backend and must let
 * the pool drain before the rig is destroyed.
 */
#include "voice/capture/voicetaskcapture.h"

#include "data/model/dataissue.h"
#include "data/store/store.h"
#include "shell/rootview.h"
#include "shell/userdefaults.h"
#include "voice/capture/voicetaskcaptureview.h"
#include "voice/service/voicekeyringtask.h"
#include "voice/service/voicekeystore.h"
#include "voice/ui/voicecapturescope.h"
#include "voice/ui/voiceresultnotice.h"

#include "accessibility.h"
#include "fakevoicekeybackend.h"
#include "sampleworkspace.h"
#include "storefixture.h"
#include "voiceanswers.h"
#include "voicecapturefakes.h"
#include "voiceworkspace.h"

#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

using namespace VoiceAnswers;
using namespace VoiceCaptureFakes;
using Phase = VoiceController::Phase;

// Registers the controller's phase enum with the meta-type system, so data tables can declare
// Phase columns and QFETCH can read them back.
Q_DECLARE_METATYPE(Phase)

namespace {
// Expected user-facing texts, compared exactly against message() or toast(); any change of wording
// in the controller has to be mirrored here or the comparisons fail.
const QString noKey = QStringLiteral("尚未配置API Key，请前往设置中的「AI语音输入」配置后使用。");
const QString refused = QStringLiteral("未获麦克风或语音识别权限，请在系统设置中允许Tamsel访问后重试。");
const QString noMicrophone = QStringLiteral("没有可用的麦克风，请连接后重试。");
const QString keyringBroken = QStringLiteral("读取密钥环失败，请稍后重试。");
// Two different closings of the silence limit: countdownAndSilenceLimit shows that levels of
// exactly 0.0 produce silentInput, while no level at all or a small nonzero level produce noVoice.
const QString noVoice = QStringLiteral("10 秒未检测到语音，已自动关闭");
const QString silentInput = QStringLiteral("麦克风未传入有效声音，已关闭。请结束设备镜像、检查麦克风静音后重试。");
const QString noSpeech = QStringLiteral("没有检测到语音，未添加任务");
const QString finalMissing = QStringLiteral("语音识别未能完成，录入内容已保留，可重新整理或重新录入。");
const QString cancelled = QStringLiteral("已取消，本次未更改任务");
const QString invalidAnswer = QStringLiteral("AI返回的任务操作无效，未执行任何变更，请重试。");
const QString unknownFolder = QStringLiteral("AI指定的文件夹无法唯一匹配，请重试。");
// Paired with the code in noSpeechFailure(), this domain marks the failure the controller treats
// specially: before any words it restarts the session quietly, after words it fails with
// noSpeechText.
const QString noSpeechDomain = QStringLiteral("kAFAssistantErrorDomain");
const QString noSpeechText = QStringLiteral("没有听到清晰语音，请靠近麦克风重新点击录音。");
// Used with a different domain and code 300 as an ordinary recognition failure, which ends the
// request without a restart.
const QString recognitionBroken = QStringLiteral("系统语音识别暂不可用，请检查网络或麦克风后重试。");

// A features value that counts as speech: delivering it sets isSpeaking and heardVoice and shows
// these five values as the waveform bars, and a heard voice keeps the 10 s silence limit from
// closing the recording.
VoiceCaptureFeatures voiceWindow()
{
    return { 0.05, 0.04, { 0.9, 0.8, 0.7, 0.6, 0.5 } };
}

// Built fresh on each call so that every delivery carries its own failure value.
VoiceCaptureFailure noSpeechFailure()
{
    return { noSpeechDomain, 1110, noSpeechText };
}
} // namespace

// One controller over a real store holding the shared voice workspace, with every effect faked.
struct Rig
{
    // With a keyring, the chat key comes from a real key store over it (slow when held).
    explicit Rig(std::shared_ptr<FakeVoiceKeyBackend> keyring = {})
        : fixture(VoiceWorkspace::now())
        , store(SampleWorkspace::open(fixture, VoiceWorkspace::make()))
    {
        // The scheduler is moved into the effects and from there owned by the controller; the raw
        // pointer is kept so tests can advance time, and tests that destroy the controller null
        // it.
        auto manual = std::make_unique<ManualScheduler>();
        scheduler = manual.get();
        VoiceCaptureEffects effects;
        // Throws a DataIssue carrying keyFailure when it is set, before the read is counted, so
        // keyReads counts successful reads only; an empty key is returned as is, which the
        // controller reports as noKey.
        effects.keyProvider = [this] {
            if (keyFailure) {
                throw DataIssue(*keyFailure);
            }
            ++keyReads;
            return key;
        };
        // Replaces the fake provider; the VoiceKeyStore is held by a shared_ptr inside the lambda,
        // so it lives as long as the provider does.
        if (keyring) {
            effects.keyProvider = [keys = std::make_shared<VoiceKeyStore>(keyring)] { return keys->readKey(); };
        }
        // Counts the read before the failure check, so speechKeyReads also counts reads that
        // throw; speechKeyReadOnceAtTheStart relies on that count being 1 after a restart and 0
        // when the chat key is missing.
        effects.speechKeyProvider = [this] {
            ++speechKeyReads;
            if (speechKeyFailure) {
                throw DataIssue(*speechKeyFailure);
            }
            return speechKey;
        };
        effects.authorize = permissions.authorize();
        effects.sessionFactory = sessions.factory();
        // Each recording gets a fresh meter started at the time the controller passes in, driven
        // by the scripted policy.
        effects.meterFactory = [](double startedAt) { return std::make_unique<VoiceCapturePolicyMeter<ScriptedPolicy>>(startedAt); };
        effects.extractor = extractions.extractor();
        // Uptime comes from the manual scheduler, so durations the controller measures and the
        // timers it sets move together when a test calls advance().
        effects.uptime = [this] { return scheduler->seconds(); };
        // Points into the fixture, which is declared before capture and therefore outlives it.
        effects.clock = &fixture.clock;
        // A fixed zone keeps the context line reproducible; tests build their expected context
        // with the same zone.
        effects.timeZone = [] { return QTimeZone("Asia/Shanghai"); };
        effects.scheduler = std::move(manual);
        capture = std::make_unique<VoiceTaskCapture>(std::move(effects));
    }

    // The key providers use this rig on the keyring thread: no read may outlive it.
    ~Rig()
    {
        // The controller goes first so no new key read can start, then the pool is drained,
        // because running reads call providers that use this rig's members.
        capture.reset();
        VoiceKeyringTask::pool().waitForDone();
    }
    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // Start, permission granted: recording.
    void record()
    {
        // The key is read before permission is asked, possibly off the main thread, so reaching
        // Authorizing is waited for; the permission answer is handled synchronously.
        capture->toggle(store);
        QTRY_COMPARE(capture->phase(), Phase::Authorizing);
        permissions.answer(true);
        QCOMPARE(capture->phase(), Phase::Recording);
    }

    // Recording, words, finish: the transcript is with the extractor.
    void extractFrom(const QString &transcript)
    {
        record();
        // A final words result, so the following toggle moves straight to extraction with this
        // transcript.
        sessions.last().deliver(VoiceCaptureWords { transcript, true });
        const std::size_t sent = extractions.requests.size();
        capture->toggle(store);
        // The phase changes at once, but the request reaches the extractor only after the chat key
        // is read, hence the wait on the request count.
        QCOMPARE(capture->phase(), Phase::Extracting);
        QTRY_COMPARE(extractions.requests.size(), sent + 1);
    }

    // Delivers pending deleteLater events, so a QPointer to a deleted request context reads null
    // right away.
    static void flushDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Lets every keyring read end and every late answer reach the main thread.
    static void settleKeyring()
    {
        // Fails the test if the pool is still busy after 5 s; the posted events are then
        // dispatched so late results reach the controller before assertions run.
        QVERIFY(VoiceKeyringTask::pool().waitForDone(5000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    StoreFixture fixture;
    Store &store;
    QString key = QStringLiteral("sk-test");
    // When set, the fake chat key provider throws with this text instead of returning key.
    std::optional<QString> keyFailure;
    int keyReads = 0;
    QString speechKey = QStringLiteral("speech-key");
    std::optional<QString> speechKeyFailure;
    // Atomic because, as the destructor notes, providers run on the keyring thread while the test
    // reads the count on the main thread.
    std::atomic<int> speechKeyReads = 0;
    Permissions permissions;
    Sessions sessions;
    Extractions extractions;
    // Non-owning; valid only while capture is alive.
    ManualScheduler *scheduler = nullptr;
    std::unique_ptr<VoiceTaskCapture> capture;
};

// Each private slot runs as one test function; a slot ending in _data supplies the rows for the
// slot of the same name.
class VoiceTaskCaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startFailures_data();
    void startFailures();
    void toggleIgnoredWhileBusy();
    void defaultFolderFromTheOpenList_data();
    void defaultFolderFromTheOpenList();
    void countdownAndSilenceLimit_data();
    void countdownAndSilenceLimit();
    void recordingLimitFinishes();
    void voiceIndicators();
    void silentRestart();
    void noSpeechAfterVoiceFails();
    void finalWait_data();
    void finalWait();
    void lateEventsOfAStoppedSessionDropped();
    void correctionRequest_data();
    void correctionRequest();
    void correctionKeepsAtMostTwelveThousandCharacters();
    void extractionFailures_data();
    void extractionFailures();
    void createOnlyAppliedWithUndo();
    void undoNotOfferedAfterAnotherEdit();
    void undoFailureShownAsToast();
    void noticeUndoFollowsTheStore_data();
    void noticeUndoFollowsTheStore();
    void reviewWithCandidateChoice();
    void reviewPreselectsASingleCandidate();
    void reviewQueries();
    void staleBeforeReviewRefused();
    void staleAtConfirmRefused();
    void cancelDuringRecording();
    void cancelDuringExtractionDropsTheLateAnswer();
    void cancelDuringCorrectionDropsTheLateAnswer();
    void latePermissionAfterCancelIgnored();
    void retryUsesTheKeptTranscript();
    void toastLivesSixSeconds();
    void storeGoneWhenTheAnswerArrives();
    void controllerGoneBeforeTimersFire();
    void rootViewSeesTheRequest();
    void slowKeyringResultDrivesTheNextState_data();
    void slowKeyringResultDrivesTheNextState();
    void cancelWhileTheKeyIsReadSendsNothing_data();
    void cancelWhileTheKeyIsReadSendsNothing();
    void destroyedWhileTheKeyIsRead_data();
    void destroyedWhileTheKeyIsRead();
    void speechKeyReadOnceAtTheStart();
};

namespace {
// Where a request waits for the keyring: at the start, before the chat request, or before the
// correction request.
enum class KeyStep { Start, Request, Correction };

// Brings the rig to `step` with the keyring held; the read is then pending.
void holdAt(Rig &rig, FakeVoiceKeyBackend &keyring, KeyStep step)
{
    // Request and Correction first record a final transcript, so the toggle below starts
    // extraction rather than recording.
    if (step != KeyStep::Start) {
        rig.record();
        rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("买菜"), true });
    }
    // For Correction the first chat request is sent while the keyring is still free, so only the
    // second key read is held.
    if (step == KeyStep::Correction) {
        rig.capture->toggle(rig.store);
        QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(1));
    }
    keyring.hold();
    if (step == KeyStep::Correction) {
        // A reply with no JSON triggers a correction request, which reads the key again and now
        // blocks on the held keyring.
        rig.extractions.answer(QStringLiteral("好的"));
    } else {
        rig.capture->toggle(rig.store);
    }
    // Returns only once the backend reports exactly one waiting read, so callers act while that
    // read is pending.
    QTRY_COMPARE(keyring.waiting(), 1);
}
} // namespace

void VoiceTaskCaptureTest::startFailures_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("keyFailure");
    QTest::addColumn<bool>("grant");
    QTest::addColumn<QString>("sessionFailure");
    QTest::addColumn<int>("permissionRequests");
    QTest::addColumn<QString>("message");

    // The four rows fail at successive points: the keyring throws, the key is empty, permission is
    // refused, or the session cannot start; only the last two reach a permission request.
    QTest::newRow("keyring unreadable") << QString() << keyringBroken << true << QString() << 0 << keyringBroken;
    QTest::newRow("no key stored") << QString() << QString() << true << QString() << 0 << noKey;
    QTest::newRow("permission refused") << QStringLiteral("sk-x") << QString() << false << QString() << 1 << refused;
    QTest::newRow("no microphone") << QStringLiteral("sk-x") << QString() << true << noMicrophone << 1 << noMicrophone;
}

void VoiceTaskCaptureTest::startFailures()
{
    QFETCH(QString, key);
    QFETCH(QString, keyFailure);
    QFETCH(bool, grant);
    QFETCH(QString, sessionFailure);
    QFETCH(int, permissionRequests);
    QFETCH(QString, message);

    Rig rig;
    rig.key = key;
    // An empty column means no failure, so the rig keeps its default key provider behaviour.
    if (!keyFailure.isEmpty()) {
        rig.keyFailure = keyFailure;
    }
    if (!sessionFailure.isEmpty()) {
        rig.sessions.nextStartFailure = sessionFailure;
    }
    rig.capture->toggle(rig.store);
    // The key read may complete asynchronously, so the test waits until the controller has either
    // failed or left Idle.
    QTRY_VERIFY(rig.capture->failed() || rig.capture->phase() != Phase::Idle);
    QCOMPARE(int(rig.permissions.asked.size()), permissionRequests);
    // Rows that fail before permission have nothing to answer; answering anyway would touch a
    // request that was never made.
    if (permissionRequests > 0) {
        rig.permissions.answer(grant);
    }

    // After a start failure the controller is Idle yet still presented and failed, offers no
    // retry, leaves no timer scheduled and no session running.
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(rig.capture->isPresented());
    QVERIFY(rig.capture->failed());
    QCOMPARE(rig.capture->message(), message);
    QVERIFY(!rig.capture->canRetry());
    QCOMPARE(rig.scheduler->pending(), 0);
    for (const auto &session : rig.sessions.made) {
        QVERIFY(!session->running);
    }
    // A failed capture still shown: the button does not start another one.
    rig.capture->toggle(rig.store);
    QCOMPARE(int(rig.permissions.asked.size()), permissionRequests);
    QCOMPARE(rig.capture->message(), message);
}

void VoiceTaskCaptureTest::toggleIgnoredWhileBusy()
{
    Rig rig;
    // The second toggle arrives while the key read or permission request is pending and is
    // ignored, leaving a single permission request.
    rig.capture->toggle(rig.store);
    rig.capture->toggle(rig.store);
    QTRY_COMPARE(rig.capture->phase(), Phase::Authorizing);
    QCOMPARE(int(rig.permissions.asked.size()), 1);

    rig.permissions.answer(true);
    rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("明天买菜"), false });
    // Toggling while recording asks the session to finish once; a toggle during Finishing neither
    // calls finish again nor leaves the busy state.
    rig.capture->toggle(rig.store);
    QCOMPARE(rig.capture->phase(), Phase::Finishing);
    QCOMPARE(rig.sessions.last().finishes, 1);
    rig.capture->toggle(rig.store);
    QCOMPARE(rig.capture->phase(), Phase::Finishing);
    QCOMPARE(rig.sessions.last().finishes, 1);
    QVERIFY(rig.capture->isBusy());
}

void VoiceTaskCaptureTest::defaultFolderFromTheOpenList_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("defaultFolder");

    // A folder view of the form folder:ID gives that ID as the default folder; the other views
    // give none.
    QTest::newRow("folder list") << QStringLiteral("folder:F-HOME") << QStringLiteral("F-HOME");
    QTest::newRow("all") << QStringLiteral("all") << QString();
    QTest::newRow("today") << QStringLiteral("today") << QString();
}

void VoiceTaskCaptureTest::defaultFolderFromTheOpenList()
{
    QFETCH(QString, view);
    QFETCH(QString, defaultFolder);

    Rig rig;
    rig.store.setView(view);
    rig.extractFrom(QStringLiteral("买菜"));
    // An empty column stands for no default folder, which the context builder takes as nullopt.
    const std::optional<QString> expectedFolder = defaultFolder.isEmpty() ? std::nullopt : std::optional<QString>(defaultFolder);
    // The expected context is built from the same workspace time, zone and folders, so any
    // difference in what the controller passes shows up as a mismatch.
    const QString expected = VoiceTaskRules::context(VoiceWorkspace::now(), QTimeZone("Asia/Shanghai"), VoiceWorkspace::make().folders, expectedFolder);
    QCOMPARE(rig.extractions.requests.back().contextLine, expected);
    QCOMPARE(rig.extractions.requests.back().transcript, QStringLiteral("买菜"));
    QCOMPARE(rig.extractions.requests.back().key, QStringLiteral("sk-test"));

    // A plain create lands in the default folder.
    rig.extractions.answer(actions({ create(draft()) }));
    // value_or maps a task without a folder to an empty string, matching the empty column of the
    // views without a default.
    const TaskItem &added = rig.store.data().tasks.constLast();
    QCOMPARE(added.title, QStringLiteral("买菜"));
    QCOMPARE(added.folderID.value_or(QString()), defaultFolder);
}

void VoiceTaskCaptureTest::countdownAndSilenceLimit_data()
{
    QTest::addColumn<double>("rms");
    QTest::addColumn<QString>("toast");

    // An rms of -1 means no level is delivered at all.
    QTest::newRow("nothing measured") << -1.0 << noVoice;
    QTest::newRow("quiet room") << 0.001 << noVoice;
    QTest::newRow("only zero samples") << 0.0 << silentInput;
}

void VoiceTaskCaptureTest::countdownAndSilenceLimit()
{
    QFETCH(double, rms);
    QFETCH(QString, toast);

    Rig rig;
    rig.record();
    QCOMPARE(rig.capture->remainingSeconds(), 10);
    QList<int> shown;
    connect(rig.capture.get(), &VoiceTaskCapture::remainingSecondsChanged, rig.capture.get(), [&] { shown.append(rig.capture->remainingSeconds()); });
    FakeSession &session = rig.sessions.last();
    // 99 steps of 100 ms reach 9.9 s: the countdown has gone from 10 to 1 and recording continues,
    // then the 100th step reaches 10 s and ends it.
    for (int step = 0; step < 99; ++step) {
        if (rms >= 0) {
            session.deliver(VoiceCaptureLevel { rms, 0.1 });
        }
        rig.scheduler->advance(100);
    }
    QCOMPARE(rig.capture->phase(), Phase::Recording);
    QCOMPARE(rig.capture->remainingSeconds(), 1);
    rig.scheduler->advance(100);

    // One change signal per whole second, 9 down to 0, so the view sees every value exactly once.
    QCOMPARE(shown, (QList<int> { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0 }));
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(!rig.capture->isPresented());
    QVERIFY(!rig.capture->failed());
    QCOMPARE(rig.capture->toast(), std::optional<QString>(toast));
    QVERIFY(!session.running);
    // A recording closed by the silence limit sends nothing to the extractor.
    QCOMPARE(rig.extractions.requests.size(), std::size_t(0));
}

void VoiceTaskCaptureTest::recordingLimitFinishes()
{
    Rig rig;
    rig.record();
    FakeSession &session = rig.sessions.last();
    session.deliver(voiceWindow());
    session.deliver(VoiceCaptureWords { QStringLiteral("明天下午三点开会"), false });
    // Because a voice window was heard, the 10 s silence limit does not end the recording; at 54.9
    // s the countdown shows 0 but recording continues, and the next 100 ms, reaching 55 s, starts
    // finishing.
    rig.scheduler->advance(54900);
    QCOMPARE(rig.capture->phase(), Phase::Recording);
    QCOMPARE(rig.capture->remainingSeconds(), 0);
    rig.scheduler->advance(100);
    QCOMPARE(rig.capture->phase(), Phase::Finishing);
    QCOMPARE(rig.capture->message(), QStringLiteral("正在完成语音识别"));
    QCOMPARE(session.finishes, 1);

    // The final result replaces the partial text, so the request carries the final wording
    // including its trailing punctuation.
    session.deliver(VoiceCaptureWords { QStringLiteral("明天下午三点开会。"), true });
    QCOMPARE(rig.capture->phase(), Phase::Extracting);
    QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(1));
    QCOMPARE(rig.extractions.requests.back().transcript, QStringLiteral("明天下午三点开会。"));
    QVERIFY(!session.running);
}

void VoiceTaskCaptureTest::voiceIndicators()
{
    Rig rig;
    rig.record();
    FakeSession &session = rig.sessions.last();
    session.deliver(voiceWindow());
    QVERIFY(rig.capture->isSpeaking());
    QVERIFY(rig.capture->heardVoice());
    QCOMPARE(rig.capture->waveform(), (std::array<double, 5> { 0.9, 0.8, 0.7, 0.6, 0.5 }));

    // After 0.2 s without a new window speaking turns off but the bars stay; after 0.3 s they are
    // cleared, while heardVoice stays true for the rest of the request.
    rig.scheduler->advance(200); // 0.2 s: no longer speaking, bars still shown
    QVERIFY(!rig.capture->isSpeaking());
    QCOMPARE(rig.capture->waveform()[0], 0.9);
    rig.scheduler->advance(100); // 0.3 s without a window: the bars drop
    QCOMPARE(rig.capture->waveform(), (std::array<double, 5> {}));
    QVERIFY(rig.capture->heardVoice());

    // Measurements are ignored once finishing; words are not.
    rig.capture->toggle(rig.store);
    // Once finishing, a delivered window changes neither the bars nor the speaking flag.
    session.deliver(voiceWindow());
    QCOMPARE(rig.capture->waveform(), (std::array<double, 5> {}));
    QVERIFY(!rig.capture->isSpeaking());
}

void VoiceTaskCaptureTest::silentRestart()
{
    Rig rig;
    rig.record();
    QSignalSpy phases(rig.capture.get(), &VoiceController::phaseChanged);
    QSignalSpy messages(rig.capture.get(), &VoiceTaskCapture::messageChanged);
    // The failure arrives 3 s into the recording, before any words were heard.
    rig.scheduler->advance(3000);
    FakeSession &first = rig.sessions.last();
    first.deliver(noSpeechFailure());

    // The controller replaces the session without a phase or message signal, and the countdown
    // keeps counting from the first start: 10 - 3 = 7.
    QCOMPARE(rig.sessions.made.size(), std::size_t(2));
    QVERIFY(!first.running);
    QVERIFY(rig.sessions.last().running);
    QCOMPARE(rig.capture->phase(), Phase::Recording);
    QCOMPARE(phases.count(), 0);
    QCOMPARE(messages.count(), 0);
    QCOMPARE(rig.capture->remainingSeconds(), 7);

    // The old session's delivery already on its way is dropped.
    first.deliverLate(voiceWindow());
    QVERIFY(!rig.capture->heardVoice());

    // The limits run on from the first start.
    rig.scheduler->advance(7000);
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QCOMPARE(rig.capture->toast(), std::optional<QString>(noVoice));
}

void VoiceTaskCaptureTest::noSpeechAfterVoiceFails()
{
    Rig rig;
    rig.record();
    // Once words were heard, the same failure is not restarted: it ends the request with its own
    // text and, with a non-empty transcript, offers retry.
    rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("提醒我"), false });
    rig.sessions.last().deliver(noSpeechFailure());
    QCOMPARE(rig.sessions.made.size(), std::size_t(1));
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(rig.capture->failed());
    QCOMPARE(rig.capture->message(), noSpeechText);
    QVERIFY(rig.capture->canRetry());

    // A restart whose session cannot start fails with the session's message.
    Rig other;
    other.record();
    // Set only after the first session started, so only the restart's session fails to start.
    other.sessions.nextStartFailure = noMicrophone;
    other.sessions.last().deliver(noSpeechFailure());
    QCOMPARE(other.capture->phase(), Phase::Idle);
    QCOMPARE(other.capture->message(), noMicrophone);
    // No timer is left behind after the failed restart.
    QCOMPARE(other.scheduler->pending(), 0);
}

void VoiceTaskCaptureTest::finalWait_data()
{
    QTest::addColumn<QString>("partial");
    QTest::addColumn<QString>("ending"); // "final", "blank final", "no-speech", "other failure", "nothing"
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<bool>("presented");
    QTest::addColumn<QString>("text"); // message when shown, toast when closed

    // Each row names the partial text, how the wait ends, and the expected phase, presentation and
    // text; an empty or blank result closes the panel with a toast, while anything else keeps it
    // open with a message.
    QTest::newRow("final text") << QStringLiteral("买菜") << QStringLiteral("final") << Phase::Extracting << true << QStringLiteral("正在识别操作与匹配任务");
    QTest::newRow("blank final") << QString() << QStringLiteral("blank final") << Phase::Idle << false << noSpeech;
    QTest::newRow("no speech, empty transcript") << QString() << QStringLiteral("no-speech") << Phase::Idle << false << noSpeech;
    QTest::newRow("no speech after words") << QStringLiteral("买菜") << QStringLiteral("no-speech") << Phase::Idle << true << noSpeechText;
    QTest::newRow("other failure") << QStringLiteral("买菜") << QStringLiteral("other failure") << Phase::Idle << true << recognitionBroken;
    QTest::newRow("no final within 8 s") << QStringLiteral("买菜") << QStringLiteral("nothing") << Phase::Idle << true << finalMissing;
}

void VoiceTaskCaptureTest::finalWait()
{
    QFETCH(QString, partial);
    QFETCH(QString, ending);
    QFETCH(Phase, phase);
    QFETCH(bool, presented);
    QFETCH(QString, text);

    Rig rig;
    rig.record();
    FakeSession &session = rig.sessions.last();
    session.deliver(voiceWindow());
    if (!partial.isEmpty()) {
        session.deliver(VoiceCaptureWords { partial, false });
    }
    // Toggling while recording asks for the final result and starts the final-result wait.
    rig.capture->toggle(rig.store);
    QCOMPARE(rig.capture->phase(), Phase::Finishing);
    // 7.9 s into the wait nothing has ended it; the ending event plus 100 ms more brings the total
    // to 8 s, the point at which the "nothing" row times out with finalMissing.
    rig.scheduler->advance(7900);
    QCOMPARE(rig.capture->phase(), Phase::Finishing);

    if (ending == u"final") {
        session.deliver(VoiceCaptureWords { partial, true });
    } else if (ending == u"blank final") {
        // Whitespace-only final text counts as no speech and closes with the noSpeech toast.
        session.deliver(VoiceCaptureWords { QStringLiteral(" \n"), true });
    } else if (ending == u"no-speech") {
        session.deliver(noSpeechFailure());
    } else if (ending == u"other failure") {
        session.deliver(VoiceCaptureFailure { QStringLiteral("kLSRErrorDomain"), 300, recognitionBroken });
    }
    rig.scheduler->advance(100);

    QCOMPARE(rig.capture->phase(), phase);
    QCOMPARE(rig.capture->isPresented(), presented);
    if (presented) {
        QCOMPARE(rig.capture->message(), text);
    } else {
        QCOMPARE(rig.capture->toast(), std::optional<QString>(text));
    }
    QVERIFY(!session.running);
    // On a timeout the partial transcript is kept and retry is offered, so it can be sent to the
    // extractor later.
    if (ending == u"nothing") {
        QCOMPARE(rig.capture->transcript(), partial);
        QVERIFY(rig.capture->canRetry());
    }
    // A final result after the ending changes nothing.
    rig.scheduler->advance(10000);
    QCOMPARE(rig.capture->phase(), phase);
}

void VoiceTaskCaptureTest::lateEventsOfAStoppedSessionDropped()
{
    Rig rig;
    rig.record();
    FakeSession &session = rig.sessions.last();
    session.deliver(VoiceCaptureWords { QStringLiteral("买菜"), false });
    // The partial transcript is kept after cancel, as the transcript check below shows.
    rig.capture->cancel();
    // Already on its way in the same turn: the final words must not start an extraction.
    session.deliverLate(VoiceCaptureWords { QStringLiteral("买菜吧"), true });
    session.deliverLate(VoiceCaptureFailure { QStringLiteral("kLSRErrorDomain"), 300, recognitionBroken });
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(!rig.capture->isPresented());
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));
    QCOMPARE(rig.extractions.requests.size(), std::size_t(0));
    QCOMPARE(rig.capture->transcript(), QStringLiteral("买菜"));

    // The next request ignores the old session too.
    rig.record();
    session.deliverLate(VoiceCaptureWords { QStringLiteral("旧的"), true });
    QCOMPARE(rig.capture->transcript(), QString());
    QCOMPARE(rig.capture->phase(), Phase::Recording);
}

void VoiceTaskCaptureTest::correctionRequest_data()
{
    QTest::addColumn<QString>("firstAnswer");
    QTest::addColumn<QString>("secondAnswer"); // empty: no correction expected
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("tasksAdded");
    QTest::addColumn<QString>("message"); // the failure, or empty after an apply

    // A first answer in plain words with no JSON triggers one correction request; a valid answer
    // with an unknown folder fails at once without a correction, so its row sends one request.
    QTest::newRow("corrected answer applied") << QStringLiteral("好的，已为您添加") << actions({ create(draft()) }) << 2 << 1 << QString();
    QTest::newRow("second refusal fails") << QStringLiteral("好的，已为您添加") << QStringLiteral("[]") << 2 << 0
                                          << QStringLiteral("未执行操作。") + invalidAnswer;
    QTest::newRow("second refusal of another kind") << QStringLiteral("好的") << actions({ create(draft(R"("folder":"不存在")")) }) << 2 << 0
                                                    << QStringLiteral("未执行操作。") + unknownFolder;
    QTest::newRow("no trigger wording") << actions({ create(draft(R"("folder":"不存在")")) }) << QString() << 1 << 0
                                        << QStringLiteral("未执行操作。") + unknownFolder;
}

void VoiceTaskCaptureTest::correctionRequest()
{
    QFETCH(QString, firstAnswer);
    QFETCH(QString, secondAnswer);
    QFETCH(int, requests);
    QFETCH(int, tasksAdded);
    QFETCH(QString, message);

    Rig rig;
    const qsizetype tasksBefore = rig.store.data().tasks.size();
    rig.extractFrom(QStringLiteral("买菜"));
    const QString firstContext = rig.extractions.requests.back().contextLine;
    rig.extractions.answer(firstAnswer);
    // An empty second answer marks the row that expects no correction.
    if (!secondAnswer.isEmpty()) {
        QCOMPARE(rig.capture->phase(), Phase::Extracting);
        QCOMPARE(rig.capture->message(), QStringLiteral("正在校正任务格式"));
        QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(2));
        const auto &second = rig.extractions.requests.back();
        QCOMPARE(second.transcript, QStringLiteral("买菜"));
        // The correction context is the first context, then a line reporting the first answer as
        // invalidAnswer, then a line asking for corrected JSON; the first answer follows at the
        // end, marked as data to fix.
        QVERIFY(second.contextLine.startsWith(firstContext + QStringLiteral("\n上次JSON未通过本机格式校验：") + invalidAnswer
                                              + QStringLiteral("\n请保持用户原意，重新输出符合规定的JSON。")));
        QVERIFY(second.contextLine.endsWith(QStringLiteral("上次JSON仅作为待修正数据：") + firstAnswer));
        rig.extractions.answer(secondAnswer);
    }
    QCOMPARE(int(rig.extractions.requests.size()), requests);
    // The task count difference is 1 only when the corrected answer applied; failed rows leave the
    // store untouched.
    QCOMPARE(rig.store.data().tasks.size() - tasksBefore, qsizetype(tasksAdded));
    if (message.isEmpty()) {
        QVERIFY(!rig.capture->isPresented());
        QCOMPARE(rig.capture->toast(), std::optional<QString>(QStringLiteral("已添加 1 项任务")));
    } else {
        QCOMPARE(rig.capture->phase(), Phase::Idle);
        QVERIFY(rig.capture->failed());
        QCOMPARE(rig.capture->message(), message);
        QVERIFY(rig.capture->canRetry());
    }
}

void VoiceTaskCaptureTest::correctionKeepsAtMostTwelveThousandCharacters()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("买菜"));
    // 12,001 characters, each two UTF-16 units: the excerpt counts characters, not units.
    const QString answer = QString(12001, QChar(u'x')).replace(u'x', QStringLiteral("𠀀"));
    rig.extractions.answer(QStringLiteral("不是JSON") + answer);
    QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(2));
    const QString contextLine = rig.extractions.requests.back().contextLine;
    const QString marker = QStringLiteral("上次JSON仅作为待修正数据：");
    // The excerpt is whatever follows the last marker, so a marker inside the answer itself could
    // not shift the cut.
    const QString excerpt = contextLine.mid(contextLine.lastIndexOf(marker) + marker.size());
    QCOMPARE(excerpt, QString(QStringLiteral("不是JSON") + answer).left(6 + 2 * (12000 - 6)));
}

void VoiceTaskCaptureTest::extractionFailures_data()
{
    // Kinds 0 and 1 fail through the extractor's reply; kind 2 fails reading the key before any
    // request is sent.
    QTest::addColumn<int>("kind"); // 0 transport, 1 service refusal, 2 key store at extraction
    QTest::addColumn<QString>("message");

    QTest::newRow("no connection") << 0 << QStringLiteral("未执行操作。网络连接失败或超时，请稍后重试整理。");
    QTest::newRow("service refusal") << 1 << QStringLiteral("未执行操作。API Key无效，请在设置中重新保存。");
    QTest::newRow("keyring unreadable at extraction") << 2 << QStringLiteral("未执行操作。") + keyringBroken;
}

void VoiceTaskCaptureTest::extractionFailures()
{
    QFETCH(int, kind);
    QFETCH(QString, message);

    Rig rig;
    rig.record();
    rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("买菜"), true });
    if (kind == 2) {
        // Set after recording, so the key read at the start succeeded and only the read before
        // extraction fails.
        rig.keyFailure = keyringBroken;
    }
    rig.capture->toggle(rig.store);
    // The key failure ends the request before anything is sent, so either outcome ends the wait.
    QTRY_VERIFY(rig.capture->failed() || rig.extractions.requests.size() == 1);
    if (kind == 0) {
        rig.extractions.reply(VoiceExtractionResult::unreachable());
    } else if (kind == 1) {
        rig.extractions.reply(VoiceExtractionResult::refused(QStringLiteral("API Key无效，请在设置中重新保存。")));
    }
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(rig.capture->failed());
    QVERIFY(rig.capture->isPresented());
    QCOMPARE(rig.capture->message(), message);
    QVERIFY(rig.capture->canRetry());
}

void VoiceTaskCaptureTest::createOnlyAppliedWithUndo()
{
    Rig rig;
    const Workspace before = rig.store.data();
    rig.extractFrom(QStringLiteral("买菜和买面包"));
    // An edit since the start does not matter to new tasks: they are planned on the store's data.
    rig.store.mutate(true, [](Workspace &workspace) { workspace.tasks[0].title = QStringLiteral("项目发布会"); });
    const Workspace edited = rig.store.data();
    rig.extractions.answer(actions({ create(draft()), create(draft(R"("title":"买面包")")) }));

    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(!rig.capture->isPresented());
    QCOMPARE(rig.capture->toast(), std::optional<QString>(QStringLiteral("已添加 2 项任务")));
    QCOMPARE(rig.store.data().tasks.size(), before.tasks.size() + 2);
    QCOMPARE(rig.store.data().tasks.at(0).title, QStringLiteral("项目发布会"));
    QVERIFY(rig.capture->canUndo());

    rig.capture->undo();
    QCOMPARE(rig.capture->toast(), std::optional<QString>(QStringLiteral("已撤销本次语音操作")));
    // Undo removes only the two created tasks: the count returns to the edited count and the
    // edited title stays.
    QCOMPARE(rig.store.data().tasks.size(), edited.tasks.size());
    QVERIFY(!rig.capture->canUndo());
    QVERIFY(!rig.capture->undoPlan());
    const qsizetype afterUndo = rig.store.data().tasks.size();
    // A second undo finds no plan and leaves the store as it is.
    rig.capture->undo();
    QCOMPARE(rig.store.data().tasks.size(), afterUndo);
}

void VoiceTaskCaptureTest::undoNotOfferedAfterAnotherEdit()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("买菜"));
    rig.extractions.answer(actions({ create(draft()) }));
    QVERIFY(rig.capture->canUndo());

    // A new request hides the offer while it runs, even though the data still matches.
    rig.capture->toggle(rig.store);
    QVERIFY(!rig.capture->canUndo());
    QVERIFY(!rig.capture->undoPlan());
    rig.capture->cancel();

    Rig other;
    other.extractFrom(QStringLiteral("买菜"));
    other.extractions.answer(actions({ create(draft()) }));
    // Any later edit of the store withdraws the offer, and undo() then changes nothing, as the
    // equality check shows.
    other.store.mutate(true, [](Workspace &workspace) { workspace.tasks[0].title = QStringLiteral("改过"); });
    QVERIFY(!other.capture->canUndo());
    const Workspace edited = other.store.data();
    other.capture->undo();
    QVERIFY(other.store.data() == edited);
}

void VoiceTaskCaptureTest::undoFailureShownAsToast()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("买菜"));
    rig.extractions.answer(actions({ create(draft()) }));
    QVERIFY(rig.capture->canUndo());
    const Workspace applied = rig.store.data();
    // The data file can no longer be written (a directory stands in its place, which even root
    // cannot replace): the store refuses and nothing changes.
    QVERIFY(QFile::remove(rig.fixture.path(QStringLiteral("workspace.json"))));
    QVERIFY(QDir(rig.fixture.path()).mkpath(QStringLiteral("workspace.json/blocked")));
    rig.capture->undo();
    QVERIFY(rig.store.data() == applied);
    QVERIFY(rig.capture->toast().has_value());
    // The toast reports the failure rather than the success text, and the offer is withdrawn.
    QVERIFY(*rig.capture->toast() != QStringLiteral("已撤销本次语音操作"));
    QVERIFY(!rig.capture->canUndo());
}

void VoiceTaskCaptureTest::noticeUndoFollowsTheStore_data()
{
    QTest::addColumn<int>("edit");
    QTest::addColumn<bool>("undoOffered");
    // Edit 0 leaves the store alone, 1 edits a task, 2 undoes the plan through the store's own
    // undo; only the first keeps the offer.
    QTest::newRow("nothing else changed") << 0 << true;
    QTest::newRow("a task edited") << 1 << false;
    QTest::newRow("the plan undone by the store's own undo") << 2 << false;
}

void VoiceTaskCaptureTest::noticeUndoFollowsTheStore()
{
    QFETCH(int, edit);
    QFETCH(bool, undoOffered);
    Rig rig;
    UserDefaults defaults;
    // The scope receives these defaults, with the voice flag switched on, before it builds its
    // notice.
    defaults.setValue(QStringLiteral("voiceAIEnabled"), true);
    VoiceTaskCaptureView view(*rig.capture, rig.store);
    QWidget content;
    content.resize(900, 700);
    auto *scope = new VoiceCaptureScope(&view, &content, &defaults);
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));

    const Workspace before = rig.store.data();
    rig.extractFrom(QStringLiteral("买菜"));
    rig.extractions.answer(actions({ create(draft()) }));
    VoiceResultNotice *notice = scope->notice();
    QTRY_VERIFY(notice->isVisible());
    QCOMPARE(notice->message(), QStringLiteral("已添加 1 项任务"));
    // The undo button is looked up through the accessibility tree, the same way the press below
    // reaches it.
    QVERIFY(Accessibility::find(notice, QAccessible::Button, QStringLiteral("撤销")));

    switch (edit) {
    case 1:
        rig.store.mutate(true, [](Workspace &workspace) { workspace.tasks[0].title = QStringLiteral("改过"); });
        break;
    case 2:
        rig.store.undo();
        break;
    }
    const Workspace edited = rig.store.data();

    // The notice stays with its text; only the offer follows the store.
    QCOMPARE(notice->message(), QStringLiteral("已添加 1 项任务"));
    // The button appears or disappears asynchronously, so this is polled rather than checked once.
    QTRY_COMPARE(Accessibility::find(notice, QAccessible::Button, QStringLiteral("撤销")) != nullptr, undoOffered);
    QCOMPARE(rig.capture->canUndo(), undoOffered);
    if (undoOffered) {
        // Pressing through the accessibility action restores the data from before the request and
        // swaps the notice text for the undone message.
        QVERIFY(Accessibility::doAction(Accessibility::find(notice, QAccessible::Button, QStringLiteral("撤销")), QAccessibleActionInterface::pressAction()));
        QTRY_VERIFY(rig.store.data() == before);
        QTRY_COMPARE(notice->message(), QStringLiteral("已撤销本次语音操作"));
        QVERIFY(!Accessibility::find(notice, QAccessible::Button, QStringLiteral("撤销")));
    } else {
        QVERIFY(rig.store.data() == edited);
    }
}

void VoiceTaskCaptureTest::reviewWithCandidateChoice()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("把周会改成高优先级"));
    // The target matches two tasks, so the controller stops in review with nothing selected
    // instead of applying.
    rig.extractions.answer(actions({ update(target(), changes(R"("priority":3)")) }));
    QCOMPARE(rig.capture->phase(), Phase::Reviewing);
    QVERIFY(rig.capture->isPresented());
    QCOMPARE(rig.capture->message(), QStringLiteral("请核对要修改或删除的任务"));
    QVERIFY(rig.capture->selections().isEmpty());
    QCOMPARE(rig.capture->candidates(0).size(), qsizetype(2));
    QVERIFY(!rig.capture->allSelected());
    QCOMPARE(rig.capture->previewError(), std::nullopt);

    const Workspace before = rig.store.data();
    // Confirm without a choice for every proposal does nothing and stays in review.
    rig.capture->confirm();
    QCOMPARE(rig.capture->phase(), Phase::Reviewing);
    QVERIFY(rig.store.data() == before);

    // Choices are checked: a task that is not a candidate and an index with no proposal are both
    // ignored.
    rig.capture->select(QStringLiteral("N"), 0); // not a candidate
    rig.capture->select(QStringLiteral("M2"), 1); // no such proposal
    QVERIFY(rig.capture->selections().isEmpty());
    rig.capture->select(QStringLiteral("M1"), 0);
    rig.capture->select(QStringLiteral("M2"), 0); // a later choice replaces the first
    QCOMPARE(rig.capture->selections().value(0), QStringLiteral("M2"));
    QVERIFY(rig.capture->allSelected());

    // Confirm applies the update only to the chosen task, leaving the other candidate's priority
    // at 0.
    rig.capture->confirm();
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(!rig.capture->isPresented());
    QCOMPARE(rig.capture->toast(), std::optional<QString>(QStringLiteral("已完成语音操作：修改 1 项")));
    QCOMPARE(rig.store.data().task(QStringLiteral("M2"))->priority, qint64(3));
    QCOMPARE(rig.store.data().task(QStringLiteral("M1"))->priority, qint64(0));
    QCOMPARE(rig.capture->proposals().size(), qsizetype(1)); // kept while the panel fades
    QVERIFY(rig.capture->canUndo());
    rig.capture->undo();
    QCOMPARE(rig.store.data().task(QStringLiteral("M2"))->priority, qint64(0));

    // Outside a review a choice is ignored.
    rig.capture->select(QStringLiteral("M1"), 0);
    QCOMPARE(rig.capture->selections().value(0), QStringLiteral("M2"));
}

void VoiceTaskCaptureTest::reviewPreselectsASingleCandidate()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("删掉纪要，再加一个买菜"));
    // The create needs no choice; the remove at index 1 has a single candidate, which is
    // preselected, so everything is selected at once.
    rig.extractions.answer(actions({ create(draft()), remove(target(R"("title":"纪要")")) }));
    QCOMPARE(rig.capture->phase(), Phase::Reviewing);
    QCOMPARE(rig.capture->selections(), (VoiceTaskRules::Selections { { 1, QStringLiteral("N") } }));
    QVERIFY(rig.capture->allSelected());
    rig.capture->confirm();
    QCOMPARE(rig.capture->toast(), std::optional<QString>(QStringLiteral("已完成语音操作：新增 1 项，移入垃圾桶 1 项")));
    // A remove moves the task to the trash: it remains in the data with deletedAt set.
    QVERIFY(rig.store.data().task(QStringLiteral("N"))->deletedAt.has_value());

    // No candidate: nothing to choose, confirm does nothing, cancel ends the review.
    Rig none;
    none.extractFrom(QStringLiteral("删掉不存在的任务"));
    none.extractions.answer(actions({ remove(target(R"("title":"没有这个")")) }));
    // A target with no match still enters review, with no candidates to offer.
    QCOMPARE(none.capture->phase(), Phase::Reviewing);
    QVERIFY(none.capture->candidates(0).isEmpty());
    const Workspace before = none.store.data();
    none.capture->confirm();
    QCOMPARE(none.capture->phase(), Phase::Reviewing);
    none.capture->cancel();
    QCOMPARE(none.capture->toast(), std::optional<QString>(cancelled));
    QVERIFY(none.store.data() == before);
}

void VoiceTaskCaptureTest::reviewQueries()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("删掉项目发布"));
    rig.extractions.answer(actions({ remove(target(R"("title":"项目发布")")) }));
    QCOMPARE(rig.capture->phase(), Phase::Reviewing);
    // Indices outside the proposals give an empty list rather than failing.
    QVERIFY(rig.capture->candidates(-1).isEmpty());
    QVERIFY(rig.capture->candidates(1).isEmpty());
    // The flag changes P's count from 2 to 3 in this workspace; S1 has none either way.
    QCOMPARE(rig.capture->subtaskCount(QStringLiteral("P"), false), 2);
    QCOMPARE(rig.capture->subtaskCount(QStringLiteral("P"), true), 3);
    QCOMPARE(rig.capture->subtaskCount(QStringLiteral("S1"), true), 0);
    QCOMPARE(rig.capture->folderName(QStringLiteral("F-WORK")), QStringLiteral("工作"));
    // An unknown folder ID and no folder give the same fallback name.
    QCOMPARE(rig.capture->folderName(QStringLiteral("F-NONE")), QStringLiteral("无文件夹"));
    QCOMPARE(rig.capture->folderName(std::nullopt), QStringLiteral("无文件夹"));
}

void VoiceTaskCaptureTest::staleBeforeReviewRefused()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("删掉纪要"));
    // Made while extracting; unlike a create, a remove planned against the changed list is refused
    // and the store keeps the edit.
    rig.store.mutate(true, [](Workspace &workspace) { workspace.tasks[0].title = QStringLiteral("改过"); });
    const Workspace edited = rig.store.data();
    rig.extractions.answer(actions({ remove(target(R"("title":"纪要")")) }));
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(rig.capture->failed());
    QCOMPARE(rig.capture->message(), QStringLiteral("未执行操作。任务列表已变化，请重新录入。"));
    QVERIFY(rig.store.data() == edited);

    // Retry matches against the data of the moment of the retry.
    rig.capture->retry();
    QCOMPARE(rig.capture->phase(), Phase::Extracting);
    QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(2));
    rig.extractions.answer(actions({ remove(target(R"("title":"纪要")")) }));
    QCOMPARE(rig.capture->phase(), Phase::Reviewing);
}

void VoiceTaskCaptureTest::staleAtConfirmRefused()
{
    Rig rig;
    rig.extractFrom(QStringLiteral("删掉纪要"));
    rig.extractions.answer(actions({ remove(target(R"("title":"纪要")")) }));
    QCOMPARE(rig.capture->phase(), Phase::Reviewing);
    // An edit during review makes confirm refuse: the panel stays open with the list-changed
    // message and no undo plan is kept.
    rig.store.mutate(true, [](Workspace &workspace) { workspace.tasks[0].title = QStringLiteral("改过"); });
    const Workspace edited = rig.store.data();
    rig.capture->confirm();
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(rig.capture->isPresented());
    QCOMPARE(rig.capture->message(), QStringLiteral("未执行操作。任务列表已变化，未执行操作，请重新录入。"));
    QVERIFY(rig.store.data() == edited);
    QVERIFY(!rig.capture->undoPlan());
}

void VoiceTaskCaptureTest::cancelDuringRecording()
{
    Rig rig;
    rig.record();
    FakeSession &session = rig.sessions.last();
    QSignalSpy presented(rig.capture.get(), &VoiceController::isPresentedChanged);
    rig.capture->cancel();
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(!rig.capture->isPresented());
    // The panel closes with one presentation signal; the second cancel emits nothing further.
    QCOMPARE(presented.count(), 1);
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));
    QVERIFY(!session.running);
    // All recording timers are cancelled; only the toast timer remains.
    QCOMPARE(rig.scheduler->pending(), 1); // the toast only
    rig.capture->cancel();
    QCOMPARE(presented.count(), 1);
}

void VoiceTaskCaptureTest::cancelDuringExtractionDropsTheLateAnswer()
{
    Rig rig;
    const Workspace before = rig.store.data();
    rig.extractFrom(QStringLiteral("买菜"));
    // The QPointer follows the request's context object, which the controller deletes on cancel.
    QPointer<QObject> request = rig.extractions.requests.back().context;
    rig.capture->cancel();
    Rig::flushDeletions();
    QVERIFY(request.isNull()); // the request in flight is cancelled
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));

    // Both the late answer and the late reply are dropped: the store, phase and toast stay as the
    // cancel left them.
    rig.extractions.answer(actions({ create(draft()) }));
    rig.extractions.reply(VoiceExtractionResult::unreachable());
    QVERIFY(rig.store.data() == before);
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(!rig.capture->isPresented());
    QVERIFY(!rig.capture->failed());
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));
}

void VoiceTaskCaptureTest::cancelDuringCorrectionDropsTheLateAnswer()
{
    Rig rig;
    const Workspace before = rig.store.data();
    rig.extractFrom(QStringLiteral("买菜"));
    rig.extractions.answer(QStringLiteral("好的"));
    // Waiting for the second request ensures the cancel hits the correction, not the first
    // extraction.
    QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(2));
    rig.capture->cancel();
    rig.extractions.answer(actions({ create(draft()) }));
    QVERIFY(rig.store.data() == before);
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));
    // The late answer neither applies nor triggers another correction.
    QCOMPARE(rig.extractions.requests.size(), std::size_t(2));
}

void VoiceTaskCaptureTest::latePermissionAfterCancelIgnored()
{
    Rig rig;
    rig.capture->toggle(rig.store);
    QTRY_COMPARE(rig.capture->phase(), Phase::Authorizing);
    // Cancelled while the permission request is pending; the late grant starts no session.
    rig.capture->cancel();
    rig.permissions.answer(true);
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(rig.sessions.made.empty());

    // An answer to the first request after a second has started is ignored too.
    rig.capture->toggle(rig.store);
    QTRY_COMPARE(rig.capture->phase(), Phase::Authorizing);
    // The answer to the first request is matched against the current request and ignored, leaving
    // the second one waiting.
    rig.permissions.asked.front().done(false);
    QCOMPARE(rig.capture->phase(), Phase::Authorizing);
    rig.permissions.answer(true);
    QCOMPARE(rig.capture->phase(), Phase::Recording);
}

void VoiceTaskCaptureTest::retryUsesTheKeptTranscript()
{
    Rig rig;
    rig.record();
    rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("买菜"), false });
    rig.capture->toggle(rig.store);
    // 8 s of waiting without a final result fails with finalMissing and keeps the partial
    // transcript.
    rig.scheduler->advance(8000);
    QCOMPARE(rig.capture->message(), finalMissing);
    QVERIFY(rig.capture->canRetry());
    // Computed at the fixture's starting time; the clock then moves on by 3600 s, yet the retry
    // carries this same context line.
    const QString context = VoiceTaskRules::context(VoiceWorkspace::now(), QTimeZone("Asia/Shanghai"), VoiceWorkspace::make().folders, std::nullopt);

    rig.fixture.clock.advance(3600);
    rig.capture->retry();
    QCOMPARE(rig.capture->phase(), Phase::Extracting);
    QVERIFY(!rig.capture->failed());
    QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(1));
    QCOMPARE(rig.extractions.requests.back().transcript, QStringLiteral("买菜"));
    QCOMPARE(rig.extractions.requests.back().contextLine, context);

    // Blank kept text: no retry.
    Rig blank;
    blank.record();
    // A whitespace-only transcript is treated as nothing to retry: canRetry is false and retry()
    // stays Idle.
    blank.sessions.last().deliver(VoiceCaptureWords { QStringLiteral(" \n "), false });
    blank.sessions.last().deliver(VoiceCaptureFailure { QStringLiteral("kLSRErrorDomain"), 300, recognitionBroken });
    QVERIFY(blank.capture->failed());
    QVERIFY(!blank.capture->canRetry());
    blank.capture->retry();
    QCOMPARE(blank.capture->phase(), Phase::Idle);
}

void VoiceTaskCaptureTest::toastLivesSixSeconds()
{
    Rig rig;
    rig.capture->toggle(rig.store);
    // Cancelling right after the toggle, while the key is being read, already shows the cancelled
    // toast.
    rig.capture->cancel();
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));
    rig.scheduler->advance(4000);
    rig.extractFrom(QStringLiteral("买菜"));
    // 4 s into the cancelled toast's life, a new start clears it before its timer ends.
    QCOMPARE(rig.capture->toast(), std::nullopt); // a new start clears it
    rig.extractions.answer(actions({ create(draft()) }));
    // 5.9 s after the add toast it is still shown; the undo toast then starts its own full six
    // seconds instead of inheriting the rest.
    rig.scheduler->advance(5900);
    QVERIFY(rig.capture->toast().has_value());
    // An undo toast replaces it and lives a full six seconds.
    rig.capture->undo();
    rig.scheduler->advance(5900);
    QCOMPARE(rig.capture->toast(), std::optional<QString>(QStringLiteral("已撤销本次语音操作")));
    rig.scheduler->advance(100);
    QCOMPARE(rig.capture->toast(), std::nullopt);

    rig.capture->toggle(rig.store);
    rig.capture->cancel();
    // Clearing the toast also cancels its timer, leaving no timer pending.
    rig.capture->clearToast();
    QCOMPARE(rig.capture->toast(), std::nullopt);
    QCOMPARE(rig.scheduler->pending(), 0);
}

void VoiceTaskCaptureTest::storeGoneWhenTheAnswerArrives()
{
    auto fixture = std::make_unique<StoreFixture>(VoiceWorkspace::now());
    Rig rig;
    // A second store the controller is started with, and which then closes.
    Store &store = fixture->open();
    rig.capture->toggle(store);
    QTRY_COMPARE(rig.capture->phase(), Phase::Authorizing);
    rig.permissions.answer(true);
    rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("买菜"), true });
    rig.capture->toggle(store);
    QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(1));
    // Destroys the store while the request is in flight; the answer must not touch it.
    fixture.reset();
    rig.extractions.answer(actions({ create(draft()) }));
    QCOMPARE(rig.capture->message(), QStringLiteral("未执行操作。任务列表已关闭，请重新录入。"));
    QVERIFY(!rig.capture->canUndo());
}

void VoiceTaskCaptureTest::controllerGoneBeforeTimersFire()
{
    Rig rig;
    rig.record();
    FakeSession &session = rig.sessions.last();
    const auto permissionsAsked = rig.permissions.asked.size();
    // Destroying the controller while recording stops the session.
    rig.capture.reset();
    QVERIFY(!session.running);
    rig.scheduler = nullptr; // owned by the controller, gone with it
    // Both the session delivery and the permission callback arrive after the controller is gone;
    // the test passes if they reach nothing.
    session.deliverLate(VoiceCaptureWords { QStringLiteral("买菜"), true });
    rig.permissions.asked.at(permissionsAsked - 1).done(true);
}

void VoiceTaskCaptureTest::rootViewSeesTheRequest()
{
    Rig rig;
    VoiceTaskCapture *capture = rig.capture.get();
    RootView::Services services;
    // The controller is moved into the view's services; the raw pointer keeps the test's access to
    // it.
    services.voice = std::move(rig.capture);
    services.syncIsBusy = [] { return false; };
    services.now = [&rig] { return rig.fixture.clock.now(); };
    RootView view(rig.store, std::move(services));
    const std::optional<QString> busy = QStringLiteral("请先完成或取消当前语音操作。");

    QCOMPARE(view.currentActivityIssue(), std::nullopt);
    capture->toggle(rig.store);
    // The busy notice applies from the moment of the toggle, before the key read or the permission
    // request finish.
    QCOMPARE(view.currentActivityIssue(), busy);
    QTRY_COMPARE(capture->phase(), Phase::Authorizing);
    rig.permissions.answer(true);
    rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("买菜"), false });
    rig.sessions.last().deliver(VoiceCaptureFailure { QStringLiteral("kLSRErrorDomain"), 300, recognitionBroken });
    // A failure still shown counts as a request under way.
    QCOMPARE(capture->phase(), Phase::Idle);
    QCOMPARE(view.currentActivityIssue(), busy);

    // Opening the preferences over the shown panel cancels it.
    rig.store.setShowPreferences(true);
    QVERIFY(!capture->isPresented());
    QCOMPARE(capture->toast(), std::optional<QString>(cancelled));
    QCOMPARE(view.currentActivityIssue(), std::nullopt);
}

void VoiceTaskCaptureTest::slowKeyringResultDrivesTheNextState_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("broken");
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<QString>("message");

    // The text the real key store gives when the backend fails, different from the fake provider's
    // keyringBroken.
    const QString unreadable = QStringLiteral("无法读取密钥环中的AI Key，请在设置中重新保存。");
    const auto start = int(KeyStep::Start);
    const auto request = int(KeyStep::Request);
    QTest::newRow("start, key stored") << start << true << false << Phase::Authorizing << QStringLiteral("请允许麦克风和语音识别权限");
    QTest::newRow("start, no key") << start << false << false << Phase::Idle << noKey;
    QTest::newRow("start, keyring fails") << start << true << true << Phase::Idle << unreadable;
    QTest::newRow("request, key stored") << request << true << false << Phase::Extracting << QStringLiteral("正在识别操作与匹配任务");
    QTest::newRow("request, keyring fails") << request << true << true << Phase::Idle << QStringLiteral("未执行操作。") + unreadable;
}

void VoiceTaskCaptureTest::slowKeyringResultDrivesTheNextState()
{
    QFETCH(int, step);
    QFETCH(bool, stored);
    QFETCH(bool, broken);
    QFETCH(Phase, phase);
    QFETCH(QString, message);

    auto keyring = std::make_shared<FakeVoiceKeyBackend>();
    if (stored) {
        keyring->item = QByteArrayLiteral("sk-slow");
    }
    Rig rig(keyring);
    holdAt(rig, *keyring, KeyStep(step));
    // Set after the read is held but before it is released, so the pending read sees the failure.
    if (broken) {
        keyring->findStatus = VoiceKeyBackend::Status::Failed;
    }

    // While the keyring is silent the request stays where it was, with the window responsive.
    const Phase waiting = KeyStep(step) == KeyStep::Start ? Phase::Idle : Phase::Extracting;
    QTest::qWait(50);
    QCOMPARE(rig.capture->phase(), waiting);
    QVERIFY(rig.capture->isPresented());
    QVERIFY(!rig.capture->failed());
    QVERIFY(rig.permissions.asked.empty() || KeyStep(step) != KeyStep::Start);
    QVERIFY(rig.extractions.requests.empty());

    keyring->release();
    QTRY_COMPARE(rig.capture->phase(), phase);
    QTRY_COMPARE(rig.capture->message(), message);
    QCOMPARE(rig.capture->failed(), phase == Phase::Idle);
    if (phase == Phase::Authorizing) {
        QCOMPARE(int(rig.permissions.asked.size()), 1);
    }
    if (phase == Phase::Extracting) {
        QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(1));
        QCOMPARE(rig.extractions.requests.back().key, QStringLiteral("sk-slow"));
    } else {
        // Results that end the request are given time to arrive, to show that no chat request
        // follows them.
        Rig::settleKeyring();
        QVERIFY(rig.extractions.requests.empty());
    }
}

void VoiceTaskCaptureTest::cancelWhileTheKeyIsReadSendsNothing_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("at the start") << int(KeyStep::Start);
    QTest::newRow("before the chat request") << int(KeyStep::Request);
    QTest::newRow("before the correction request") << int(KeyStep::Correction);
}

void VoiceTaskCaptureTest::cancelWhileTheKeyIsReadSendsNothing()
{
    QFETCH(int, step);
    auto keyring = std::make_shared<FakeVoiceKeyBackend>();
    keyring->item = QByteArrayLiteral("sk-slow");
    Rig rig(keyring);
    const Workspace before = rig.store.data();
    holdAt(rig, *keyring, KeyStep(step));
    const std::size_t permissionsAsked = rig.permissions.asked.size();
    const std::size_t requestsSent = rig.extractions.requests.size();

    // Cancelling while the read is pending returns to Idle at once with the cancelled toast.
    rig.capture->cancel();
    QCOMPARE(rig.capture->phase(), Phase::Idle);
    QVERIFY(!rig.capture->isPresented());
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));

    QSignalSpy phases(rig.capture.get(), &VoiceController::phaseChanged);
    QSignalSpy presented(rig.capture.get(), &VoiceController::isPresentedChanged);
    QSignalSpy messages(rig.capture.get(), &VoiceTaskCapture::messageChanged);
    // The spies start after the cancel, so they record only what the released read causes, which
    // must be nothing.
    keyring->release();
    Rig::settleKeyring();
    QTest::qWait(20);
    QCOMPARE(rig.extractions.requests.size(), requestsSent);
    QCOMPARE(rig.permissions.asked.size(), permissionsAsked);
    QCOMPARE(phases.count(), 0);
    QCOMPARE(presented.count(), 0);
    QCOMPARE(messages.count(), 0);
    QVERIFY(!rig.capture->failed());
    QCOMPARE(rig.capture->toast(), std::optional<QString>(cancelled));
    QVERIFY(rig.store.data() == before);

    // The controller is free for the next request.
    rig.capture->toggle(rig.store);
    QTRY_COMPARE(rig.capture->phase(), Phase::Authorizing);
}

void VoiceTaskCaptureTest::destroyedWhileTheKeyIsRead_data()
{
    cancelWhileTheKeyIsReadSendsNothing_data();
}

void VoiceTaskCaptureTest::destroyedWhileTheKeyIsRead()
{
    QFETCH(int, step);
    auto keyring = std::make_shared<FakeVoiceKeyBackend>();
    keyring->item = QByteArrayLiteral("sk-slow");
    Rig rig(keyring);
    holdAt(rig, *keyring, KeyStep(step));
    const std::size_t permissionsAsked = rig.permissions.asked.size();
    const std::size_t requestsSent = rig.extractions.requests.size();

    // The controller is destroyed while the read is pending; when it finishes it must neither send
    // a request nor ask permission.
    rig.capture.reset();
    rig.scheduler = nullptr; // owned by the controller, gone with it
    keyring->release();
    Rig::settleKeyring();
    QTest::qWait(20);
    QCOMPARE(rig.extractions.requests.size(), requestsSent);
    QCOMPARE(rig.permissions.asked.size(), permissionsAsked);
}

void VoiceTaskCaptureTest::speechKeyReadOnceAtTheStart()
{
    Rig rig;
    rig.record();
    // The speech key is read once, while starting, and handed to the session together with its
    // value.
    QCOMPARE(rig.speechKeyReads.load(), 1);
    QCOMPARE(rig.sessions.speechKeys.size(), std::size_t(1));
    QCOMPARE(rig.sessions.speechKeys.back().key, QStringLiteral("speech-key"));
    QCOMPARE(rig.sessions.speechKeys.back().value(), QStringLiteral("speech-key"));

    // A silent restart takes the same key without asking the keyring again.
    rig.sessions.last().deliver(noSpeechFailure());
    QCOMPARE(rig.sessions.made.size(), std::size_t(2));
    QCOMPARE(rig.sessions.speechKeys.back().key, QStringLiteral("speech-key"));
    rig.sessions.last().deliver(VoiceCaptureWords { QStringLiteral("买菜"), true });
    rig.capture->toggle(rig.store);
    QTRY_COMPARE(rig.extractions.requests.size(), std::size_t(1));
    QCOMPARE(rig.speechKeyReads.load(), 1);

    // An unreadable speech key reaches the session, which fails with the keyring's message.
    Rig broken;
    broken.speechKeyFailure = QStringLiteral("无法读取语音识别服务的Key。");
    broken.record();
    // The failure is passed to the session, and reading the value throws the DataIssue.
    const VoiceCaptureSpeechKey &given = broken.sessions.speechKeys.back();
    QCOMPARE(given.failure, broken.speechKeyFailure);
    QVERIFY_THROWS_EXCEPTION(DataIssue, (void)given.value());

    // No chat key: the speech key is not asked for.
    Rig none;
    // An empty chat key ends the start before the speech key is read.
    none.key.clear();
    none.capture->toggle(none.store);
    QTRY_VERIFY(none.capture->failed());
    QCOMPARE(none.speechKeyReads.load(), 0);
}

QTEST_MAIN(VoiceTaskCaptureTest)
#include "voicetaskcapturetest.moc"
