/*
 * Adapts one VoiceTaskCapture to the VoiceCaptureView interface by forwarding every read and every
 * operation to it, converting types where the two interfaces differ. The constructor relays the
 * capture's change signals. Phase and presentation changes emit their own signals plus
 * stateChanged. Waveform changes emit only waveformChanged. Every other published value raises
 * only stateChanged. The capture is a QObject and cannot be copied, so the view refers to it and
 * it must outlive the view.
 */
#include "voice/capture/voicetaskcaptureview.h"

#include "voice/capture/voicetaskcapture.h"

VoiceTaskCaptureView::VoiceTaskCaptureView(VoiceTaskCapture &capture, Store &store, QObject *parent)
    : VoiceCaptureView(parent)
    , m_capture(capture)
    , m_store(store)
{
    // Phase and presentation each have their own notify signal and also count as general state, so
    // one lambda emits both.
    connect(&capture, &VoiceController::phaseChanged, this, [this] {
        Q_EMIT phaseChanged();
        Q_EMIT stateChanged();
    });
    connect(&capture, &VoiceController::isPresentedChanged, this, [this] {
        Q_EMIT isPresentedChanged();
        Q_EMIT stateChanged();
    });
    // Level updates reach only waveformChanged, so listeners of the general state are not woken by
    // each waveform change.
    connect(&capture, &VoiceTaskCapture::waveformChanged, this, &VoiceCaptureView::waveformChanged);
    // Each remaining published value shares the single stateChanged signal. A new published signal
    // on the capture has to be added to this list, or the view will not report its changes.
    for (auto signal : { &VoiceTaskCapture::messageChanged, &VoiceTaskCapture::failedChanged, &VoiceTaskCapture::isSpeakingChanged,
                         &VoiceTaskCapture::heardVoiceChanged, &VoiceTaskCapture::remainingSecondsChanged, &VoiceTaskCapture::toastChanged,
                         &VoiceTaskCapture::proposalsChanged, &VoiceTaskCapture::selectionsChanged, &VoiceTaskCapture::undoPlanChanged }) {
        connect(&capture, signal, this, &VoiceCaptureView::stateChanged);
    }
}

VoiceController::Phase VoiceTaskCaptureView::phase() const
{
    return m_capture.phase();
}

bool VoiceTaskCaptureView::isPresented() const
{
    return m_capture.isPresented();
}

void VoiceTaskCaptureView::cancel()
{
    m_capture.cancel();
}

bool VoiceTaskCaptureView::failed() const
{
    return m_capture.failed();
}

bool VoiceTaskCaptureView::canRetry() const
{
    return m_capture.canRetry();
}

bool VoiceTaskCaptureView::isSpeaking() const
{
    return m_capture.isSpeaking();
}

bool VoiceTaskCaptureView::heardVoice() const
{
    return m_capture.heardVoice();
}

int VoiceTaskCaptureView::remainingSeconds() const
{
    return m_capture.remainingSeconds();
}

QString VoiceTaskCaptureView::message() const
{
    return m_capture.message();
}

// The capture keeps five levels in a fixed array. They are copied in order into the QList the view
// interface returns.
QList<double> VoiceTaskCaptureView::waveform() const
{
    const auto &levels = m_capture.waveform();
    return QList<double>(levels.begin(), levels.end());
}

std::optional<QString> VoiceTaskCaptureView::toast() const
{
    return m_capture.toast();
}

bool VoiceTaskCaptureView::canUndo() const
{
    return m_capture.canUndo();
}

QList<VoiceTaskRules::Proposal> VoiceTaskCaptureView::proposals() const
{
    return m_capture.proposals();
}

VoiceTaskRules::Selections VoiceTaskCaptureView::selections() const
{
    return m_capture.selections();
}

QTimeZone VoiceTaskCaptureView::timeZone() const
{
    return m_capture.timeZone();
}

// The view's int index widens to the capture's qsizetype.
QList<TaskItem> VoiceTaskCaptureView::candidates(int index) const
{
    return m_capture.candidates(index);
}

bool VoiceTaskCaptureView::allSelected() const
{
    return m_capture.allSelected();
}

std::optional<QString> VoiceTaskCaptureView::previewError() const
{
    return m_capture.previewError();
}

int VoiceTaskCaptureView::subtaskCount(const QString &taskID, bool includingTrashed) const
{
    return m_capture.subtaskCount(taskID, includingTrashed);
}

QString VoiceTaskCaptureView::folderName(const std::optional<QString> &folderID) const
{
    return m_capture.folderName(folderID);
}

// The view's toggle takes no argument, so it passes the store given at construction, which the
// capture needs to start a request.
void VoiceTaskCaptureView::toggle()
{
    m_capture.toggle(m_store);
}

void VoiceTaskCaptureView::retry()
{
    m_capture.retry();
}

void VoiceTaskCaptureView::select(const QString &taskID, int index)
{
    m_capture.select(taskID, index);
}

void VoiceTaskCaptureView::confirm()
{
    m_capture.confirm();
}

void VoiceTaskCaptureView::undo()
{
    m_capture.undo();
}

void VoiceTaskCaptureView::clearToast()
{
    m_capture.clearToast();
}
