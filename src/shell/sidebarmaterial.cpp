/*
 * Paints the sidebar as a plain fill of fillColor(). It repaints whenever the window's activation
 * changes, so the fill follows the Active or Inactive palette group.
 */
#include "sidebarmaterial.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

SidebarMaterial::SidebarMaterial(QWidget *parent)
    : QWidget(parent)
{
    // paintEvent fills every exposed rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor SidebarMaterial::fillColor() const
{
    const QPalette::ColorGroup group = isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    return palette().color(group, QPalette::Window);
}

void SidebarMaterial::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), fillColor());
}

void SidebarMaterial::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange) {
        update();
    }
    QWidget::changeEvent(event);
}
