/*
 * A header-only fake VoiceCaptureView whose public fields a test sets through change(). Each
 * change emits phaseChanged and isPresentedChanged only when those values moved, and stateChanged
 * every time, as the real controller's listeners expect. The getters return the fields; cancel,
 * toggle, select and clearToast also change the state the way the controller does, while retry,
 * confirm and undo only append their names to calls.
 */
#pragma once

// A capture controller whose state the test sets field by field; it records the operations the
// voice surfaces call. Header-only so every voice test can use it.

#include "voice/capture/voicecaptureview.h"

#include <QStringList>

class FakeVoiceCaptureView final : public VoiceCaptureView
{
public:
    Phase m_phase = Phase::Idle;
    bool m_presented = false;
    bool m_failed = false;
    bool m_canRetry = false;
    bool m_speaking = false;
    bool m_heardVoice = false;
    // The countdown shown in the capture hint, in seconds.
    int m_remaining = 10;
    QString m_message;
    // Five levels, one per waveform bar, all silent by default.
    QList<double> m_waveform { 0, 0, 0, 0, 0 };
    std::optional<QString> m_toast;
    bool m_canUndo = false;
    QList<VoiceTaskRules::Proposal> m_proposals;
    VoiceTaskRules::Selections m_selections;
    bool m_allSelected = true;
    QHash<QString, int> m_subtasks;
    QHash<int, QList<TaskItem>> m_candidates;
    std::optional<QString> m_previewError;
    // The operations called, in order ("toggle", "retry", "cancel", "select <id> <i>", ...).
    QStringList calls;

    // Applies a change and publishes it as the controller does.
    template<typename F>
    void change(F &&f)
    {
        // Values are taken before f runs, so the signals fire once after the whole change and
        // listeners never see a half-applied state.
        const Phase phaseBefore = m_phase;
        const bool presentedBefore = m_presented;
        f(*this);
        if (m_phase != phaseBefore) {
            Q_EMIT phaseChanged();
        }
        if (m_presented != presentedBefore) {
            Q_EMIT isPresentedChanged();
        }
        Q_EMIT stateChanged();
    }

    Phase phase() const override { return m_phase; }
    bool isPresented() const override { return m_presented; }
    void cancel() override
    {
        calls << QStringLiteral("cancel");
        // The call is always recorded, but the state changes only when a capture is running or
        // presented.
        if (m_phase == Phase::Idle && !m_presented) {
            return;
        }
        change([](FakeVoiceCaptureView &v) {
            v.m_phase = Phase::Idle;
            v.m_presented = false;
            // The notice the scope test expects after a cancel.
            v.m_toast = QStringLiteral("已取消，本次未更改任务");
        });
    }
    bool failed() const override { return m_failed; }
    bool canRetry() const override { return m_canRetry; }
    bool isSpeaking() const override { return m_speaking; }
    bool heardVoice() const override { return m_heardVoice; }
    int remainingSeconds() const override { return m_remaining; }
    QString message() const override { return m_message; }
    QList<double> waveform() const override { return m_waveform; }
    std::optional<QString> toast() const override { return m_toast; }
    bool canUndo() const override { return m_canUndo; }
    QList<VoiceTaskRules::Proposal> proposals() const override { return m_proposals; }
    VoiceTaskRules::Selections selections() const override { return m_selections; }
    // A fixed zone keeps date texts independent of the machine's zone.
    QTimeZone timeZone() const override { return QTimeZone("Asia/Shanghai"); }
    QList<TaskItem> candidates(int index) const override { return m_candidates.value(index); }
    bool allSelected() const override { return m_allSelected; }
    std::optional<QString> previewError() const override { return m_previewError; }
    int subtaskCount(const QString &id, bool includingTrashed) const override
    {
        // A "+trash" suffix on the id keys the count that includes trashed subtasks; an id that
        // was not set gives 0.
        return m_subtasks.value(id + (includingTrashed ? QStringLiteral("+trash") : QString()));
    }
    // An empty id is shown as the no-folder label.
    QString folderName(const std::optional<QString> &id) const override { return id ? *id : QStringLiteral("无文件夹"); }
    void toggle() override
    {
        calls << QStringLiteral("toggle");
        // Recording moves to Finishing and an idle, unpresented view starts recording; in any
        // other state, for example Reviewing or Finishing, the call is only recorded.
        if (m_phase == Phase::Recording) {
            change([](FakeVoiceCaptureView &v) { v.m_phase = Phase::Finishing; });
        } else if (m_phase == Phase::Idle && !m_presented) {
            change([](FakeVoiceCaptureView &v) {
                v.m_phase = Phase::Recording;
                v.m_presented = true;
            });
        }
    }
    void retry() override { calls << QStringLiteral("retry"); }
    void select(const QString &taskID, int index) override
    {
        calls << QStringLiteral("select %1 %2").arg(taskID).arg(index);
        // Selections map a proposal index to a task id; inserting again for the same index
        // replaces the earlier choice.
        change([&](FakeVoiceCaptureView &v) { v.m_selections.insert(index, taskID); });
    }
    void confirm() override { calls << QStringLiteral("confirm"); }
    void undo() override { calls << QStringLiteral("undo"); }
    void clearToast() override
    {
        calls << QStringLiteral("clearToast");
        change([](FakeVoiceCaptureView &v) { v.m_toast.reset(); });
    }
};
