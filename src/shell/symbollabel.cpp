/*
 * Paints a symbol from the shared symbol font followed by one line of text, both sized by one
 * pixel size and tinted by one colour. The size hint and the painting follow the same rule: the
 * symbol and its spacing take room only when the font is loaded and the name is known.
 */
#include "symbollabel.h"

#include "symbolfont.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kSpacing = 6;

} // namespace

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_text(text)
{
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SymbolLabel::setText(const QString &text)
{
    m_text = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SymbolLabel::setPixelSize(int pixelSize)
{
    // Clamped to 1..512, so 0 becomes 1 and 1000 becomes 512.
    m_pixelSize = qBound(1, pixelSize, 512);
    updateGeometry();
    update();
}

void SymbolLabel::setColor(const QColor &color)
{
    m_color = color;
    // Setting one kind of colour clears the other, so the last call wins.
    m_named = nullptr;
    update();
}

void SymbolLabel::setColor(ThemeColors::Named color)
{
    m_color = QColor();
    m_named = color;
    update();
}

QSize SymbolLabel::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    const bool hasSymbol = SymbolFont::shared().isAvailable() && SymbolFont::codepoint(m_symbol);
    // With a symbol and pixel size 13, the symbol takes 13 + 6 = 19 pixels before the text.
    const int symbolWidth = hasSymbol ? m_pixelSize + kSpacing : 0;
    return QSize(symbolWidth + metrics.horizontalAdvance(m_text), qMax(metrics.height(), m_pixelSize));
}

QSize SymbolLabel::minimumSizeHint() const
{
    // Equal to the size hint, so a layout never squeezes the label and cuts off its text.
    return sizeHint();
}

void SymbolLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The named colour is used first, then the explicit one, then the palette's window text.
    painter.setPen(m_named ? ThemeColors::current().*m_named : (m_color.isValid() ? m_color : palette().color(QPalette::WindowText)));
    int x = 0;
    const QRectF symbolRect(0, (height() - m_pixelSize) / 2.0, m_pixelSize, m_pixelSize);
    if (SymbolFont::shared().paint(painter, symbolRect, m_symbol, m_pixelSize)) {
        x = m_pixelSize + kSpacing;
    }
    painter.setFont(textFont());
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

QFont SymbolLabel::textFont() const
{
    QFont result = font();
    result.setPixelSize(m_pixelSize);
    return result;
}
