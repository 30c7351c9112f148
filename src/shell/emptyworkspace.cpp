/*
 * Paints an empty-state placeholder: a rounded accent tile with a symbol, then a bold title, then
 * a smaller detail in the secondary colour, with both texts wrapped and centred. Sizing and
 * painting measure through the same layoutLines, so heightForWidth reports the same stack
 * paintEvent draws: tile, spacing, title, spacing, detail, with padding on every side. Text
 * layouts are rebuilt on each paint and each measurement, and nothing is cached.
 */
#include "emptyworkspace.h"

#include "symbolfont.h"
#include "themecolors.h"
#include "viewcolors.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// Pixel metrics of the stack: the padding surrounds the content on all four sides, and the spacing
// separates tile, title and detail.
constexpr int kPadding = 30;
constexpr int kSpacing = 12;
constexpr qreal kTileSide = 74;
constexpr qreal kTileRadius = 21;
constexpr int kSymbolSize = 34;
constexpr int kTitleSize = 17;
constexpr int kDetailSize = 12;
constexpr qreal kDetailLineSpacing = 5;
constexpr int kPreferredTextWidth = 320;

// Returns a copy with only the alpha replaced, used for the faint tile fill and the softer symbol
// tint.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace

EmptyWorkspace::EmptyWorkspace(const QString &symbol, const QString &title, const QString &detail, QWidget *parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_title(title)
    , m_detail(detail)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(title);
    setAccessibleDescription(detail);
}

QSize EmptyWorkspace::sizeHint() const
{
    // Prefers a 320-pixel text column, so the hint is 380 wide and exactly as tall as that width
    // needs.
    return QSize(kPreferredTextWidth + 2 * kPadding, heightForWidth(kPreferredTextWidth + 2 * kPadding));
}

QSize EmptyWorkspace::minimumSizeHint() const
{
    // Counts only the tile and the padding, 74 + 60 = 134 each way; the text's height is not part
    // of the minimum.
    return QSize(static_cast<int>(kTileSide) + 2 * kPadding, static_cast<int>(kTileSide) + 2 * kPadding);
}

int EmptyWorkspace::heightForWidth(int width) const
{
    // The text width is the widget width less both paddings, floored at 1 so wrapping never sees
    // zero or a negative width; the fractional height is rounded up before the padding is added
    // back.
    return static_cast<int>(std::ceil(contentHeight(qMax(1, width - 2 * kPadding)))) + 2 * kPadding;
}

void EmptyWorkspace::paintEvent(QPaintEvent *)
{
    const qreal width = qMax(1, this->width() - 2 * kPadding);
    // Builds the same layouts as contentHeight at the current width, because they are needed here
    // to draw as well as to measure.
    QTextLayout title(m_title, titleFont());
    const qreal titleHeight = layoutLines(title, width, 0);
    QTextLayout detail(m_detail, detailFont());
    const qreal detailHeight = layoutLines(detail, width, kDetailLineSpacing);
    const qreal total = kTileSide + kSpacing + titleHeight + kSpacing + detailHeight;
    // Centres the stack vertically but never starts above the top padding, so content taller than
    // the widget runs past the bottom edge.
    qreal y = qMax<qreal>(kPadding, (height() - total) / 2.0);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor accent = accentBlue();
    // The tile is centred by its own rectangle; title and detail start at the left padding, and
    // their centring comes from the AlignHCenter option inside the text width.
    const QRectF tile((this->width() - kTileSide) / 2.0, y, kTileSide, kTileSide);
    QPainterPath tileShape;
    tileShape.addRoundedRect(tile, kTileRadius, kTileRadius);
    painter.fillPath(tileShape, withAlpha(accent, 0.055));
    painter.setPen(withAlpha(accent, 0.7));
    SymbolFont::shared().paint(painter, tile, m_symbol, kSymbolSize);
    y += kTileSide + kSpacing;

    painter.setPen(palette().color(QPalette::WindowText));
    title.draw(&painter, QPointF(kPadding, y));
    y += titleHeight + kSpacing;

    painter.setPen(ThemeColors::current().secondaryText);
    detail.draw(&painter, QPointF(kPadding, y));
}

QFont EmptyWorkspace::titleFont() const
{
    QFont result = font();
    result.setPixelSize(kTitleSize);
    result.setWeight(QFont::DemiBold);
    return result;
}

QFont EmptyWorkspace::detailFont() const
{
    QFont result = font();
    result.setPixelSize(kDetailSize);
    return result;
}

qreal EmptyWorkspace::layoutLines(QTextLayout &layout, qreal width, qreal lineSpacing)
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    bool first = true;
    layout.beginLayout();
    // Each line takes the full width and is placed at the running y. Spacing goes only between
    // lines: three 15-pixel detail lines measure 15 × 3 + 5 × 2 = 55.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        if (!first) {
            y += lineSpacing;
        }
        first = false;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

qreal EmptyWorkspace::contentHeight(qreal width) const
{
    QTextLayout title(m_title, titleFont());
    QTextLayout detail(m_detail, detailFont());
    return kTileSide + kSpacing + layoutLines(title, width, 0) + kSpacing + layoutLines(detail, width, kDetailLineSpacing);
}
