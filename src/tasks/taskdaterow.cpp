/*
 * Lays out and paints the date row by hand. setLines stores the time lines and the overdue flag,
 * and only a real change updates the accessible description, the size hint and the drawing. Size
 * and paint both measure with the same 12-px row font, so the hint and the drawn text agree. The
 * calendar symbol sits at the left padding and the chevron against the right edge; the lines fill
 * the space between, labels in the secondary colour and values elided to what is left.
 */
#include "taskdaterow.h"

#include "shell/symbolfont.h"
#include "shell/themecolors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

namespace {

constexpr int kFontSize = 12;
constexpr int kSymbolBox = 18;
constexpr int kSymbolSize = 14;
constexpr int kItemSpacing = 10;
constexpr int kPairSpacing = 8;
constexpr int kChevronSize = 9;

} // namespace

TaskDateRow::TaskDateRow(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("detailDateRow"));
    setAccessibleName(QStringLiteral("编辑日期与时间"));
    setToolTip(QStringLiteral("编辑日期与时间"));
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TaskDateRow::setLines(const QList<TaskTimeLine> &lines, bool overdue)
{
    // Lines compare by label and value only; the same lines with the same overdue flag leave the
    // widget untouched, so repeated refreshes cause no relayout or repaint.
    const bool sameLines = lines.size() == m_lines.size()
        && std::equal(lines.cbegin(), lines.cend(), m_lines.cbegin(),
                      [](const TaskTimeLine &a, const TaskTimeLine &b) { return a.label == b.label && a.value == b.value; });
    if (sameLines && overdue == m_overdue) {
        return;
    }
    m_lines = lines;
    m_overdue = overdue;
    QStringList description;
    for (const TaskTimeLine &line : lines) {
        description.append(line.label + QLatin1Char(' ') + line.value);
    }
    // Each line reads as its label, a space and its value, one line per row of text.
    setAccessibleDescription(description.join(QLatin1Char('\n')));
    // The count and widths of the lines feed sizeHint, so the layout must ask again.
    updateGeometry();
    update();
}

QFont TaskDateRow::rowFont() const
{
    QFont result = font();
    result.setPixelSize(kFontSize);
    return result;
}

QSize TaskDateRow::sizeHint() const
{
    const QFontMetrics metrics(rowFont());
    int widest = 0;
    for (const TaskTimeLine &line : m_lines) {
        widest = qMax(widest, metrics.horizontalAdvance(line.label) + kPairSpacing + metrics.horizontalAdvance(line.value));
    }
    // An empty list still reserves one line: with no lines and a font height of 16, the height is
    // 2 × 13 + 16 = 42.
    const auto count = static_cast<int>(qMax<qsizetype>(1, m_lines.size()));
    const int height = 2 * kPadding + count * metrics.height() + (count - 1) * kLineSpacing;
    // Padding on both sides, the symbol box, a gap, the widest label-and-value pair, a gap and the
    // chevron.
    return QSize(2 * kPadding + kSymbolBox + kItemSpacing + widest + kItemSpacing + kChevronSize, height);
}

QSize TaskDateRow::minimumSizeHint() const
{
    // Room for the symbol, the two gaps and the chevron only, at the full height; the values elide
    // in paintEvent to whatever width remains.
    return QSize(2 * kPadding + kSymbolBox + 2 * kItemSpacing + kChevronSize, sizeHint().height());
}

void TaskDateRow::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Disabled dims to 0.4 and takes precedence over the pressed 0.6.
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    } else if (isDown()) {
        painter.setOpacity(0.6);
    }
    const QFont font = rowFont();
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.height();

    painter.setPen(colors.accent);
    SymbolFont::shared().paint(painter, QRectF(kPadding, kPadding, kSymbolBox, lineHeight), QStringLiteral("calendar"), kSymbolSize);

    // The chevron is anchored to the right edge, so text space is measured back from it.
    const int chevronX = width() - kPadding - kChevronSize;
    painter.setPen(colors.secondaryText);
    SymbolFont::shared().paint(painter, QRectF(chevronX, kPadding, kChevronSize, lineHeight), QStringLiteral("chevron.right"), kChevronSize);

    painter.setFont(font);
    const int left = kPadding + kSymbolBox + kItemSpacing;
    // Clamped at zero so a very narrow row draws empty text boxes rather than negative widths.
    const int available = qMax(0, chevronX - kItemSpacing - left);
    const QColor valueColour = m_overdue ? colors.red : colors.text;
    int y = kPadding;
    for (const TaskTimeLine &line : m_lines) {
        // The label keeps its natural width up to all the space; the value starts 8 px after it
        // and gets the rest, elided at the right. Example: 200 px available and a 40-px label
        // leave the value 152 px.
        const int labelWidth = qMin(available, metrics.horizontalAdvance(line.label));
        painter.setPen(colors.secondaryText);
        painter.drawText(QRect(left, y, labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line.label);
        const int valueX = left + labelWidth + kPairSpacing;
        const int valueWidth = qMax(0, left + available - valueX);
        painter.setPen(valueColour);
        painter.drawText(QRect(valueX, y, valueWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(line.value, Qt::ElideRight, valueWidth));
        // Rows step one font height plus kLineSpacing, the same spacing sizeHint counts.
        y += lineHeight + kLineSpacing;
    }
}
