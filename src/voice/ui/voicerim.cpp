/*
 * Animates a gradient rim on its owner widget. The owner's show and hide, changes of the
 * application state and setActive all call schedule, which runs a timer only while the rim is
 * active, the owner visible, motion not reduced and the application active. Each tick just asks
 * the owner to repaint; the owner's painting calls paint, which reads the angle from the wall
 * clock, so the rotation keeps time even when ticks come late. A static paint draws a rim from
 * explicit values, still or turned.
 */
#include "voice/ui/voicerim.h"

#include "voice/ui/voicecapturepanel.h"
#include "voice/ui/voicelook.h"

#include <QConicalGradient>
#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QTimerEvent>
#include <QWidget>

#include <cmath>

VoiceRim::VoiceRim(QWidget *owner)
    : QObject(owner)
    , m_owner(owner)
{
    // The filter catches the owner's Show and Hide events so the timer stops while it is hidden.
    owner->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &VoiceRim::schedule);
}

void VoiceRim::setActive(bool active)
{
    // Setting the same value again returns early, with no reschedule and no repaint.
    if (m_active == active) {
        return;
    }
    m_active = active;
    schedule();
    if (m_owner) {
        m_owner->update();
    }
}

qreal VoiceRim::angle() const
{
    // Whole turns since 1970 and since 2001 agree: both epochs are a multiple of 12 s apart.
    return VoiceLook::rimAngle(double(QDateTime::currentMSecsSinceEpoch() % 12000) / 1000.0, m_active, VoiceCaptureMotion::reduceMotion());
}

void VoiceRim::paint(QPainter &painter, const QRectF &rect, qreal radius, qreal lineWidth) const
{
    paint(painter, rect, radius, lineWidth, m_active, angle());
}

void VoiceRim::paint(QPainter &painter, const QRectF &rect, qreal radius, qreal lineWidth, bool active, qreal angle)
{
    // Qt's conical gradient runs counter-clockwise from 3 o'clock: mirror the stops so the
    // colours follow the clockwise order and the start turns clockwise with the angle.
    QConicalGradient gradient(rect.center(), -angle);
    const QList<QColor> colours = VoiceLook::palette();
    for (int i = 0; i < colours.size(); ++i) {
        // With six colours, stop i sits at 1 − i/5: colour 0 at 1.0, colour 5 at 0.0; since the
        // last repeats the first, the seam does not show.
        gradient.setColorAt(1.0 - qreal(i) / (colours.size() - 1), colours.at(i));
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The rim opacity multiplies the painter's existing opacity, so a fading layer fades the rim
    // too.
    painter.setOpacity(painter.opacity() * VoiceLook::rimOpacity(active));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(gradient), lineWidth));
    // The stroke is moved in by half its width so it stays inside rect; the radius shrinks by the
    // same amount and never below 0.
    const qreal inset = lineWidth / 2;
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), std::max<qreal>(radius - inset, 0), std::max<qreal>(radius - inset, 0));
    painter.restore();
}

void VoiceRim::schedule()
{
    const bool turn
        = m_active && m_owner && m_owner->isVisible() && !VoiceCaptureMotion::reduceMotion() && QGuiApplication::applicationState() == Qt::ApplicationActive;
    // A running timer is left alone, as starting it again would restart its interval.
    if (turn && !m_timer.isActive()) {
        m_timer.start(VoiceLook::rimInterval, this);
    } else if (!turn) {
        m_timer.stop();
    }
}

bool VoiceRim::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        schedule();
    }
    return QObject::eventFilter(watched, event);
}

void VoiceRim::timerEvent(QTimerEvent *event)
{
    // Only this rim's timer is handled; any other timer goes to QObject.
    if (event->timerId() == m_timer.timerId() && m_owner) {
        m_owner->update();
        return;
    }
    QObject::timerEvent(event);
}
