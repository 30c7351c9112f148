/*
 * Drives one layer's progress between 0 and 1 with an eased QVariantAnimation. Every step goes
 * through setProgress, which emits changed only when the value actually moves. Readers take
 * opacity and scale from the motion stored with the latest target.
 */
#include "voice/ui/voicelayerfade.h"

#include <QVariantAnimation>

#include <cmath>

VoiceLayerFade::VoiceLayerFade(QObject *parent)
    : QObject(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setEasingCurve(VoiceLook::easeOut());
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setProgress(value.toReal()); });
}

bool VoiceLayerFade::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

void VoiceLayerFade::setTarget(bool shown, const VoiceLook::LayerMotion &motion, bool animate)
{
    const qreal end = shown ? 1 : 0;
    // A repeated request for the current target keeps its running animation, or does nothing once
    // the target is reached. Only a non-animated repeat jumps straight to the end.
    if (shown == m_target && (isRunning() || m_progress == end)) {
        if (!animate) {
            finish();
        }
        return;
    }
    m_target = shown;
    m_motion = motion;
    m_animation->stop();
    if (!animate || motion.duration <= 0) {
        setProgress(end);
        return;
    }
    // A change turned back half-way takes only the part of the way that is left.
    const qreal distance = std::abs(end - m_progress);
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(end);
    m_animation->setDuration(std::max(1, int(std::lround(motion.duration * distance))));
    m_animation->start();
}

void VoiceLayerFade::finish()
{
    m_animation->stop();
    setProgress(m_target ? 1 : 0);
}

void VoiceLayerFade::setProgress(qreal progress)
{
    if (progress == m_progress) {
        return;
    }
    m_progress = progress;
    Q_EMIT changed();
}
