/*
 * A checkable round colour button. Its key picks the fill through folderColor on every paint, and
 * only the checked state adds the check glyph.
 */
#include "colorswatch.h"

#include "symbolfont.h"
#include "viewcolors.h"

#include <QPainter>

namespace {

constexpr int kFrame = 32;
constexpr qreal kDiameter = 26;

} // namespace

ColorSwatch::ColorSwatch(const QString &key, const QString &name, QWidget *parent)
    : QAbstractButton(parent)
    , m_key(key)
{
    setCheckable(true);
    setToolTip(name);
    setAccessibleName(name);
    setFixedSize(kFrame, kFrame);
    // Tab focus only, so clicking a swatch does not take the focus from elsewhere.
    setFocusPolicy(Qt::TabFocus);
}

QSize ColorSwatch::sizeHint() const
{
    return QSize(kFrame, kFrame);
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // (32 − 26) / 2 gives a 3 px margin on each side, which centres the circle.
    const QRectF circle((kFrame - kDiameter) / 2.0, (kFrame - kDiameter) / 2.0, kDiameter, kDiameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(folderColor(m_key));
    painter.drawEllipse(circle);
    if (isChecked()) {
        painter.setPen(Qt::white);
        SymbolFont::shared().paint(painter, circle, QStringLiteral("checkmark"), 14);
    }
}
