/*
 * Sizes and paints a bezel-less button in one of two forms, chosen by whether its text is empty.
 * One is a symbol centred in a square box with an optional circle behind it; the other is an
 * optional symbol followed by text that either elides on one line or word-wraps. sizeHint,
 * minimumSizeHint and heightForWidth use the same textFont and symbolAdvance as paintEvent, so the
 * measured and painted layouts match. Setters that change the size call updateGeometry; colour and
 * circle opacity only repaint.
 */
#include "panelbutton.h"

#include "shell/symbolfont.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kSymbolGap = 5;
// A height bound large enough that boundingRect never cuts the wrapped text short.
constexpr int kMaximumTextHeight = 100000;

} // namespace

PanelButton::PanelButton(const QString &symbol, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PanelButton::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol) {
        return;
    }
    m_symbol = symbol;
    updateGeometry();
    update();
}

void PanelButton::setSymbolSize(int pixelSize)
{
    // Pixel sizes are clamped to 1–512.
    m_symbolSize = qBound(1, pixelSize, 512);
    updateGeometry();
    update();
}

void PanelButton::setTextSize(int pixelSize)
{
    m_textSize = qBound(1, pixelSize, 512);
    updateGeometry();
    update();
}

void PanelButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void PanelButton::setBoxSide(int side)
{
    // Negative sides become 0, and then the symbol size alone sets the box.
    m_boxSide = qMax(0, side);
    updateGeometry();
    update();
}

void PanelButton::setCircleOpacity(double opacity)
{
    m_circleOpacity = qBound(0.0, opacity, 1.0);
    update();
}

void PanelButton::setStrikeOut(bool strikeOut)
{
    if (strikeOut == m_strikeOut) {
        return;
    }
    m_strikeOut = strikeOut;
    update();
}

void PanelButton::setWrapping(bool wrapping)
{
    m_wrapping = wrapping;
    // Wrapping makes the width Expanding so a layout can hand it width and ask heightForWidth;
    // turning wrapping off sets Fixed width but keeps Preferred height.
    setSizePolicy(wrapping ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
    updateGeometry();
}

bool PanelButton::hasSymbol() const
{
    // A symbol counts only when the symbol font knows the name; an unknown name takes no space and
    // paints nothing beside text.
    return !m_symbol.isEmpty() && SymbolFont::codepoint(m_symbol).has_value();
}

int PanelButton::symbolAdvance() const
{
    if (!hasSymbol()) {
        return 0;
    }
    // Example: a 12-pixel symbol before text advances 17; without text it advances 12.
    return text().isEmpty() ? m_symbolSize : m_symbolSize + kSymbolGap;
}

QFont PanelButton::textFont() const
{
    QFont result = font();
    result.setPixelSize(m_textSize);
    result.setStrikeOut(m_strikeOut);
    return result;
}

QSize PanelButton::sizeHint() const
{
    if (text().isEmpty()) {
        // Example: a box side of 28 with a 12-pixel symbol gives 28×28; a box side of 0 gives
        // 12×12.
        const int side = qMax(m_boxSide, m_symbolSize);
        return QSize(side, side);
    }
    const QFontMetrics metrics(textFont());
    const int width = symbolAdvance() + metrics.horizontalAdvance(text()) + 1;
    return QSize(width, qMax(metrics.height(), hasSymbol() ? m_symbolSize : 0));
}

QSize PanelButton::minimumSizeHint() const
{
    if (text().isEmpty()) {
        return sizeHint();
    }
    const QFontMetrics metrics(textFont());
    // The minimum width still fits the symbol and an ellipsis, so narrowing elides the text
    // instead of dropping it.
    return QSize(symbolAdvance() + metrics.horizontalAdvance(QStringLiteral("…")) + 1, metrics.height());
}

bool PanelButton::hasHeightForWidth() const
{
    // Only wrapping text buttons depend on width; symbol-only buttons keep their square size.
    return m_wrapping && !text().isEmpty();
}

int PanelButton::heightForWidth(int width) const
{
    const QFontMetrics metrics(textFont());
    // At least 1 wide, so a width narrower than the symbol still measures as a valid rectangle.
    const int available = qMax(1, width - symbolAdvance());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, available, kMaximumTextHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    // Never less than one line, even for text that measures shorter.
    return qMax(metrics.height(), bounds.height());
}

void PanelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The opacity applies to everything painted after it: 0.4 while disabled, 0.6 while pressed.
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    } else if (isDown()) {
        painter.setOpacity(0.6);
    }
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor colour = m_color.isValid() ? m_color : primary;

    if (text().isEmpty()) {
        const QRectF bounds = QRectF(rect());
        // The circle uses the palette's window text, not m_color, and its diameter is the shorter
        // side, centred.
        if (m_circleOpacity > 0) {
            QColor fill = primary;
            fill.setAlphaF(static_cast<float>(fill.alphaF() * m_circleOpacity));
            const qreal side = qMin(bounds.width(), bounds.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side));
        }
        painter.setPen(colour);
        SymbolFont::shared().paint(painter, bounds, m_symbol, m_symbolSize);
        return;
    }

    painter.setPen(colour);
    const QFontMetrics metrics(textFont());
    int x = 0;
    if (hasSymbol()) {
        // The symbol is centred on the first text line's height rather than the widget's, so it
        // stays beside the first line when the text wraps.
        const QRectF symbolRect(0, (metrics.height() - m_symbolSize) / 2.0, m_symbolSize, m_symbolSize);
        SymbolFont::shared().paint(painter, symbolRect, m_symbol, m_symbolSize);
        x = symbolAdvance();
    }
    painter.setFont(textFont());
    const QRect textRect(x, 0, width() - x, height());
    if (m_wrapping) {
        painter.drawText(textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    } else {
        // Single-line text is elided to the width left after the symbol.
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
    }
}
