#pragma once

#include "voice/ui/voicelook.h"

#include <QAbstractButton>
#include <QPointer>

class QGraphicsDropShadowEffect;
class VoiceCaptureView;
class VoiceRim;

// "AI语音输入": starts a capture, ends the recording, or sends a kept transcript again. Its text,
// symbol and look follow the capture controller; it keeps no state of its own. `floating` is
// the large form below the task list; otherwise the compact form.
class VoiceEntryButton : public QAbstractButton
{
    Q_OBJECT

public:
    VoiceEntryButton(VoiceCaptureView *view, bool floating, QWidget *parent = nullptr);

    [[nodiscard]] VoiceLook::EntryState state() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // The button's action, the same for a click and for assistive technology.
    void activate();
    [[nodiscard]] VoiceRim *rim() const { return m_rim; }

protected:
    void paintEvent(QPaintEvent *event) override;
    [[nodiscard]] bool hitButton(const QPoint &position) const override;

private:
    void follow();

    QPointer<VoiceCaptureView> m_view;
    const bool m_floating;
    VoiceRim *m_rim = nullptr;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
    bool m_hidden = false;
};
