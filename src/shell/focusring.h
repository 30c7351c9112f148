#pragma once

#include <QtGlobal>

class QPainter;
class QRectF;
class QStyleOptionViewItem;

// The keyboard focus of painted rows and cells: an accent outline around the row the keyboard
// is on, so a user who moves with the arrows sees where Return acts.
namespace FocusRing {

// Whether the view draws its current row with the keyboard focus.
[[nodiscard]] bool hasFocus(const QStyleOptionViewItem &option);
void paint(QPainter &painter, const QRectF &rect, qreal radius);

} // namespace FocusRing
