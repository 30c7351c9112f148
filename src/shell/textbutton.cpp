/*
 * Paints a button as its text alone, in a font built from the widget font with the set pixel size
 * and weight. The size hint and the painting both use that font, and the colour is looked up in
 * the current look on every paint.
 */
#include "textbutton.h"

#include "shell/themecolors.h"

#include <QPainter>

TextButton::TextButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setCursor(Qt::PointingHandCursor);
    // The button is reached by Tab only, not by clicking, so a click does not draw the focus
    // frame.
    setFocusPolicy(Qt::TabFocus);
}

void TextButton::setPixelSize(int pixelSize)
{
    m_pixelSize = pixelSize;
    updateGeometry();
    update();
}

void TextButton::setWeight(QFont::Weight weight)
{
    m_weight = weight;
    updateGeometry();
    update();
}

void TextButton::setColor(ThemeColors::Named color)
{
    m_color = color;
    update();
}

void TextButton::setLeadingInset(int inset)
{
    m_inset = inset;
    updateGeometry();
    update();
}

QFont TextButton::textFont() const
{
    QFont font = this->font();
    font.setPixelSize(m_pixelSize);
    font.setWeight(m_weight);
    return font;
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    // The width is the inset plus the text's advance plus two pixels; the height is one line of
    // the font.
    return { m_inset + metrics.horizontalAdvance(text()) + 2, metrics.height() };
}

QSize TextButton::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout shrink the button; paintEvent then elides the text with
    // an ellipsis at the right.
    return { 0, QFontMetrics(textFont()).height() };
}

void TextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor color = ThemeColors::current().*(m_color ? m_color : &ThemeColors::secondaryText);
    if (isDown()) {
        // While pressed, the colour keeps 60% of its alpha; for example, 0.5 becomes 0.3.
        color.setAlphaF(color.alphaF() * 0.6f);
    }
    painter.setPen(color);
    painter.setFont(textFont());
    const QRect area = rect().adjusted(m_inset, 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QFontMetrics(textFont()).elidedText(text(), Qt::ElideRight, area.width()));
    if (hasFocus()) {
        painter.setPen(QPen(ThemeColors::current().accent, 1));
        // Shrunk by one pixel so that the right and bottom edges of the 1-pixel frame fall inside
        // the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
