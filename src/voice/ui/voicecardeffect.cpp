#include "voice/ui/voicecardeffect.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

VoiceCardEffect::VoiceCardEffect(QObject *parent)
    : QGraphicsDropShadowEffect(parent)
{
}

void VoiceCardEffect::setFrame(qreal opacity, qreal scale)
{
    if (qFuzzyCompare(opacity, m_opacity) && qFuzzyCompare(scale, m_scale)) {
        return;
    }
    m_opacity = opacity;
    m_scale = scale;
    update();
}

void VoiceCardEffect::draw(QPainter *painter)
{
    if (isAtRest()) {
        QGraphicsDropShadowEffect::draw(painter);
        return;
    }
    if (m_opacity <= 0) {
        return;
    }
    // The shadow is drawn in device coordinates: draw card and shadow into a picture of the
    // effect's device rectangle first, then lay that down faded and scaled in one go.
    const QRect area = painter->worldTransform().mapRect(boundingRect()).toAlignedRect();
    if (area.isEmpty()) {
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap picture((QSizeF(area.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter inner(&picture);
        // The drop shadow resets the world transform; the window shift keeps the device positions.
        inner.setWindow(QRect(area.topLeft(), area.size()));
        inner.setViewport(QRect(QPoint(0, 0), area.size()));
        QGraphicsDropShadowEffect::draw(&inner);
    }
    const QTransform restore = painter->worldTransform();
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = restore.mapRect(sourceBoundingRect()).center();
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(area.topLeft(), picture);
    painter->restore();
}
