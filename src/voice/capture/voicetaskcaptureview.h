/*
 * Declares the view the voice panels use to read and drive a task capture. It overrides each query
 * and command of VoiceCaptureView. It reaches a VoiceTaskCapture and a Store through references
 * that it binds at construction and never reseats.
 */
#pragma once

#include "voice/capture/voicecaptureview.h"

class Store;
class VoiceTaskCapture;

// The capture controller as the voice panels read it: a forwarding view that keeps no state of
// its own. The panels die with the window, before the controller they read through it.
class VoiceTaskCaptureView final : public VoiceCaptureView
{
    Q_OBJECT

public:
    // Both references are stored, not owned, so the capture and the store must outlive the view;
    // parent only places the view in the QObject tree.
    VoiceTaskCaptureView(VoiceTaskCapture &capture, Store &store, QObject *parent = nullptr);

    [[nodiscard]] Phase phase() const override;
    [[nodiscard]] bool isPresented() const override;
    void cancel() override;
    [[nodiscard]] bool failed() const override;
    [[nodiscard]] bool canRetry() const override;
    [[nodiscard]] bool isSpeaking() const override;
    [[nodiscard]] bool heardVoice() const override;
    [[nodiscard]] int remainingSeconds() const override;
    [[nodiscard]] QString message() const override;
    [[nodiscard]] QList<double> waveform() const override;
    [[nodiscard]] std::optional<QString> toast() const override;
    [[nodiscard]] bool canUndo() const override;
    [[nodiscard]] QList<VoiceTaskRules::Proposal> proposals() const override;
    [[nodiscard]] VoiceTaskRules::Selections selections() const override;
    [[nodiscard]] QTimeZone timeZone() const override;
    [[nodiscard]] QList<TaskItem> candidates(int index) const override;
    [[nodiscard]] bool allSelected() const override;
    [[nodiscard]] std::optional<QString> previewError() const override;
    [[nodiscard]] int subtaskCount(const QString &taskID, bool includingTrashed) const override;
    [[nodiscard]] QString folderName(const std::optional<QString> &folderID) const override;
    void toggle() override;
    void retry() override;
    void select(const QString &taskID, int index) override;
    void confirm() override;
    void undo() override;
    void clearToast() override;

private:
    // The controller that every state query and command is read from or passed to.
    VoiceTaskCapture &m_capture;
    // The store, held beside the capture for reads that need task and folder data.
    Store &m_store;
};
