#pragma once

#include "data/model/taskitem.h"
#include "shell/voicecontroller.h"
#include "voice/rules/voiceplan.h"
#include "voice/rules/voicetaskrules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// What the voice panels read of the capture controller and the operations they call. The
// controller publishes every change through `stateChanged` (and the microphone levels through
// `waveformChanged`, which come many times a second); the widgets keep no copy of its state.
class VoiceCaptureView : public VoiceController
{
    Q_OBJECT

public:
    using VoiceController::VoiceController;
    ~VoiceCaptureView() override;

    // The last capture failed; its panel stays up until closed.
    [[nodiscard]] virtual bool failed() const = 0;
    // A failed capture kept a transcript that can be sent again.
    [[nodiscard]] virtual bool canRetry() const = 0;
    [[nodiscard]] virtual bool isSpeaking() const = 0;
    [[nodiscard]] virtual bool heardVoice() const = 0;
    // Seconds left before a recording without voice closes itself.
    [[nodiscard]] virtual int remainingSeconds() const = 0;
    // The status line of the capture panel.
    [[nodiscard]] virtual QString message() const = 0;
    // Five levels from 0 to 1.
    [[nodiscard]] virtual QList<double> waveform() const = 0;
    [[nodiscard]] virtual std::optional<QString> toast() const = 0;
    [[nodiscard]] virtual bool canUndo() const = 0;

    [[nodiscard]] virtual QList<VoiceTaskRules::Proposal> proposals() const = 0;
    // Proposal index to the chosen task's id.
    [[nodiscard]] virtual VoiceTaskRules::Selections selections() const = 0;
    [[nodiscard]] virtual QTimeZone timeZone() const = 0;
    [[nodiscard]] virtual QList<TaskItem> candidates(int index) const = 0;
    [[nodiscard]] virtual bool allSelected() const = 0;
    // Why the reviewed plan cannot be carried out, if it cannot.
    [[nodiscard]] virtual std::optional<QString> previewError() const = 0;
    [[nodiscard]] virtual int subtaskCount(const QString &taskID, bool includingTrashed) const = 0;
    [[nodiscard]] virtual QString folderName(const std::optional<QString> &folderID) const = 0;

    [[nodiscard]] bool isBusy() const { return phase() == Phase::Finishing || phase() == Phase::Extracting; }

    // Starts a capture when idle and not presented, ends a recording, nothing otherwise.
    virtual void toggle() = 0;
    // Sends the kept transcript again.
    virtual void retry() = 0;
    virtual void select(const QString &taskID, int index) = 0;
    virtual void confirm() = 0;
    virtual void undo() = 0;
    virtual void clearToast() = 0;

Q_SIGNALS:
    void stateChanged();
    void waveformChanged();
};
