/*
 * Holds the start or due button, an arrow and the end button in one row inside a scroll area with
 * no bars, and chooses how to show them from the widget's width. Each change of date, end,
 * all-day, end visibility or size runs relayout, which measures the row in full and compact form
 * and keeps the first that fits, else compact and scrolling. A date committed in the first button
 * becomes the end button's minimum before dateChosen is emitted; setDate sets the same minimum
 * without emitting anything.
 */
#include "taskdatevalues.h"

#include "datevaluebutton.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>

namespace {

constexpr int kArrowSize = 11;

} // namespace

TaskDateValues::TaskDateValues(const DateContext &context, QWidget *parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_dateButton(new DateValueButton(context, m_row))
    , m_arrow(new SymbolLabel(QStringLiteral("arrow.right"), QString(), m_row))
    , m_endButton(new DateValueButton(context, m_row))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);
    m_dateButton->setObjectName(QStringLiteral("dateButton"));
    m_endButton->setObjectName(QStringLiteral("endButton"));
    m_endButton->setTitle(QStringLiteral("结束时间"));
    m_arrow->setPixelSize(kArrowSize);
    m_arrow->setFixedWidth(kArrowSize);
    m_arrow->setColor(&ThemeColors::secondaryText);
    // Decoration between two buttons that carry their own names.
    m_arrow->setAccessibleName(QString());
    row->addWidget(m_dateButton);
    row->addWidget(m_arrow);
    row->addWidget(m_endButton);
    m_row->setAutoFillBackground(false);

    // The scroll area is there for the narrowest fit only; its bars are never shown, the row
    // scrolls with a sideways wheel or by keyboard focus.
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not resizable: the row keeps its own adjusted size, so when it is wider than the viewport
    // the extra part scrolls.
    m_scroll->setWidgetResizable(false);
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setWidget(m_row);

    connect(m_dateButton, &DateValueButton::selectionChosen, this, [this](Instant date) {
        // The minimum follows the new start before the signal, so anyone reacting to dateChosen
        // already sees the constrained end button.
        m_endButton->setMinimum(date);
        relayout();
        Q_EMIT dateChosen(date);
    });
    connect(m_endButton, &DateValueButton::selectionChosen, this, [this](Instant end) {
        relayout();
        Q_EMIT endChosen(end);
    });

    // Starts as all day with no end; setDate with the button's own selection sets the end's
    // minimum from it.
    setAllDay(true);
    setHasEnd(false);
    setDate(m_dateButton->selection());
}

Instant TaskDateValues::date() const
{
    return m_dateButton->selection();
}

void TaskDateValues::setDate(Instant date)
{
    m_dateButton->setSelection(date);
    m_endButton->setMinimum(date);
    relayout();
}

Instant TaskDateValues::end() const
{
    return m_endButton->selection();
}

void TaskDateValues::setEnd(Instant end)
{
    m_endButton->setSelection(end);
    relayout();
}

void TaskDateValues::setAllDay(bool allDay)
{
    m_allDay = allDay;
    m_dateButton->setIncludesTime(!allDay);
    m_endButton->setIncludesTime(!allDay);
    relayout();
}

void TaskDateValues::setHasEnd(bool hasEnd)
{
    m_hasEnd = hasEnd;
    m_dateButton->setTitle(hasEnd ? QStringLiteral("开始时间") : QStringLiteral("完成时间"));
    m_arrow->setVisible(hasEnd);
    m_endButton->setVisible(hasEnd);
    relayout();
}

int TaskDateValues::rowWidth(bool compact) const
{
    int width = m_dateButton->sizeFor(compact).width();
    if (m_hasEnd) {
        // Example: a 120-px date button and a 130-px end button give 120 + 6 + 11 + 6 + 130 = 273
        // px.
        width += kSpacing + kArrowSize + kSpacing + m_endButton->sizeFor(compact).width();
    }
    return width;
}

QSize TaskDateValues::sizeHint() const
{
    // Full-width row, and at least kMinimumHeight tall.
    return QSize(rowWidth(false), qMax(kMinimumHeight, m_dateButton->sizeFor(false).height()));
}

QSize TaskDateValues::minimumSizeHint() const
{
    // Any width: the narrowest fit scrolls.
    return QSize(kArrowSize, qMax(kMinimumHeight, m_dateButton->sizeFor(false).height()));
}

void TaskDateValues::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void TaskDateValues::relayout()
{
    const int available = width();
    Fit fit = Fit::Scrolling;
    // Example: with a full row of 273 px and a compact one of 220 px, a width of 250 gives Compact
    // and a width of 200 gives Scrolling.
    if (rowWidth(false) <= available) {
        fit = Fit::Full;
    } else if (rowWidth(true) <= available) {
        fit = Fit::Compact;
    }
    m_fit = fit;
    // Scrolling keeps the compact labels too; only Full uses the long ones.
    const bool compact = fit != Fit::Full;
    m_dateButton->setCompact(compact);
    m_endButton->setCompact(compact);
    // The row takes its new natural size after the compact switch, and the scroll area is
    // stretched over the whole widget.
    m_row->adjustSize();
    m_scroll->setGeometry(rect());
    // Only a new ideal size concerns the parent's layout; asking on every resize would loop.
    const QSize hint = sizeHint();
    if (hint != m_lastHint) {
        m_lastHint = hint;
        updateGeometry();
    }
}
