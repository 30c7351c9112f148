/*
 * Reads the focus bit from a view item's state and strokes a 2-pixel rounded outline in the
 * current accent, inset by one pixel so the stroke stays inside the rectangle. The painter's state
 * is saved and restored around the stroke.
 */
#include "focusring.h"

#include "themecolors.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

namespace FocusRing {

bool hasFocus(const QStyleOptionViewItem &option)
{
    return (option.state & QStyle::State_HasFocus) != 0;
}

void paint(QPainter &painter, const QRectF &rect, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.strokePath(shape, QPen(ThemeColors::current().accent, 2));
    painter.restore();
}

} // namespace FocusRing
