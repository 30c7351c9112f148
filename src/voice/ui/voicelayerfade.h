#pragma once

#include "voice/ui/voicelook.h"

#include <QObject>

class QVariantAnimation;

// Moves one voice layer between gone (0) and fully shown (1) along its motion. A change that
// cannot be seen (hidden window, inactive app) jumps to its end, so nothing runs unseen.
class VoiceLayerFade : public QObject
{
    Q_OBJECT

public:
    explicit VoiceLayerFade(QObject *parent = nullptr);

    // Heads for shown or gone; animated only when `animate`, else at once.
    void setTarget(bool shown, const VoiceLook::LayerMotion &motion, bool animate);
    // Ends a running change at its target.
    void finish();

    [[nodiscard]] bool target() const { return m_target; }
    [[nodiscard]] qreal progress() const { return m_progress; }
    [[nodiscard]] bool isRunning() const;
    // Present on screen: heading for shown, or still fading out.
    [[nodiscard]] bool isPresent() const { return m_target || m_progress > 0; }
    [[nodiscard]] qreal opacity() const { return VoiceLook::layerOpacity(m_motion, m_progress); }
    [[nodiscard]] qreal scale() const { return VoiceLook::layerScale(m_motion, m_progress); }

Q_SIGNALS:
    void changed();

private:
    void setProgress(qreal progress);

    QVariantAnimation *m_animation = nullptr;
    VoiceLook::LayerMotion m_motion;
    qreal m_progress = 0;
    bool m_target = false;
};
