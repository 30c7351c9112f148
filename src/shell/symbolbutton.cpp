/*
 * A painted button showing an optional SymbolFont symbol beside an optional text. Setters that
 * change the size call changeLayout(), which invalidates the geometry and repaints; setters that
 * only change the look just repaint. sizeHint, minimumSizeHint, heightForWidth and paintEvent all
 * measure with textFont() and symbolAdvance(), so what is measured matches what is painted. The
 * colour is either a fixed QColor or a pointer to a ThemeColors member, and the pointer is read
 * against the current theme at each paint.
 */
#include "symbolbutton.h"

#include "symbolfont.h"
#include "themecolors.h"
#include "viewcolors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// A tall bound so boundingRect never clips the wrapped text it measures.
constexpr int kMaximumTextHeight = 100000;
constexpr double kDisabledOpacity = 0.4;
constexpr double kPressedOpacity = 0.6;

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
        // With an empty text, the accessible name is left for the caller to set.
        setAccessibleName(text);
    }
    setCursor(Qt::ArrowCursor);
    // Only Tab moves focus here; clicking does not take it.
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::changeLayout()
{
    updateGeometry();
    update();
}

SymbolButton *SymbolButton::makeFormButton(const QString &symbol, const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, title, parent);
    button->setObjectName(name);
    // A form button uses a 14-pixel symbol and 13-pixel text, sits at the left, takes the theme's
    // accent colour and shows a pointing cursor.
    button->setPixelSizes(14, 13);
    button->setCentred(false);
    button->setColor(&ThemeColors::accent);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void SymbolButton::setSymbol(const QString &symbol)
{
    // Setting the same symbol again does no relayout.
    if (m_symbol != symbol) {
        m_symbol = symbol;
        changeLayout();
    }
}

void SymbolButton::setPixelSizes(int symbolSize, int textSize)
{
    // Both sizes are clamped to 1..512, so 0 becomes 1 and 1000 becomes 512.
    m_symbolSize = qBound(1, symbolSize, 512);
    m_textSize = qBound(1, textSize, 512);
    changeLayout();
}

void SymbolButton::setSymbolSize(int pixelSize)
{
    m_symbolSize = qBound(1, pixelSize, 512);
    changeLayout();
}

void SymbolButton::setTextSize(int pixelSize)
{
    m_textSize = qBound(1, pixelSize, 512);
    changeLayout();
}

void SymbolButton::setTextWeight(QFont::Weight weight)
{
    m_weight = weight;
    changeLayout();
}

void SymbolButton::setColor(const QColor &color)
{
    m_color = color;
    // Only one colour source is in effect at a time: a fixed colour clears the named one, and the
    // named setter clears the fixed one.
    m_named = nullptr;
    update();
}

void SymbolButton::setColor(ThemeColors::Named color)
{
    m_color = QColor();
    m_named = color;
    update();
}

QColor SymbolButton::color() const
{
    // The member pointer is read from the current theme on each call, so a theme change shows
    // without another setColor().
    return m_named ? ThemeColors::current().*m_named : m_color;
}

void SymbolButton::setBackgroundOpacity(double opacity, qreal radius)
{
    // Opacity is clamped to 0..1. The radius is stored as given and also rounds the selected look.
    m_backgroundOpacity = qBound(0.0, opacity, 1.0);
    m_radius = radius;
    update();
}

void SymbolButton::setCircleOpacity(double opacity)
{
    m_circleOpacity = qBound(0.0, opacity, 1.0);
    update();
}

void SymbolButton::setBoxSide(int side)
{
    m_boxSide = qMax(0, side);
    changeLayout();
}

void SymbolButton::setPadding(const QMargins &padding)
{
    m_padding = padding;
    changeLayout();
}

void SymbolButton::setCentred(bool centred)
{
    // Centring moves only where things are painted, not the size, so a repaint is enough.
    m_centred = centred;
    update();
}

void SymbolButton::setSymbolGap(int gap)
{
    m_symbolGap = qMax(0, gap);
    changeLayout();
}

void SymbolButton::setSelectedLook(bool selected)
{
    if (m_selectedLook != selected) {
        m_selectedLook = selected;
        update();
    }
}

void SymbolButton::setStrikeOut(bool strikeOut)
{
    if (m_strikeOut != strikeOut) {
        m_strikeOut = strikeOut;
        update();
    }
}

void SymbolButton::setWrapping(bool wrapping)
{
    m_wrapping = wrapping;
    // A wrapping button may grow wide and reports a height for its width; a non-wrapping one stays
    // at its hinted width.
    setSizePolicy(wrapping ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
    updateGeometry();
}

bool SymbolButton::hasSymbol() const
{
    // A name SymbolFont has no code point for counts as no symbol, so it takes no width beside the
    // text.
    return !m_symbol.isEmpty() && SymbolFont::codepoint(m_symbol).has_value();
}

int SymbolButton::symbolAdvance() const
{
    if (!hasSymbol()) {
        return 0;
    }
    // Beside a text, the symbol takes its size plus the gap; alone, it takes just its size.
    return text().isEmpty() ? m_symbolSize : m_symbolSize + m_symbolGap;
}

QFont SymbolButton::textFont() const
{
    QFont result = font();
    result.setPixelSize(m_textSize);
    result.setWeight(m_weight);
    result.setStrikeOut(m_strikeOut);
    return result;
}

QSize SymbolButton::sizeHint() const
{
    const int paddingWidth = m_padding.left() + m_padding.right();
    const int paddingHeight = m_padding.top() + m_padding.bottom();
    if (text().isEmpty()) {
        // An icon-only button is a square of the larger of box side and symbol size. A box side of
        // 24 with a 14-pixel symbol gives 24 by 24, plus padding.
        const int side = qMax(m_boxSide, m_symbolSize);
        return QSize(side + paddingWidth, side + paddingHeight);
    }
    const QFontMetrics metrics(textFont());
    // The exact advance rounded up: a rounded-down width would elide the last character.
    const int width = symbolAdvance() + qCeil(QFontMetricsF(textFont()).horizontalAdvance(text()));
    // The height is the taller of one text line and the symbol, when there is one.
    const int height = qMax(metrics.height(), hasSymbol() ? m_symbolSize : 0);
    return QSize(width + paddingWidth, height + paddingHeight);
}

QSize SymbolButton::minimumSizeHint() const
{
    if (text().isEmpty()) {
        return sizeHint();
    }
    const QFontMetrics metrics(textFont());
    // The minimum width keeps the symbol and one ellipsis, so the text can elide down to "…" but
    // never vanish.
    return QSize(m_padding.left() + m_padding.right() + symbolAdvance() + metrics.horizontalAdvance(QStringLiteral("…")), sizeHint().height());
}

bool SymbolButton::hasHeightForWidth() const
{
    return m_wrapping && !text().isEmpty();
}

int SymbolButton::heightForWidth(int width) const
{
    const QFontMetrics metrics(textFont());
    // qMax keeps a positive width for boundingRect even when padding and symbol take all the room.
    const int available = qMax(1, width - m_padding.left() - m_padding.right() - symbolAdvance());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, available, kMaximumTextHeight), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    // The result is never less than one line high, plus the vertical padding.
    return qMax(metrics.height(), bounds.height()) + m_padding.top() + m_padding.bottom();
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool background = m_selectedLook || m_backgroundOpacity > 0;
    // A disabled button is drawn at 40% opacity, and a pressed one without a background at 60%. A
    // pressed button with a background stays opaque, and its background alpha doubles instead, so
    // 0.05 becomes 0.1.
    if (!isEnabled()) {
        painter.setOpacity(kDisabledOpacity);
    } else if (isDown() && !background) {
        // Buttons with a background say "pressed" through it instead.
        painter.setOpacity(kPressedOpacity);
    }

    // The half-pixel inset keeps antialiased edges inside the widget.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_selectedLook) {
        QPainterPath shadow;
        shadow.addRoundedRect(bounds.translated(0, 1), m_radius, m_radius);
        // The selected look adds a faint copy of the shape one pixel lower beneath the filled
        // shape.
        painter.fillPath(shadow, QColor(0, 0, 0, 13));
        QPainterPath shape;
        shape.addRoundedRect(bounds, m_radius, m_radius);
        painter.fillPath(shape, colors.textBackground);
    } else if (m_backgroundOpacity > 0) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, m_radius, m_radius);
        painter.fillPath(shape, withAlpha(colors.text, isDown() ? m_backgroundOpacity * 2 : m_backgroundOpacity));
    }

    // The colour comes from the named theme colour first, then the fixed colour, then the theme's
    // secondary text; the selected look overrides all three with accentBlue.
    QColor colour = m_named ? colors.*m_named : (m_color.isValid() ? m_color : colors.secondaryText);
    if (m_selectedLook) {
        colour = accentBlue();
    }
    const QRect content = rect().marginsRemoved(m_padding);

    if (text().isEmpty()) {
        // The circle is centred on the whole widget, ignoring the padding, and is as wide as its
        // shorter side. It is drawn beneath the symbol.
        if (m_circleOpacity > 0) {
            const QRectF whole(rect());
            const qreal side = qMin(whole.width(), whole.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(palette().color(QPalette::WindowText), m_circleOpacity));
            painter.drawEllipse(QRectF(whole.center().x() - side / 2, whole.center().y() - side / 2, side, side));
        }
        painter.setPen(colour);
        // When not centred, the symbol sits in a strip as wide as its size at the content's left.
        const QRectF symbolRect = m_centred ? QRectF(content) : QRectF(content.left(), content.top(), m_symbolSize, content.height());
        SymbolFont::shared().paint(painter, symbolRect, m_symbol, m_symbolSize);
        return;
    }

    painter.setPen(colour);
    const QFont font = textFont();
    const QFontMetrics metrics(font);
    int x = content.left();
    if (m_centred && !m_wrapping) {
        // Centring shifts the symbol and text together by half the spare width, never left of the
        // content. With 100 pixels of content, a 20-pixel symbol advance and 40 pixels of text, x
        // moves by 20. Wrapping text always starts at the left.
        x += qMax(0, (content.width() - symbolAdvance() - metrics.horizontalAdvance(text())) / 2);
    }
    if (hasSymbol()) {
        // A wrapping text keeps its symbol beside the first line.
        const QRectF symbolRect = m_wrapping ? QRectF(x, content.top() + (metrics.height() - m_symbolSize) / 2.0, m_symbolSize, m_symbolSize)
                                             : QRectF(x, content.top(), m_symbolSize, content.height());
        SymbolFont::shared().paint(painter, symbolRect, m_symbol, m_symbolSize);
    }
    painter.setFont(font);
    const int textX = x + symbolAdvance();
    // The text runs from after the symbol to the content's inclusive right edge.
    const QRect textRect(textX, content.top(), content.right() - textX + 1, content.height());
    if (m_wrapping) {
        painter.drawText(textRect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    } else {
        // Non-wrapping text stays on one line, elided to the width left after the symbol.
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, metrics.elidedText(text(), Qt::ElideRight, textRect.width()));
    }
}
