#include "symbolbutton.h"

#include "symbolfont.h"
#include "themecolors.h"
#include "viewcolors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kGap = 6;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha * colour.alphaF()));
    return colour;
}

} // namespace

SymbolButton::SymbolButton(const QString &symbol, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
{
    setText(text);
    if (!text.isEmpty()) {
        setAccessibleName(text);
    }
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::setSymbol(const QString &symbol)
{
    if (m_symbol != symbol) {
        m_symbol = symbol;
        update();
    }
}

void SymbolButton::setPixelSizes(int symbolSize, int textSize)
{
    m_symbolSize = symbolSize;
    m_textSize = textSize;
    updateGeometry();
    update();
}

void SymbolButton::setTextWeight(QFont::Weight weight)
{
    m_weight = weight;
    updateGeometry();
    update();
}

void SymbolButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void SymbolButton::setBackgroundOpacity(double opacity, qreal radius)
{
    m_backgroundOpacity = opacity;
    m_radius = radius;
    update();
}

void SymbolButton::setPadding(const QMargins &padding)
{
    m_padding = padding;
    updateGeometry();
    update();
}

void SymbolButton::setCentred(bool centred)
{
    m_centred = centred;
    update();
}

void SymbolButton::setSelectedLook(bool selected)
{
    if (m_selectedLook != selected) {
        m_selectedLook = selected;
        update();
    }
}

QSize SymbolButton::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    int width = m_symbolSize;
    if (!text().isEmpty()) {
        width += kGap + metrics.horizontalAdvance(text());
    }
    const int height = qMax(m_symbolSize, text().isEmpty() ? 0 : metrics.height());
    return QSize(width + m_padding.left() + m_padding.right(), height + m_padding.top() + m_padding.bottom());
}

QSize SymbolButton::minimumSizeHint() const
{
    return QSize(m_symbolSize + m_padding.left() + m_padding.right(), sizeHint().height());
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_selectedLook) {
        QPainterPath shadow;
        shadow.addRoundedRect(bounds.translated(0, 1), m_radius, m_radius);
        painter.fillPath(shadow, QColor(0, 0, 0, 13));
        QPainterPath shape;
        shape.addRoundedRect(bounds, m_radius, m_radius);
        painter.fillPath(shape, colors.textBackground);
    } else if (m_backgroundOpacity > 0) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, m_radius, m_radius);
        painter.fillPath(shape, withAlpha(colors.text, isDown() ? m_backgroundOpacity * 2 : m_backgroundOpacity));
    }

    QColor colour = m_color.isValid() ? m_color : colors.secondaryText;
    if (m_selectedLook) {
        colour = accentBlue();
    }
    if (!isEnabled()) {
        colour = withAlpha(colour, 0.45);
    }
    painter.setPen(colour);
    const QRect content = rect().marginsRemoved(m_padding);
    const QFont font = textFont();
    const QFontMetrics metrics(font);
    const int textWidth = text().isEmpty() ? 0 : kGap + metrics.horizontalAdvance(text());
    int x = content.left();
    if (m_centred) {
        x += qMax(0, (content.width() - m_symbolSize - textWidth) / 2);
    }
    SymbolFont::shared().paint(painter, QRectF(x, content.top(), m_symbolSize, content.height()), m_symbol, m_symbolSize);
    if (!text().isEmpty()) {
        painter.setFont(font);
        const int textX = x + m_symbolSize + kGap;
        painter.drawText(QRect(textX, content.top(), content.right() - textX + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(text(), Qt::ElideRight, content.right() - textX + 1));
    }
}

QFont SymbolButton::textFont() const
{
    QFont result = font();
    result.setPixelSize(m_textSize);
    result.setWeight(m_weight);
    return result;
}
