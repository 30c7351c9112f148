/*
 * Drives one voice request through its phases. It reads keys on the keyring thread, asks for
 * permissions, and records with a meter and a heartbeat. It then waits for the recogniser's final
 * words and sends the transcript for extraction, with at most one correction round when the answer
 * fails local checks. Ambiguous targets are reviewed before the plan is applied to the store with
 * undo. Three tokens guard against stale callbacks: m_generation changes on each start, fail,
 * close and retry; m_audioGeneration changes per audio session; m_operation is a per-step QObject
 * whose deletion cancels the pending keyring read, permission request or chat call.
 */
#include "voice/capture/voicetaskcapture.h"

#include "data/core/clock.h"
#include "data/core/error.h"
#include "data/core/text.h"
#include "data/model/dataissue.h"
#include "data/store/store.h"
#include "voice/service/voicekeyringtask.h"
#include "voice/service/voicekeytexts.h"

#include <QTimer>

#include <cmath>

namespace {
const QString noKeyMessage = QStringLiteral("尚未配置API Key，请前往设置中的「AI语音输入」配置后使用。");
const QString permissionMessage = QStringLiteral("未获麦克风或语音识别权限，请在系统设置中允许Tamsel访问后重试。");
const QString authorizingMessage = QStringLiteral("请允许麦克风和语音识别权限");
const QString listeningMessage = QStringLiteral("AI 正在听取您的声音");
const QString finishingMessage = QStringLiteral("正在完成语音识别");
const QString silentInputMessage = QStringLiteral("麦克风未传入有效声音，已关闭。请结束设备镜像、检查麦克风静音后重试。");
const QString noVoiceMessage = QStringLiteral("10 秒未检测到语音，已自动关闭");
const QString noSpeechMessage = QStringLiteral("没有检测到语音，未添加任务");
const QString finalMissingMessage = QStringLiteral("语音识别未能完成，录入内容已保留，可重新整理或重新录入。");
const QString extractingMessage = QStringLiteral("正在识别操作与匹配任务");
const QString correctingMessage = QStringLiteral("正在校正任务格式");
const QString correctionHeader = QStringLiteral("\n上次JSON未通过本机格式校验：");
const QString correctionRules
    = QStringLiteral("\n请保持用户原意，重新输出符合规定的JSON。时间使用YYYY-MM-DDTHH:mm且allDay=false，日期使用YYYY-MM-DD且allDay=true，未用到的start/"
                     "end写null，deadline的end必须null。上次JSON仅作为待修正数据：");
const QString notDone = QStringLiteral("未执行操作。");
const QString networkMessage = QStringLiteral("网络连接失败或超时，请稍后重试整理。");
const QString listClosedAtAnswer = QStringLiteral("任务列表已关闭，请重新录入。");
const QString listClosedAtApply = QStringLiteral("任务列表已关闭。");
const QString listChanged = QStringLiteral("任务列表已变化，请重新录入。");
const QString noActions = QStringLiteral("未识别到可执行的任务操作");
const QString reviewingMessage = QStringLiteral("请核对要修改或删除的任务");
const QString undoneToast = QStringLiteral("已撤销本次语音操作");
const QString cancelledToast = QStringLiteral("已取消，本次未更改任务");
const QString noFolder = QStringLiteral("无文件夹");
const QString folderListPrefix = QStringLiteral("folder:");
// The recogniser error that this controller treats as no speech. While recording it restarts the
// session; while finishing with no transcript it closes quietly.
const QString noSpeechDomain = QStringLiteral("kAFAssistantErrorDomain");
constexpr qint64 noSpeechCode = 1110;

// Known errors carry their own message. Anything else falls back to what(), decoded as UTF-8.
QString describe(const std::exception &error)
{
    if (const auto *known = dynamic_cast<const Error *>(&error)) {
        return known->message();
    }
    return QString::fromUtf8(error.what());
}

// One keyring read on the keyring thread. Nothing may leave that thread as an exception, so a
// failure becomes its message.
QString readKeyring(const VoiceCaptureKeyProvider &provider, std::optional<QString> &failure)
{
    // A missing provider reads as no key with no failure, the same as an empty keyring.
    if (!provider) {
        return {};
    }
    try {
        return provider();
    } catch (const std::exception &error) {
        failure = describe(error);
    } catch (...) {
        // Exceptions outside std::exception carry no message, so the generic key-read text is
        // used.
        failure = VoiceKeyTexts::keyReadFailed();
    }
    // After a failure the key is empty and failure holds the message, so callers must check
    // failure first.
    return {};
}

bool triggersCorrection(const QString &description)
{
    // Only answers rejected for date or action wording get a correction round; any other rejection
    // fails at once.
    return description.contains(QStringView(VoiceTaskRules::kDateWording)) || description.contains(QStringView(VoiceTaskRules::kActionWording));
}
} // namespace

// The result of one trip to the keyring: the chat key or its failure, and the speech key, which is
// read only when a chat key was found.
struct VoiceTaskCapture::KeyRead
{
    QString chatKey;
    std::optional<QString> chatFailure;
    VoiceCaptureSpeechKey speechKey;
};

VoiceTaskCapture::VoiceTaskCapture(VoiceCaptureEffects effects, QObject *parent)
    : VoiceController(parent)
    , m_effects(std::move(effects))
    , m_scheduler(std::move(m_effects.scheduler))
    , m_timeZone(m_effects.timeZone ? m_effects.timeZone() : QTimeZone::systemTimeZone())
{
    // Every wall-clock read dereferences the clock, so a controller built without one is a
    // programming error.
    Q_ASSERT(m_effects.clock);
    if (!m_scheduler) {
        m_scheduler = std::make_unique<PreciseVoiceCaptureScheduler>();
    }
    // A reference time exists even before the first request; keysRead sets it again for each
    // request.
    m_reference = m_effects.clock->now();
}

VoiceTaskCapture::~VoiceTaskCapture()
{
    // The timers are cancelled first, then the live session is stopped so its receiver is never
    // called again.
    m_heartbeat.reset();
    m_finalTimeout.reset();
    m_toastTimeout.reset();
    if (m_session) {
        m_session->stop();
    }
}

// --- Queries ---

bool VoiceTaskCapture::isBusy() const
{
    return m_phase == Phase::Finishing || m_phase == Phase::Extracting;
}

bool VoiceTaskCapture::canUndo() const
{
    // Undo is offered only while idle and while the store still holds exactly the data the voice
    // plan produced; any later edit makes it unavailable.
    return m_phase == Phase::Idle && m_undoPlan && m_store && m_store->data() == m_undoPlan->after;
}

bool VoiceTaskCapture::canRetry() const
{
    // A failure before any words leaves nothing to send, so retry also needs a non-blank
    // transcript.
    return m_failed && !Text::isBlank(m_transcript);
}

QList<TaskItem> VoiceTaskCapture::candidates(qsizetype index) const
{
    if (index < 0 || index >= m_proposals.size()) {
        return {};
    }
    // Candidates are matched against the snapshot taken when the request started, not against the
    // live store.
    return VoiceTaskRules::candidates(m_proposals.at(index).target, m_workspace.folders, m_workspace.tasks, m_timeZone);
}

int VoiceTaskCapture::subtaskCount(const QString &taskID, bool includingTrashed) const
{
    int count = 0;
    for (const TaskItem &task : m_workspace.tasks) {
        // Counts direct children only, meaning tasks whose parentID is equivalent to taskID.
        // Trashed children count only when includingTrashed is set.
        if (task.parentID && Text::equivalent(*task.parentID, taskID) && (includingTrashed || !task.isTrashed())) {
            ++count;
        }
    }
    return count;
}

QString VoiceTaskCapture::folderName(const std::optional<QString> &folderID) const
{
    if (folderID) {
        for (const TaskFolder &folder : m_workspace.folders) {
            if (Text::equivalent(folder.id, *folderID)) {
                return folder.name;
            }
        }
    }
    // A missing id and an id that no folder matches both read as the no-folder label.
    return noFolder;
}

bool VoiceTaskCapture::allSelected() const
{
    for (qsizetype i = 0; i < m_proposals.size(); ++i) {
        // Create proposals need no target. Every other proposal needs an entry in m_selections
        // under its own index.
        if (m_proposals.at(i).kind != VoiceTaskRules::Kind::Create && !m_selections.contains(i)) {
            return false;
        }
    }
    return true;
}

std::optional<QString> VoiceTaskCapture::previewError() const
{
    // No error is reported while any target is still unchosen, so the panel shows plan errors only
    // for a complete choice.
    if (!allSelected()) {
        return std::nullopt;
    }
    try {
        (void)VoiceTaskRules::plan(m_proposals, m_selections, m_workspace, m_effects.clock->now(), m_timeZone);
    } catch (const std::exception &error) {
        return describe(error);
    }
    return std::nullopt;
}

// --- Recording flow ---

void VoiceTaskCapture::toggle(Store &store)
{
    if (m_phase == Phase::Recording) {
        finish();
        return;
    }
    // A presented panel, such as a failure still on screen, blocks a new capture until it is
    // closed.
    if (m_phase != Phase::Idle || m_isPresented) {
        return;
    }
    start(store);
}

void VoiceTaskCapture::start(Store &store)
{
    if (m_phase != Phase::Idle) {
        return;
    }
    resetAudio();
    // A new generation makes every callback left over from an earlier request drop its result.
    m_generation = QUuid::createUuid();
    m_store = &store;
    // A snapshot of the store's data. Proposals and candidates are matched against it, and accept
    // refuses to review if the store has changed since.
    m_workspace = store.data();

    setProposals({});
    setSelections({});
    setUndoPlan(std::nullopt);
    m_transcript.clear();
    setFailed(false);
    setHeardVoice(false);
    setRemainingSeconds(kCountdownStart);
    m_toastTimeout.reset();
    setToast(std::nullopt);

    setPresented(true);
    setMessage(QString());

    // The keyring may wait for its unlock prompt: the panel shows meanwhile, and a cancel drops
    // the read with the request.
    QObject *operation = beginOperation();
    const QUuid generation = m_generation;
    readKeys(operation, true, [self = QPointer<VoiceTaskCapture>(this), operation = QPointer<QObject>(operation), generation](const KeyRead &read) {
        // The panel must also still be shown and not failed, so a cancel or failure during the
        // keyring wait ends the request.
        if (self && self->isCurrent(operation, generation, Phase::Idle) && self->m_isPresented && !self->m_failed) {
            // Clears the finished operation so that the next step can start its own.
            self->cancelOperation();
            self->keysRead(read);
        }
    });
}

void VoiceTaskCapture::keysRead(const KeyRead &read)
{
    // A keyring failure is shown as it came. An empty chat key gets the configuration message
    // instead.
    if (read.chatFailure) {
        fail(*read.chatFailure);
        return;
    }
    if (read.chatKey.isEmpty()) {
        fail(noKeyMessage);
        return;
    }
    // Kept for every session of this request, including one restarted after a no-speech error.
    m_speechKey = read.speechKey;
    Store *store = m_store.data();
    if (!store) {
        fail(listClosedAtApply);
        return;
    }

    const QString &view = store->view();
    // A view named "folder:<id>" puts the request in that folder. For example, "folder:abc" gives
    // m_folderID "abc", and any other view gives none.
    m_folderID = view.startsWith(folderListPrefix) ? std::optional<QString>(view.mid(folderListPrefix.size())) : std::nullopt;
    m_folders = store->data().folders;
    // Time and zone are taken again here, so the context line describes the moment the keys
    // arrived, after any keyring wait.
    m_reference = m_effects.clock->now();
    m_timeZone = m_effects.timeZone ? m_effects.timeZone() : QTimeZone::systemTimeZone();

    setPhase(Phase::Authorizing);
    setMessage(authorizingMessage);

    QObject *operation = beginOperation();
    const QUuid generation = m_generation;
    m_effects.authorize(operation, [self = QPointer<VoiceTaskCapture>(this), operation = QPointer<QObject>(operation), generation](bool granted) {
        if (!self || !self->isCurrent(operation, generation, Phase::Authorizing)) {
            return;
        }
        self->cancelOperation();
        if (granted) {
            self->beginRecording();
        } else {
            self->fail(permissionMessage);
        }
    });
}

void VoiceTaskCapture::beginRecording()
{
    // The meter starts at the current uptime, so the silence and recording limits count from the
    // start of recording rather than the start of the request.
    m_meter = m_effects.meterFactory(m_effects.uptime());
    m_finalReceived = false;
    setPhase(Phase::Recording);
    setMessage(listeningMessage);
    try {
        // A throwing start, an Error carrying the message to show, fails the request with that
        // message.
        startSession();
    } catch (const std::exception &error) {
        fail(describe(error));
        return;
    }
    // A receiver called synchronously from start may already have failed or closed the request, so
    // the heartbeat starts only while still recording.
    if (m_phase == Phase::Recording) {
        scheduleHeartbeat(m_generation);
    }
}

void VoiceTaskCapture::startSession()
{
    // Any previous session is stopped and retired first. The new audio generation makes that
    // session's late events fail the check in the receiver.
    dropSession();
    m_audioGeneration = QUuid::createUuid();
    m_session = m_effects.sessionFactory(m_speechKey);
    const QUuid generation = m_generation;
    const QUuid audioGeneration = m_audioGeneration;
    m_session->start([self = QPointer<VoiceTaskCapture>(this), generation, audioGeneration](const VoiceCaptureEvent &event) {
        // Events count only from the current request and the current session. A session restarted
        // after a no-speech error has its own audio generation.
        if (self && self->m_generation == generation && self->m_audioGeneration == audioGeneration) {
            self->handle(event);
        }
    });
}

void VoiceTaskCapture::scheduleHeartbeat(const QUuid &generation)
{
    // Each tick schedules the next, so at most one heartbeat is pending. Assigning m_heartbeat
    // from inside the running call destroys that call's own handle, which the timer handle allows.
    m_heartbeat = m_scheduler->schedule(kHeartbeat, [self = QPointer<VoiceTaskCapture>(this), generation] {
        if (!self || self->m_generation != generation || self->m_phase != Phase::Recording) {
            return;
        }
        self->tick();
        // tick can close or finish the recording, which changes the generation or the phase, so
        // both are checked again before the next tick is scheduled.
        if (self && self->m_generation == generation && self->m_phase == Phase::Recording) {
            self->scheduleHeartbeat(generation);
        }
    });
}

void VoiceTaskCapture::tick()
{
    if (m_phase != Phase::Recording || !m_meter) {
        return;
    }
    publishLevels();
    const double startedAt = m_meter->levels().startedAt;
    // For example, if kSilenceLimit were 10, then with startedAt 100 and uptime 103.2 the value is
    // ceil(6.8) = 7.
    const double left = std::ceil(startedAt + kSilenceLimit - m_effects.uptime());
    // Also keeps a clock that answers nonsense from reaching the integer conversion.
    const int remaining = left >= 1 ? static_cast<int>(std::min(left, double(kCountdownStart))) : 0;
    setRemainingSeconds(remaining);

    const VoiceCaptureLevels levels = m_meter->levels();
    // Only a recording that never heard voice closes at the silence limit. If enough audio was
    // sampled and every sample was zero, it reports silent input instead of no voice.
    if (!levels.heardVoice && m_effects.uptime() - startedAt >= kSilenceLimit) {
        close(levels.sampledDuration >= kSilentInputDuration && !levels.hasNonzeroSample ? silentInputMessage : noVoiceMessage);
        return;
    }
    // A recording that heard voice still ends at kRecordingLimit, through the normal finish path.
    if (m_effects.uptime() - startedAt >= kRecordingLimit) {
        finish();
    }
}

void VoiceTaskCapture::publishLevels()
{
    if (!m_meter) {
        return;
    }
    const VoiceCaptureLevels levels = m_meter->levels();
    if (levels.heardVoice != m_heardVoice) {
        setHeardVoice(levels.heardVoice);
    }
    const double now = m_effects.uptime();
    // Speaking means a signal arrived within kSpeakingWindow of now.
    setSpeaking(levels.lastSignalAt && now - *levels.lastSignalAt <= kSpeakingWindow);
    // Bars drop to zero when no sample arrived within kStaleBarsWindow, so a stalled microphone
    // does not leave frozen bars on screen.
    const bool stale = !levels.lastSampleAt || now - *levels.lastSampleAt > kStaleBarsWindow;
    setWaveform(stale ? std::array<double, 5> {} : levels.waveform);
}

void VoiceTaskCapture::handle(const VoiceCaptureEvent &event)
{
    // Events keep mattering while finishing, because the final words and errors arrive after
    // finishAudio.
    if (m_phase != Phase::Recording && m_phase != Phase::Finishing) {
        return;
    }
    if (const auto *features = std::get_if<VoiceCaptureFeatures>(&event)) {
        // Audio is metered only while recording; windows that come after finish are ignored.
        if (m_phase == Phase::Recording && m_meter) {
            m_meter->update(features->rms, features->duration, features->bands, m_effects.uptime());
            publishLevels();
        }
    } else if (const auto *level = std::get_if<VoiceCaptureLevel>(&event)) {
        if (m_phase == Phase::Recording && m_meter) {
            // A level window has no bands, so an empty span is passed.
            m_meter->update(level->rms, level->duration, {}, m_effects.uptime());
            publishLevels();
        }
    } else if (const auto *words = std::get_if<VoiceCaptureWords>(&event)) {
        // Each words event carries the whole transcript so far, so it replaces the old text rather
        // than adding to it.
        m_transcript = words->text;
        if (!Text::isBlank(words->text)) {
            if (m_meter) {
                m_meter->setHeardVoice();
            }
            setHeardVoice(true);
        }
        if (words->isFinal) {
            // A final result that arrives while still recording is remembered, and finish then
            // completes at once instead of waiting.
            m_finalReceived = true;
            if (m_phase == Phase::Finishing) {
                completeRecognition();
            }
        }
    } else if (const auto *failure = std::get_if<VoiceCaptureFailure>(&event)) {
        const bool noSpeech = failure->domain == noSpeechDomain && failure->code == noSpeechCode;
        // A no-speech error while recording, before any voice, restarts recognition with a new
        // session. The meter and countdown are kept, so the silence limit still decides when to
        // close.
        if (noSpeech && m_phase == Phase::Recording && !m_heardVoice) {
            try {
                startSession();
            } catch (const std::exception &error) {
                fail(describe(error));
            }
            return;
        }
        // During finishing, the same error with nothing transcribed closes with the no-speech
        // toast instead of showing a failure.
        if (noSpeech && m_phase == Phase::Finishing && m_transcript.isEmpty()) {
            close(noSpeechMessage);
            return;
        }
        fail(failure->message);
    }
}

void VoiceTaskCapture::finish()
{
    if (m_phase != Phase::Recording) {
        return;
    }
    // Stopping the heartbeat freezes the countdown and the silence and recording limits.
    m_heartbeat.reset();
    setSpeaking(false);
    setPhase(Phase::Finishing);
    setMessage(finishingMessage);
    // The final words already came, so there is nothing to wait for.
    if (m_finalReceived) {
        completeRecognition();
        return;
    }
    if (m_session) {
        m_session->finishAudio();
    }
    // finishAudio may deliver the final words synchronously, which completes recognition and
    // leaves this phase; no timeout is needed then.
    if (m_phase != Phase::Finishing) {
        return;
    }
    const QUuid generation = m_generation;
    // Without a final result within kFinalWait the request fails, keeping the transcript so that
    // retry can send it.
    m_finalTimeout = m_scheduler->schedule(kFinalWait, [self = QPointer<VoiceTaskCapture>(this), generation] {
        if (self && self->m_generation == generation && self->m_phase == Phase::Finishing) {
            self->fail(finalMissingMessage);
        }
    });
}

void VoiceTaskCapture::completeRecognition()
{
    // The session is retired before extraction, so its receiver is not called again.
    dropSession();
    m_finalTimeout.reset();
    if (!Text::isBlank(m_transcript)) {
        extract();
    } else {
        close(noSpeechMessage);
    }
}

// --- Extraction, review and apply ---

void VoiceTaskCapture::extract()
{
    setPhase(Phase::Extracting);
    setFailed(false);
    setMessage(extractingMessage);
    // The context uses the reference time, zone and folders taken when the keys were read, not the
    // time of the answer.
    const QString contextLine = VoiceTaskRules::context(m_reference, m_timeZone, m_folders, m_folderID);
    request(m_generation, contextLine, false);
}

void VoiceTaskCapture::request(const QUuid &generation, const QString &contextLine, bool correction)
{
    QObject *operation = beginOperation();
    // Keys are read again for each chat request, without the speech key, so a key changed in
    // settings meanwhile is the one used.
    readKeys(operation, false,
             [self = QPointer<VoiceTaskCapture>(this), operation = QPointer<QObject>(operation), generation, contextLine, correction](const KeyRead &read) {
                 if (!self || !self->isCurrent(operation, generation, Phase::Extracting)) {
                     return;
                 }
                 if (read.chatFailure) {
                     self->fail(notDone + *read.chatFailure);
                     return;
                 }
                 self->send(operation, generation, contextLine, correction, read.chatKey);
             });
}

void VoiceTaskCapture::send(QObject *operation, const QUuid &generation, const QString &contextLine, bool correction, const QString &key)
{
    m_effects.extractor(operation, m_transcript, key, contextLine,
                        [self = QPointer<VoiceTaskCapture>(this), operation = QPointer<QObject>(operation), generation, contextLine,
                         correction](const VoiceExtractionResult &result) {
                            // A result for an operation that was replaced or deleted is dropped;
                            // generation and phase are checked in answered.
                            if (!self || !operation || self->m_operation != operation) {
                                return;
                            }
                            self->answered(generation, contextLine, correction, result);
                        });
}

void VoiceTaskCapture::answered(const QUuid &generation, const QString &contextLine, bool correction, const VoiceExtractionResult &result)
{
    if (m_generation != generation || m_phase != Phase::Extracting) {
        return;
    }
    // The request is over. The operation is cleared before a correction round begins its own.
    cancelOperation();
    if (!result.answer) {
        // A transport failure shows the fixed network text and a refusal shows the service's
        // description; both are prefixed with the not-done text.
        fail(notDone + (result.transportFailure ? networkMessage : result.failure));
        return;
    }
    Store *store = m_store.data();
    if (!store) {
        fail(notDone + listClosedAtAnswer);
        return;
    }
    QList<VoiceTaskRules::Proposal> proposals;
    try {
        // The answer is parsed against the snapshot's folders and the request's folder, zone and
        // transcript.
        proposals = VoiceTaskRules::proposals(*result.answer, m_workspace.folders, m_folderID, m_timeZone, m_transcript, *m_effects.clock);
    } catch (const std::exception &error) {
        const QString description = describe(error);
        // There is at most one correction. A request that is already a correction fails, and so
        // does any rejection not about date or action wording.
        if (correction || !triggersCorrection(description)) {
            fail(notDone + description);
            return;
        }
        setMessage(correctingMessage);
        // The correction context is the original context line, the rejection reason, the format
        // rules, and the first kRefusedAnswerExcerpt graphemes of the rejected answer.
        const QString corrected = contextLine + correctionHeader + description + correctionRules + Text::firstGraphemes(*result.answer, kRefusedAnswerExcerpt);
        // The same generation is kept and the phase stays Extracting, so the corrected answer
        // passes the check in answered.
        request(generation, corrected, true);
        return;
    }
    accept(proposals, store);
}

void VoiceTaskCapture::accept(const QList<VoiceTaskRules::Proposal> &proposals, Store *store)
{
    setProposals(proposals);
    if (proposals.isEmpty()) {
        // An empty list is handled here, before all_of below, which would be true for it.
        close(noActions);
        return;
    }
    const bool createsOnly = std::all_of(proposals.cbegin(), proposals.cend(), [](const auto &p) { return p.kind == VoiceTaskRules::Kind::Create; });
    // Proposals that only create tasks need no review. They are planned against the store's
    // current data and applied at once.
    if (createsOnly) {
        try {
            apply(VoiceTaskRules::plan(proposals, {}, store->data(), m_effects.clock->now(), m_timeZone));
        } catch (const std::exception &error) {
            fail(notDone + describe(error));
        }
        return;
    }
    // Changes and deletions were matched against the snapshot. If the store has changed since the
    // request started, those matches may point wrongly, so the request fails.
    if (!(store->data() == m_workspace)) {
        fail(notDone + listChanged);
        return;
    }
    VoiceTaskRules::Selections selections;
    for (qsizetype i = 0; i < proposals.size(); ++i) {
        if (proposals.at(i).kind == VoiceTaskRules::Kind::Create) {
            continue;
        }
        const QList<TaskItem> found = candidates(i);
        // A target with exactly one candidate is chosen in advance. The others wait for the user,
        // and a target with none keeps confirm blocked.
        if (found.size() == 1) {
            selections.insert(i, found.constFirst().id);
        }
    }
    setSelections(selections);
    setPhase(Phase::Reviewing);
    setMessage(reviewingMessage);
}

void VoiceTaskCapture::apply(const VoiceTaskRules::Plan &plan)
{
    Store *store = m_store.data();
    if (!store) {
        throw DataIssue(listClosedAtApply);
    }
    store->applyVoicePlan(plan.after, plan.before, true);
    // A plan that changes nothing leaves no undo.
    setUndoPlan(plan.before == plan.after ? std::nullopt : std::optional<VoiceTaskRules::Plan>(plan));
    const bool changesAny = std::any_of(m_proposals.cbegin(), m_proposals.cend(), [](const auto &p) { return p.kind != VoiceTaskRules::Kind::Create; });
    // Pure additions report the number of tasks added; anything else is reported with the plan's
    // summary.
    const QString text = !changesAny && !plan.added.isEmpty() ? QStringLiteral("已添加 %1 项任务").arg(plan.added.size())
                                                              : QStringLiteral("已完成语音操作：") + VoiceTaskRules::summary(plan);
    close(text);
}

void VoiceTaskCapture::confirm()
{
    // Confirm repeats the panel's checks itself: reviewing, every target chosen, and no preview
    // error.
    if (m_phase != Phase::Reviewing || !allSelected() || previewError()) {
        return;
    }
    try {
        apply(VoiceTaskRules::plan(m_proposals, m_selections, m_workspace, m_effects.clock->now(), m_timeZone));
    } catch (const std::exception &error) {
        fail(notDone + describe(error));
    }
}

void VoiceTaskCapture::select(const QString &taskID, qsizetype index)
{
    if (m_phase != Phase::Reviewing) {
        return;
    }
    const QList<TaskItem> found = candidates(index);
    // Only an id among this proposal's candidates can be chosen; any other id is ignored.
    if (std::none_of(found.cbegin(), found.cend(), [&taskID](const TaskItem &task) { return task.id == taskID; })) {
        return;
    }
    VoiceTaskRules::Selections selections = m_selections;
    selections.insert(index, taskID);
    setSelections(selections);
}

void VoiceTaskCapture::undo()
{
    if (!canUndo()) {
        return;
    }
    const VoiceTaskRules::Plan plan = *m_undoPlan;
    QString text = undoneToast;
    try {
        // The plan's states are applied the other way round. A failure becomes the toast text, and
        // the undo is dropped in either case.
        m_store->applyVoicePlan(plan.before, plan.after, false);
    } catch (const std::exception &error) {
        text = describe(error);
    }
    setUndoPlan(std::nullopt);
    showToast(text);
}

void VoiceTaskCapture::retry()
{
    if (m_phase != Phase::Idle || !canRetry()) {
        return;
    }
    if (m_store) {
        // The snapshot is refreshed so that the new answer is matched against the store as it is
        // now.
        m_workspace = m_store->data();
    }
    m_generation = QUuid::createUuid();
    setPresented(true);
    extract();
}

void VoiceTaskCapture::cancel()
{
    // Cancel acts on a shown panel or on any running phase. close resets the audio, cancels
    // pending work and shows the cancelled toast.
    if (m_isPresented || m_phase != Phase::Idle) {
        close(cancelledToast);
    }
}

void VoiceTaskCapture::fail(const QString &text)
{
    // Unlike close, fail keeps the panel shown with the message and keeps the transcript, so retry
    // stays possible.
    m_generation = QUuid::createUuid();
    resetAudio();
    setPhase(Phase::Idle);
    setFailed(true);
    setPresented(true);
    setMessage(text);
}

void VoiceTaskCapture::close(const QString &text)
{
    m_generation = QUuid::createUuid();
    resetAudio();
    setPhase(Phase::Idle);
    setPresented(false);
    setFailed(false);
    setMessage(QString());
    showToast(text);
}

void VoiceTaskCapture::showToast(const QString &text)
{
    m_toastTimeout.reset();
    setToast(text);
    // Replaces any earlier toast timer, so each toast lives kToastLife from its own showing.
    m_toastTimeout = m_scheduler->schedule(kToastLife, [self = QPointer<VoiceTaskCapture>(this)] {
        if (self) {
            self->setToast(std::nullopt);
        }
    });
}

void VoiceTaskCapture::clearToast()
{
    m_toastTimeout.reset();
    setToast(std::nullopt);
}

// --- Audio state ---

void VoiceTaskCapture::resetAudio()
{
    cancelOperation();
    m_heartbeat.reset();
    m_finalTimeout.reset();
    m_audioGeneration = QUuid::createUuid();
    dropSession();
    setSpeaking(false);
    setWaveform({});
}

QObject *VoiceTaskCapture::beginOperation()
{
    cancelOperation();
    // Each operation is a child of the controller, so pending operations go with it. Deleting one
    // cancels the work started with it as the context.
    auto *operation = new QObject(this);
    m_operation = operation;
    return operation;
}

bool VoiceTaskCapture::isCurrent(const QObject *operation, const QUuid &generation, Phase phase) const
{
    return operation && m_operation == operation && m_generation == generation && m_phase == phase;
}

void VoiceTaskCapture::readKeys(QObject *operation, bool withSpeechKey, std::function<void(const KeyRead &)> done)
{
    VoiceKeyringTask::run<KeyRead>(
        operation,
        [chat = m_effects.keyProvider, speech = withSpeechKey ? m_effects.speechKeyProvider : VoiceCaptureKeyProvider()] {
            KeyRead read;
            read.chatKey = readKeyring(chat, read.chatFailure);
            // The speech key only matters once there is a chat key to go with it.
            if (!read.chatFailure && !read.chatKey.isEmpty()) {
                read.speechKey.key = readKeyring(speech, read.speechKey.failure);
            }
            return read;
        },
        [done = std::move(done)](KeyRead read) { done(read); });
}

void VoiceTaskCapture::cancelOperation()
{
    if (QObject *operation = m_operation.data()) {
        m_operation.clear();
        // The request may be reporting right now; its late answer fails the token check.
        operation->deleteLater();
    }
}

void VoiceTaskCapture::dropSession()
{
    if (!m_session) {
        return;
    }
    m_session->stop();
    // A stopped session stays alive until the event loop's next turn, because dropSession can run
    // inside that session's own receiver. The first retirement of a batch schedules one clear for
    // all of them.
    m_retiredSessions.push_back(std::move(m_session));
    if (m_retiredSessions.size() == 1) {
        QTimer::singleShot(0, this, [this] { m_retiredSessions.clear(); });
    }
}

// --- Published properties ---

void VoiceTaskCapture::setPhase(Phase phase)
{
    if (m_phase != phase) {
        m_phase = phase;
        Q_EMIT phaseChanged();
    }
}

void VoiceTaskCapture::setPresented(bool presented)
{
    if (m_isPresented != presented) {
        m_isPresented = presented;
        Q_EMIT isPresentedChanged();
    }
}

void VoiceTaskCapture::setMessage(const QString &message)
{
    if (m_message != message) {
        m_message = message;
        Q_EMIT messageChanged();
    }
}

void VoiceTaskCapture::setFailed(bool failed)
{
    if (m_failed != failed) {
        m_failed = failed;
        Q_EMIT failedChanged();
    }
}

void VoiceTaskCapture::setSpeaking(bool speaking)
{
    if (m_isSpeaking != speaking) {
        m_isSpeaking = speaking;
        Q_EMIT isSpeakingChanged();
    }
}

void VoiceTaskCapture::setWaveform(const std::array<double, 5> &waveform)
{
    if (m_waveform != waveform) {
        m_waveform = waveform;
        Q_EMIT waveformChanged();
    }
}

void VoiceTaskCapture::setHeardVoice(bool heard)
{
    if (m_heardVoice != heard) {
        m_heardVoice = heard;
        Q_EMIT heardVoiceChanged();
    }
}

void VoiceTaskCapture::setRemainingSeconds(int seconds)
{
    if (m_remainingSeconds != seconds) {
        m_remainingSeconds = seconds;
        Q_EMIT remainingSecondsChanged();
    }
}

void VoiceTaskCapture::setToast(const std::optional<QString> &toast)
{
    if (m_toast != toast) {
        m_toast = toast;
        Q_EMIT toastChanged();
    }
}

void VoiceTaskCapture::setProposals(const QList<VoiceTaskRules::Proposal> &proposals)
{
    // Always emits, even when the list is equal to the old one.
    m_proposals = proposals;
    Q_EMIT proposalsChanged();
}

void VoiceTaskCapture::setSelections(const VoiceTaskRules::Selections &selections)
{
    if (m_selections != selections) {
        m_selections = selections;
        Q_EMIT selectionsChanged();
    }
}

void VoiceTaskCapture::dropUndoAfterAnotherEdit()
{
    // Connected only while an undo plan is held. Any store change that leaves the data different
    // from the plan's result drops the undo.
    if (m_undoPlan && (!m_store || !(m_store->data() == m_undoPlan->after))) {
        setUndoPlan(std::nullopt);
    }
}

void VoiceTaskCapture::setUndoPlan(const std::optional<VoiceTaskRules::Plan> &plan)
{
    // Emits unless both the old and the new plan are empty; replacing one plan with another also
    // emits.
    const bool changed = m_undoPlan.has_value() || plan.has_value();
    m_undoPlan = plan;
    // Held only while the store still holds what the plan made: the notice's undo goes with it.
    disconnect(m_undoWatch);
    if (m_undoPlan && m_store) {
        m_undoWatch = connect(m_store, &Store::dataChanged, this, &VoiceTaskCapture::dropUndoAfterAnotherEdit);
    }
    if (changed) {
        Q_EMIT undoPlanChanged();
    }
}
