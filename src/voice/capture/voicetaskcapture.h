#pragma once

#include "data/model/workspace.h"
#include "shell/voicecontroller.h"
#include "voice/capture/voicecaptureseams.h"
#include "voice/rules/voiceplan.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QUuid>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Store;

// The controller of one voice request, from the entry button to the applied change: the key and
// permission checks, the recording with its limits, the transcript, the chat request with at most
// one correction, the review of updates and deletions, the apply through the store and its undo.
// One per root view, on the main thread. Every asynchronous step carries the request token (and
// audio events the session token too) and checks it and the phase after each wait, so a late
// answer of a cancelled or replaced request is dropped.
class VoiceTaskCapture final : public VoiceController
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kHeartbeat { 100 };
    static constexpr double kSilenceLimit = 10;
    static constexpr int kCountdownStart = 10;
    static constexpr double kRecordingLimit = 55;
    static constexpr double kSilentInputDuration = 0.5;
    static constexpr double kSpeakingWindow = 0.16;
    static constexpr double kStaleBarsWindow = 0.25;
    static constexpr std::chrono::milliseconds kFinalWait { 8000 };
    static constexpr std::chrono::milliseconds kToastLife { 6000 };
    static constexpr qsizetype kRefusedAnswerExcerpt = 12000;

    explicit VoiceTaskCapture(VoiceCaptureEffects effects, QObject *parent = nullptr);
    ~VoiceTaskCapture() override;

    // --- Published state ---
    [[nodiscard]] Phase phase() const override { return m_phase; }
    [[nodiscard]] bool isPresented() const override { return m_isPresented; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool isSpeaking() const { return m_isSpeaking; }
    [[nodiscard]] const std::array<double, 5> &waveform() const { return m_waveform; }
    [[nodiscard]] bool heardVoice() const { return m_heardVoice; }
    [[nodiscard]] int remainingSeconds() const { return m_remainingSeconds; }
    [[nodiscard]] const std::optional<QString> &toast() const { return m_toast; }
    [[nodiscard]] const QList<VoiceTaskRules::Proposal> &proposals() const { return m_proposals; }
    [[nodiscard]] const VoiceTaskRules::Selections &selections() const { return m_selections; }
    [[nodiscard]] const std::optional<VoiceTaskRules::Plan> &undoPlan() const { return m_undoPlan; }
    // The latest text of the recogniser, kept after a failure for retry.
    [[nodiscard]] const QString &transcript() const { return m_transcript; }
    // The zone of the current request.
    [[nodiscard]] QTimeZone timeZone() const { return m_timeZone; }

    // --- Queries ---
    [[nodiscard]] bool isBusy() const;
    [[nodiscard]] bool canUndo() const;
    [[nodiscard]] bool canRetry() const;
    [[nodiscard]] QList<TaskItem> candidates(qsizetype index) const;
    [[nodiscard]] int subtaskCount(const QString &taskID, bool includingTrashed) const;
    [[nodiscard]] QString folderName(const std::optional<QString> &folderID) const;
    [[nodiscard]] bool allSelected() const;
    [[nodiscard]] std::optional<QString> previewError() const;

    // --- Operations ---
    // The entry button: starts a request, or finishes the recording.
    void toggle(Store &store);
    void retry();
    void cancel() override;
    void confirm();
    void select(const QString &taskID, qsizetype index);
    void undo();
    void clearToast();

Q_SIGNALS:
    void messageChanged();
    void failedChanged();
    void isSpeakingChanged();
    void waveformChanged();
    void heardVoiceChanged();
    void remainingSecondsChanged();
    void toastChanged();
    void proposalsChanged();
    void selectionsChanged();
    void undoPlanChanged();

private:
    // The keys of a request as the keyring thread read them.
    struct KeyRead;

    // Recording flow.
    void start(Store &store);
    void keysRead(const KeyRead &read);
    void beginRecording();
    void startSession();
    void scheduleHeartbeat(const QUuid &generation);
    void tick();
    void publishLevels();
    void handle(const VoiceCaptureEvent &event);
    void finish();
    void completeRecognition();

    // Extraction, review and apply.
    void extract();
    void request(const QUuid &generation, const QString &contextLine, bool correction);
    void send(QObject *operation, const QUuid &generation, const QString &contextLine, bool correction, const QString &key);
    void answered(const QUuid &generation, const QString &contextLine, bool correction, const VoiceExtractionResult &result);
    void accept(const QList<VoiceTaskRules::Proposal> &proposals, Store *store);
    void apply(const VoiceTaskRules::Plan &plan);
    void fail(const QString &text);
    void close(const QString &text);
    void showToast(const QString &text);

    void resetAudio();
    void cancelOperation();
    // Stops the session now; it is deleted later, since it may be calling us right now.
    void dropSession();
    // A new operation in place of the current one.
    QObject *beginOperation();
    // Whether a late answer of `operation` still belongs to the current request.
    [[nodiscard]] bool isCurrent(const QObject *operation, const QUuid &generation, Phase phase) const;
    // Reads the chat key (and the speech key when asked and a chat key is stored) on the keyring
    // thread; `done` runs on the main thread, never once `operation` is gone.
    void readKeys(QObject *operation, bool withSpeechKey, std::function<void(const KeyRead &)> done);

    void setPhase(Phase phase);
    void setPresented(bool presented);
    void setMessage(const QString &message);
    void setFailed(bool failed);
    void setSpeaking(bool speaking);
    void setWaveform(const std::array<double, 5> &waveform);
    void setHeardVoice(bool heard);
    void setRemainingSeconds(int seconds);
    void setToast(const std::optional<QString> &toast);
    void setProposals(const QList<VoiceTaskRules::Proposal> &proposals);
    void setSelections(const VoiceTaskRules::Selections &selections);
    void setUndoPlan(const std::optional<VoiceTaskRules::Plan> &plan);
    void dropUndoAfterAnotherEdit();

    VoiceCaptureEffects m_effects;
    // Declared before the timers: a timer handle may reach its scheduler when it is destroyed.
    std::unique_ptr<VoiceCaptureScheduler> m_scheduler;

    Phase m_phase = Phase::Idle;
    bool m_isPresented = false;
    QString m_message;
    bool m_failed = false;
    bool m_isSpeaking = false;
    std::array<double, 5> m_waveform {};
    bool m_heardVoice = false;
    int m_remainingSeconds = kCountdownStart;
    std::optional<QString> m_toast;
    QList<VoiceTaskRules::Proposal> m_proposals;
    VoiceTaskRules::Selections m_selections;
    std::optional<VoiceTaskRules::Plan> m_undoPlan;

    Workspace m_workspace;
    QString m_transcript;
    std::unique_ptr<VoiceCaptureSession> m_session;
    std::vector<std::unique_ptr<VoiceCaptureSession>> m_retiredSessions;
    // The context of the permission request or the extraction; deleting it cancels them.
    QPointer<QObject> m_operation;
    std::unique_ptr<VoiceCaptureTimer> m_heartbeat;
    std::unique_ptr<VoiceCaptureTimer> m_finalTimeout;
    std::unique_ptr<VoiceCaptureTimer> m_toastTimeout;
    std::unique_ptr<VoiceCaptureMeter> m_meter;
    bool m_finalReceived = false;
    QUuid m_generation = QUuid::createUuid();
    QUuid m_audioGeneration = QUuid::createUuid();
    // Read with the chat key at the start; every session of the request takes it.
    VoiceCaptureSpeechKey m_speechKey;
    std::optional<QString> m_folderID;
    Instant m_reference;
    QTimeZone m_timeZone;
    QList<TaskFolder> m_folders;
    QPointer<Store> m_store;
    QMetaObject::Connection m_undoWatch;
};
