/*
 * Paints a fixed-height brand row: the symbol at the left in the accent colour, then the name over
 * a smaller tagline, centred vertically beside it. sizeHint and paintEvent build the same fonts
 * and the same text height with a 2 px gap, so the measured and painted layouts agree. The minimum
 * width keeps only the margins and the symbol, and the tagline is elided when the row is narrower
 * than it.
 */
#include "workspacebrand.h"

#include "symbolfont.h"
#include "themecolors.h"
#include "viewcolors.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QString kName = QStringLiteral("Tamsel");
const QString kLine = QStringLiteral("把重要的事，安排妥当");
constexpr int kSymbolSize = 23;
constexpr int kSpacing = 10;
constexpr int kLeft = 20;
constexpr int kTop = 22;
constexpr int kBottom = 20;

QFont pixelFont(QFont font, int size, QFont::Weight weight)
{
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

} // namespace

WorkspaceBrand::WorkspaceBrand(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("workspaceBrand"));
    setAccessibleName(kName);
    setAccessibleDescription(kLine);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize WorkspaceBrand::sizeHint() const
{
    const QFontMetrics name(pixelFont(font(), 17, QFont::DemiBold));
    const QFontMetrics line(pixelFont(font(), 10, QFont::Normal));
    const int textHeight = name.height() + 2 + line.height();
    // Width is both margins, the symbol, the gap and the wider text; e.g. with 100 px of text: 40
    // + 23 + 10 + 100 = 173.
    const int width = kLeft * 2 + kSymbolSize + kSpacing + qMax(name.horizontalAdvance(kName), line.horizontalAdvance(kLine));
    // Height is the top and bottom margins around the taller of the two text lines or the symbol.
    return QSize(width, kTop + qMax(textHeight, kSymbolSize) + kBottom);
}

QSize WorkspaceBrand::minimumSizeHint() const
{
    // At this width only the symbol fits, and paintEvent's text width comes out as zero.
    return QSize(kLeft * 2 + kSymbolSize, sizeHint().height());
}

void WorkspaceBrand::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect content = rect().adjusted(kLeft, kTop, -kLeft, -kBottom);
    painter.setPen(accentBlue());
    SymbolFont::shared().paint(painter, QRectF(content.left(), content.top(), kSymbolSize, content.height()), QStringLiteral("checkmark.square.fill"),
                               kSymbolSize);

    const QFont nameFont = pixelFont(font(), 17, QFont::DemiBold);
    const QFont lineFont = pixelFont(font(), 10, QFont::Normal);
    const QFontMetrics name(nameFont);
    const QFontMetrics line(lineFont);
    const int textHeight = name.height() + 2 + line.height();
    const int x = content.left() + kSymbolSize + kSpacing;
    // Centres the two-line text block within the content rectangle.
    const int top = content.top() + (content.height() - textHeight) / 2;
    // The +1 is needed because QRect::right() is the last pixel column; qMax keeps the width from
    // going negative when the row is narrower than the symbol.
    const int width = qMax(0, content.right() - x + 1);
    painter.setFont(nameFont);
    painter.setPen(colors.text);
    painter.drawText(QRect(x, top, width, name.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, kName);
    painter.setFont(lineFont);
    painter.setPen(colors.secondaryText);
    // Only the tagline is elided, cut with an ellipsis to the width left beside the symbol.
    painter.drawText(QRect(x, top + name.height() + 2, width, line.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     line.elidedText(kLine, Qt::ElideRight, width));
}
