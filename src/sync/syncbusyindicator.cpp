/*
 * Draws a faint circle with a 100° arc over it, which a timer advances by 30° while the widget is
 * visible.
 */
#include "sync/syncbusyindicator.h"

#include "shell/themecolors.h"

#include <QPainter>
#include <QTimer>

SyncBusyIndicator::SyncBusyIndicator(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    // 1000 / 15 gives 66 ms, about 15 frames a second; at 30° a step, one turn is 12 frames, about
    // 0.8 s.
    m_timer->setInterval(1000 / 15);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

QSize SyncBusyIndicator::sizeHint() const
{
    return { 14, 14 };
}

void SyncBusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &colors = ThemeColors::current();
    // Insetting by 2 keeps the 2-pixel pens inside the widget.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen track(colors.separator, 2);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(colors.secondaryText, 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(arc);
    // Qt arc angles are in sixteenths of a degree; negating the angle makes the arc turn
    // clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void SyncBusyIndicator::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer runs only while the widget is shown, so a hidden indicator causes no repaints.
    m_timer->start();
}

void SyncBusyIndicator::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}
