/*
 * Paints a one-pixel line from m_indent pixels in from the left to the right edge, in the theme's
 * separator colour; mouse events pass through to what lies beneath.
 */
#include "separatorline.h"

#include "shell/themecolors.h"

#include <QPainter>

SeparatorLine::SeparatorLine(int indent, QWidget *parent)
    : QWidget(parent)
    , m_indent(indent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize SeparatorLine::sizeHint() const
{
    return QSize(m_indent + 1, 1);
}

void SeparatorLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(QRect(m_indent, 0, width() - m_indent, 1), ThemeColors::current().separator);
}
