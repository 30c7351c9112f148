/*
 * Builds a task row's time column once from the task (its lines from timeLines, its overdue flag
 * and its fixed width) and paints those lines on request. Painting goes through the static
 * paintLines, so a caller holding only lines and a flag can draw without a column object.
 * heightFor and paintLines both use lineHeight, so the vertical centring matches the height
 * reserved for the row. The label and value fonts are derived from the caller's base font on every
 * call rather than stored.
 */
#include "tasktimecolumn.h"

#include "data/model/plannercalendar.h"
#include "data/model/taskitem.h"
#include "shell/themecolors.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

// Pixel sizes of the label and value fonts; kLabelGap is the space in pixels between a label and
// its value.
constexpr int kLabelSize = 10;
constexpr int kValueSize = 11;
constexpr int kLabelGap = 6;

QFont labelFont(QFont font)
{
    font.setPixelSize(kLabelSize);
    font.setWeight(QFont::Normal);
    return font;
}

QFont valueFont(QFont font)
{
    font.setPixelSize(kValueSize);
    font.setWeight(QFont::Medium);
    return font;
}

// One line's height is the taller of the two fonts, so a label and a value drawn in the same
// rectangle both fit.
int lineHeight(const QFont &base)
{
    return qMax(QFontMetrics(labelFont(base)).height(), QFontMetrics(valueFont(base)).height());
}

} // namespace

TaskTimeColumn::TaskTimeColumn(const TaskItem &task, Instant reference, Instant now, const PlannerCalendar &calendar)
    : m_lines(task.timeLines(reference, calendar))
    , m_overdue(isOverdue(task, reference, now, calendar))
    , m_width(widthFor(task))
{
}

QString TaskTimeColumn::toolTip() const
{
    QStringList parts;
    for (const TaskTimeLine &line : m_lines) {
        parts.append(line.label + QStringLiteral("：") + line.value);
    }
    return parts.join(QLatin1Char('\n'));
}

bool TaskTimeColumn::isOverdue(const TaskItem &task, Instant reference, Instant now, const PlannerCalendar &calendar)
{
    if (task.isTrashed()) {
        return false;
    }
    // All-day tasks are compared with the store's reference date rather than the clock, so moving
    // the reference date changes which all-day tasks read as overdue.
    return task.isOverdue(task.allDay ? reference : now, calendar);
}

int TaskTimeColumn::widthFor(const TaskItem &task)
{
    return task.allDay ? kAllDayWidth : kTimedWidth;
}

int TaskTimeColumn::heightFor(qsizetype lineCount, const QFont &base)
{
    // An empty list still reserves one line. Example: three lines at a 14-pixel line height give 3
    // * 14 + 2 * 3 = 48.
    const int count = static_cast<int>(qMax<qsizetype>(1, lineCount));
    return count * lineHeight(base) + (count - 1) * kLineSpacing;
}

void TaskTimeColumn::paint(QPainter &painter, const QRect &rect, const QFont &base) const
{
    paintLines(painter, rect, base, m_lines, m_overdue);
}

void TaskTimeColumn::paintLines(QPainter &painter, const QRect &rect, const QFont &base, const QList<TaskTimeLine> &lines, bool overdue)
{
    const ThemeColors &colors = ThemeColors::current();
    const QFont label = labelFont(base);
    const QFont value = valueFont(base);
    const QFontMetrics labelMetrics(label);
    const QFontMetrics valueMetrics(value);
    const int height = lineHeight(base);
    // Centres the block of lines: a 40-pixel rectangle holding 31 pixels of lines starts 4 pixels
    // down, because integer division drops the odd pixel.
    int y = rect.top() + (rect.height() - heightFor(lines.size(), base)) / 2;
    // save and restore leave the caller's font and pen as they were.
    painter.save();
    for (const TaskTimeLine &line : lines) {
        // The value keeps its full width; the label gives way first.
        const int valueWidth = valueMetrics.horizontalAdvance(line.value);
        // rect.right() is the last pixel inside the rectangle, so right() + 1 puts the value flush
        // with the trailing edge.
        const QRect valueRect(rect.right() + 1 - valueWidth, y, valueWidth, height);
        painter.setFont(value);
        // Only the value turns red when overdue; the label keeps the secondary colour.
        painter.setPen(overdue ? colors.red : colors.secondaryText);
        painter.drawText(valueRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, line.value);
        const int labelRight = valueRect.left() - kLabelGap;
        // The label is clipped to whatever room is left of the gap; when the value already fills
        // the column this width is zero or negative and the label is skipped.
        const int labelWidth = qMin(labelMetrics.horizontalAdvance(line.label), labelRight - rect.left());
        if (labelWidth > 0) {
            painter.setFont(label);
            painter.setPen(colors.secondaryText);
            painter.drawText(QRect(labelRight - labelWidth, y, labelWidth, height), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, line.label);
        }
        y += height + kLineSpacing;
    }
    painter.restore();
}
