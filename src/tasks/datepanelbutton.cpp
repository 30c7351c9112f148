/*
 * Draws the date panel's custom buttons in five kinds: day cells, month cells, quick picks with a
 * symbol and label, a title with a chevron, and bare symbols. The kind fixed at construction
 * chooses the size policy, size hints, font and painting. The state setters store flags and call
 * update, adding updateGeometry when the size may change. textFont is shared by sizeHint and
 * paintEvent, so the measured text and the drawn text agree.
 */
#include "datepanelbutton.h"

#include "shell/checkbinding.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

// Pixel heights, corner radii and spacings shared by sizeHint and paintEvent.
constexpr int kDayHeight = 34;
constexpr int kMonthHeight = 36;
constexpr int kMinimumCellWidth = 10;
constexpr qreal kDayRadius = 9;
constexpr qreal kMonthRadius = 8;
constexpr qreal kQuickPickRadius = 7;
constexpr int kQuickPickVerticalPadding = 8;
constexpr int kQuickPickSpacing = 4;
constexpr int kTitleChevronGap = 5;
constexpr int kTitleChevronSize = 8;

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

} // namespace

DatePanelButton::DatePanelButton(Kind kind, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    // Tab focus only: a click does not take focus, so the ring painted at the end shows only under
    // keyboard use.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    switch (kind) {
    case Kind::Day:
        // Checked carries the "selected" trait to screen readers.
        setCheckable(true);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        break;
    case Kind::Month:
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        break;
    case Kind::QuickPick:
        // Ignored width with equal stretch gives every quick pick the same share of the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        break;
    case Kind::Title:
    case Kind::Symbol:
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    }
}

void DatePanelButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
    update();
}

void DatePanelButton::setSymbolBox(int symbolSize, int boxSide)
{
    m_symbolSize = symbolSize;
    // Both values feed the Symbol kind's sizeHint and its font, so the layout is asked to measure
    // again.
    m_boxSide = boxSide;
    updateGeometry();
    update();
}

void DatePanelButton::setSecondary(bool secondary)
{
    m_secondary = secondary;
    update();
}

void DatePanelButton::setDayState(bool selected, bool today, bool inMonth)
{
    // Selected and today also change the font weight in textFont, but a Day's size hint is fixed,
    // so a repaint is enough.
    m_selected = selected;
    m_today = today;
    m_inMonth = inMonth;
    CheckBinding::show(this, selected);
    update();
}

void DatePanelButton::setCurrent(bool current)
{
    m_current = current;
    update();
}

QSize DatePanelButton::sizeHint() const
{
    const QFontMetrics metrics(textFont());
    switch (m_kind) {
    case Kind::Day:
        return QSize(30, kDayHeight);
    case Kind::Month:
        return QSize(60, kMonthHeight);
    case Kind::QuickPick:
        // The width is symbol, gap, text and 16 pixels of padding, so a 40-pixel label gives 13 +
        // 4 + 40 + 16 = 73; the height is the font height plus 2 × 8.
        return QSize(symbolSize() + kQuickPickSpacing + metrics.horizontalAdvance(text()) + 16, metrics.height() + 2 * kQuickPickVerticalPadding);
    case Kind::Title:
        // The title leaves room for the chevron and 2 spare pixels, and is at least 28 pixels
        // tall.
        return QSize(metrics.horizontalAdvance(text()) + kTitleChevronGap + kTitleChevronSize + 2, qMax(metrics.height(), 28));
    case Kind::Symbol:
        return QSize(m_boxSide, m_boxSide);
    }
    return {};
}

QSize DatePanelButton::minimumSizeHint() const
{
    switch (m_kind) {
    case Kind::Day:
        // Days and months may shrink to 10 pixels wide, so a narrow grid can still fit them.
        return QSize(kMinimumCellWidth, kDayHeight);
    case Kind::Month:
        return QSize(kMinimumCellWidth, kMonthHeight);
    case Kind::QuickPick:
        // A quick pick may shrink to zero width; the row's stretch decides the real width, not the
        // label.
        return QSize(0, sizeHint().height());
    case Kind::Title:
    case Kind::Symbol:
        return sizeHint();
    }
    return {};
}

void DatePanelButton::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Disabled takes precedence over pressed; the opacity dims everything drawn after it, fills
    // and symbols included.
    if (!isEnabled()) {
        painter.setOpacity(0.35);
    } else if (isDown()) {
        painter.setOpacity(0.7);
    }
    const QRectF bounds = QRectF(rect());
    const QColor primary = palette().color(QPalette::WindowText);
    painter.setFont(textFont());

    switch (m_kind) {
    case Kind::Day: {
        QPainterPath shape;
        shape.addRoundedRect(bounds, kDayRadius, kDayRadius);
        QColor textColour = primary;
        // A selected day gets an accent fill and white text, and the today ring and out-of-month
        // dimming are skipped.
        if (m_selected) {
            painter.fillPath(shape, colors.accent);
            textColour = Qt::white;
        } else {
            if (m_today) {
                QPainterPath ring;
                // Inset by half a pixel, so the 1-pixel pen falls wholly inside the widget.
                ring.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kDayRadius - 0.5, kDayRadius - 0.5);
                painter.setPen(QPen(withAlpha(colors.accent, 0.4), 1));
                painter.drawPath(ring);
            }
            // Out-of-month wins over today for the text colour, though a today cell outside the
            // month still gets its ring.
            if (!m_inMonth) {
                textColour = withAlpha(colors.secondaryText, 0.6);
            } else if (m_today) {
                textColour = colors.accent;
            }
        }
        painter.setPen(textColour);
        painter.drawText(bounds, Qt::AlignCenter, text());
        break;
    }
    case Kind::Month: {
        QPainterPath shape;
        shape.addRoundedRect(bounds, kMonthRadius, kMonthRadius);
        painter.fillPath(shape, withAlpha(primary, 0.035));
        painter.setPen(m_current ? colors.accent : primary);
        painter.drawText(bounds, Qt::AlignCenter, text());
        break;
    }
    case Kind::QuickPick: {
        QPainterPath shape;
        shape.addRoundedRect(bounds, kQuickPickRadius, kQuickPickRadius);
        painter.fillPath(shape, withAlpha(primary, 0.04));
        painter.setPen(primary);
        const QFontMetrics metrics(painter.font());
        const int textWidth = metrics.horizontalAdvance(text());
        const qreal contentWidth = symbolSize() + kQuickPickSpacing + textWidth;
        // Symbol and text are centred as one block: bounds 100 wide with content 57 wide give left
        // 21.5.
        const qreal left = (bounds.width() - contentWidth) / 2.0;
        const QRectF symbolRect(left, (bounds.height() - symbolSize()) / 2.0, symbolSize(), symbolSize());
        SymbolFont::shared().paint(painter, symbolRect, m_symbol, symbolSize());
        painter.drawText(QRectF(left + symbolSize() + kQuickPickSpacing, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        break;
    }
    case Kind::Title: {
        painter.setPen(primary);
        const QFontMetrics metrics(painter.font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.drawText(QRectF(0, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        const QRectF chevron(textWidth + kTitleChevronGap, (bounds.height() - kTitleChevronSize) / 2.0, kTitleChevronSize, kTitleChevronSize);
        SymbolFont::shared().paint(painter, chevron, QStringLiteral("chevron.down"), kTitleChevronSize + 2);
        break;
    }
    case Kind::Symbol:
        painter.setPen(m_secondary ? colors.secondaryText : primary);
        SymbolFont::shared().paint(painter, bounds, m_symbol, m_symbolSize);
        break;
    }

    if (hasFocus()) {
        // Opacity is reset to 1, so the focus ring stays fully visible on a disabled or pressed
        // button.
        painter.setOpacity(1);
        painter.setPen(QPen(withAlpha(colors.accent, 0.6), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 6, 6);
    }
}

QFont DatePanelButton::textFont() const
{
    QFont result = font();
    switch (m_kind) {
    case Kind::Day:
        result.setPixelSize(12);
        // Selected and today days are heavier; the same weight is used for measuring and painting.
        result.setWeight(m_selected || m_today ? QFont::DemiBold : QFont::Normal);
        break;
    case Kind::Month:
        result.setPixelSize(12);
        result.setWeight(QFont::Medium);
        break;
    case Kind::QuickPick:
        result.setPixelSize(11);
        result.setWeight(QFont::Medium);
        break;
    case Kind::Title:
        result.setPixelSize(15);
        result.setWeight(QFont::DemiBold);
        break;
    case Kind::Symbol:
        result.setPixelSize(m_symbolSize);
        break;
    }
    return result;
}

int DatePanelButton::symbolSize() const
{
    // Quick picks always use a 13-pixel symbol whatever setSymbolBox set; every other kind uses
    // m_symbolSize.
    return m_kind == Kind::QuickPick ? 13 : m_symbolSize;
}
