/*
 * Builds the week and day views' body: an all-day row of cells above a scrolled content widget
 * holding 24 hour labels and one TimelineColumn per visible day. refresh matches the number of
 * cells and columns to the visible days, then splits each day's events into all-day and timed
 * ones. The event filter turns resizes of the row, the content and the viewport into placement and
 * spacer updates. Scroll changes tell each column which part of the day to build cards for. A card
 * drag shows a preview inside the content, and the release moves the occurrence by whole days and
 * half-hour slots.
 */
#include "timelineview.h"

#include "alldaycell.h"
#include "calendarframes.h"
#include "calendarpane.h"
#include "calendarstate.h"
#include "eventcard.h"
#include "timelinecolumn.h"
#include "timelinegeometry.h"

#include "data/store/store.h"
#include "shell/themecolors.h"
#include "shell/tonelabel.h"
#include "tasks/separatorline.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The timeline's scrolled content on the text background.
class TimelineContent : public QWidget
{
public:
    explicit TimelineContent(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("timelineContent"));
        setAccessibleName(QStringLiteral("时间线"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ThemeColors::current().textBackground);
    }
};

} // namespace

TimelineView::TimelineView(CalendarState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("timelineBody"));
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("allDayHeader"));
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(0);
    m_allDayRow = new QWidget(header);
    m_allDayRow->setObjectName(QStringLiteral("allDayRow"));
    m_allDayRow->setAccessibleName(QStringLiteral("全天"));
    m_allDayRow->setFixedHeight(TimelineGeometry::kAllDayHeight);
    // The filter on the row, the viewport and the content is how their resizes reach placeAllDay,
    // syncSpacer, updateBuiltSpans and placeColumns.
    m_allDayRow->installEventFilter(this);
    CalendarFrames::mark(m_allDayRow, CalendarDropGeometry::allDayFrame);
    auto *label = new ToneLabel(QStringLiteral("全天"), 9, QFont::Normal, ToneLabel::Tone::Secondary, m_allDayRow);
    label->setObjectName(QStringLiteral("allDayLabel"));
    label->setAlignment(Qt::AlignCenter);
    m_allDayLabel = label;
    // The row takes the header's width minus the spacer's, which matches the scroll bar, so its
    // width follows the viewport's and the all-day cells line up with the columns below.
    headerRow->addWidget(m_allDayRow, 1);
    m_spacer = new QWidget(header);
    m_spacer->setObjectName(QStringLiteral("allDayScrollBarSpacer"));
    headerRow->addWidget(m_spacer);
    stack->addWidget(header);
    stack->addWidget(new SeparatorLine(0, this));

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("timelineScroll"));
    m_scroll->setAccessibleName(QStringLiteral("时间线"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always on: its width is then known and constant, and the spacer above matches it.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->viewport()->setObjectName(QStringLiteral("timelineViewport"));
    m_scroll->viewport()->installEventFilter(this);
    CalendarFrames::mark(m_scroll->viewport(), CalendarDropGeometry::viewportFrame);
    m_content = new TimelineContent(m_scroll);
    // A resizable content widget follows the viewport's width while its height stays fixed at 6 +
    // 1440 = 1446, so only vertical scrolling is needed.
    m_content->setFixedHeight(TimelineGeometry::kTopInset + TimelineGeometry::kDayHeight);
    m_content->installEventFilter(this);
    CalendarFrames::mark(m_content, CalendarDropGeometry::timelineFrame);
    for (int hour = 0; hour < 24; ++hour) {
        auto *hourLabel = new ToneLabel(QString::asprintf("%02d:00", hour), 9, QFont::Normal, ToneLabel::Tone::Tertiary, m_content);
        hourLabel->setObjectName(QStringLiteral("hourLabel"));
        hourLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        // Hour h's label starts at 6 + 60h (07:00 at 426) and spans one hour beside the columns.
        hourLabel->setGeometry(0, TimelineGeometry::hourTop(hour), TimelineGeometry::kLabelWidth, TimelineGeometry::kHourHeight);
        m_hourLabels.append(hourLabel);
    }
    m_scroll->setWidget(m_content);
    stack->addWidget(m_scroll, 1);
    syncSpacer();

    QScrollBar *bar = m_scroll->verticalScrollBar();
    // Each range change retries the first scroll to 07:00, which cannot succeed before the content
    // is laid out.
    connect(bar, &QScrollBar::rangeChanged, this, &TimelineView::applyFirstScroll);
    // Every scroll moves the span in which the columns build cards.
    connect(bar, &QScrollBar::valueChanged, this, &TimelineView::updateBuiltSpans);
    // The user's own scrolling ends the wait for a range that fits 07:00.
    connect(bar, &QScrollBar::actionTriggered, this, [this] { m_scrollPending = false; });

    // A zero-interval single-shot timer folds several state signals from one event-loop turn into
    // a single refresh.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &TimelineView::refresh);
    CalendarPane *pane = nullptr;
    // Only the ancestors present at construction are searched. If a CalendarPane is among them its
    // refreshed signal drives refresh; otherwise the view listens to the state and the store
    // itself.
    for (QWidget *ancestor = parent; ancestor && !pane; ancestor = ancestor->parentWidget()) {
        pane = qobject_cast<CalendarPane *>(ancestor);
    }
    if (pane) {
        connect(pane, &CalendarPane::refreshed, this, &TimelineView::refresh);
    } else {
        for (auto signal : { &CalendarState::contentChanged, &CalendarState::modeChanged, &CalendarState::anchorChanged }) {
            connect(&state, signal, &m_refreshTimer, qOverload<>(&QTimer::start));
        }
        connect(&state.store(), &Store::dateReferenceChanged, &m_refreshTimer, qOverload<>(&QTimer::start));
    }
    refresh();
}

void TimelineView::refresh()
{
    // A direct call stops any queued refresh, so the same changes are not read twice.
    m_refreshTimer.stop();
    const QList<Instant> days = m_state.visibleDays();
    setAccessibleName(days.size() == 1 ? QStringLiteral("日视图") : QStringLiteral("周视图"));
    setDayCount(days.size());
    // This runs after setDayCount so that new columns know their span before setDay builds their
    // cards.
    updateBuiltSpans();
    const Store &store = m_state.store();
    for (qsizetype i = 0; i < days.size(); ++i) {
        const Instant day = days.at(i);
        QList<TaskOccurrence> allDay;
        QList<TaskOccurrence> timed;
        for (const TaskOccurrence &occurrence : m_state.events(day)) {
            (occurrence.task.allDay ? allDay : timed).append(occurrence);
        }
        const bool today = store.isToday(day);
        m_cells.at(i)->setDay(day, today, allDay);
        m_columns.at(i)->setDay(day, today, timed);
    }
}

void TimelineView::setDayCount(qsizetype count)
{
    // An equal count keeps every widget, so switching between two weeks rebuilds nothing here.
    if (count == m_cells.size()) {
        return;
    }
    // Switching between week and day; the widgets that go may be running the handler that led here.
    while (m_cells.size() > count) {
        AllDayCell *cell = m_cells.takeLast();
        // Hidden at once so the widgets leave the screen before the deferred deletion.
        cell->hide();
        cell->deleteLater();
        TimelineColumn *column = m_columns.takeLast();
        column->hide();
        column->deleteLater();
    }
    while (m_cells.size() < count) {
        auto *cell = new AllDayCell(m_state, m_allDayRow);
        cell->show();
        m_cells.append(cell);
        auto *column = new TimelineColumn(m_state, m_content);
        connect(column, &TimelineColumn::cardDragMoved, this, &TimelineView::onCardDragMoved);
        connect(column, &TimelineColumn::cardDragFinished, this, &TimelineView::onCardDragFinished);
        connect(column, &TimelineColumn::cardDragCancelled, this, &TimelineView::endPreview);
        column->show();
        m_columns.append(column);
    }
    // A changed count changes every column's width, so all are placed again.
    placeAllDay();
    placeColumns();
}

void TimelineView::placeAllDay()
{
    const int height = m_allDayRow->height();
    m_allDayLabel->setGeometry(0, 0, TimelineGeometry::kLabelWidth, height);
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells.at(i)->setGeometry(TimelineGeometry::columnRect(i, int(m_cells.size()), m_allDayRow->width(), height));
    }
}

void TimelineView::placeColumns()
{
    for (int i = 0; i < m_columns.size(); ++i) {
        QRect column = TimelineGeometry::columnRect(i, int(m_columns.size()), m_content->width(), TimelineGeometry::kDayHeight);
        // The column moves down by the inset, so minute 0 is at content y 6, level with the top of
        // the 00:00 label (hourTop(0) = 6).
        column.moveTop(TimelineGeometry::kTopInset);
        m_columns.at(i)->setGeometry(column);
    }
}

void TimelineView::updateBuiltSpans()
{
    // Before the first layout the view is about to show 07:00.
    const int top = (m_scrollPending ? TimelineGeometry::hourTop(TimelineGeometry::kFirstShownHour) : m_scroll->verticalScrollBar()->value())
        - TimelineGeometry::kTopInset;
    // At least 1, so a viewport not yet laid out still gives a span.
    const int height = qMax(m_scroll->viewport()->height(), 1);
    for (TimelineColumn *column : std::as_const(m_columns)) {
        // The span is the viewport's height plus half of it above and below, in column
        // coordinates: a view scrolled to 426 with a 600 px viewport gives top 420 and a span of
        // 120 to 1320.
        column->setBuiltSpan(top - height / 2, top + height + height / 2);
    }
}

void TimelineView::syncSpacer()
{
    // Before the first layout the bar's own size hint is the width the scroll area will give it.
    const int bar = m_scroll->viewport()->width() > 0 && m_scroll->width() > m_scroll->viewport()->width() ? m_scroll->width() - m_scroll->viewport()->width()
                                                                                                           : m_scroll->verticalScrollBar()->sizeHint().width();
    // The width is set only when it differs, so a matching width causes no header relayout.
    if (m_spacer->width() != bar || m_spacer->minimumWidth() != bar) {
        m_spacer->setFixedWidth(bar);
    }
}

bool TimelineView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_allDayRow) {
            placeAllDay();
        } else if (watched == m_content) {
            placeColumns();
        } else if (watched == m_scroll->viewport()) {
            syncSpacer();
            updateBuiltSpans();
        }
    }
    // The filter only watches, and every event still goes on to its target.
    return QWidget::eventFilter(watched, event);
}

void TimelineView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only a show from the application resets the scroll to 07:00; a show from the window system,
    // such as restoring a minimised window, keeps the user's position.
    if (!event->spontaneous()) {
        m_scrollPending = true;
        applyFirstScroll();
    }
}

void TimelineView::applyFirstScroll()
{
    if (!m_scrollPending) {
        return;
    }
    // The label of 07:00 at the viewport's top; until the range allows it (before the first
    // layout) the wait goes on.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int target = TimelineGeometry::hourTop(TimelineGeometry::kFirstShownHour);
    // setValue clamps to the bar's range. Before layout the maximum is below 426, so the value
    // falls short, the flag stays set, and the next rangeChanged tries again.
    bar->setValue(target);
    if (bar->value() == target) {
        m_scrollPending = false;
    }
}

void TimelineView::onCardDragMoved(EventCard *card, const QPointF &translation)
{
    if (!m_preview) {
        // The preview lives in the scrolled content, so it scrolls with the timeline, and it keeps
        // the source card's size class.
        m_preview = new EventCard(m_state, card->occurrence(), card->isCompact(), card->showsCompactTime(), m_content);
        m_preview->setObjectName(QStringLiteral("timelineEventDragPreview"));
        m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_preview->setAccessibleName(QString());
        m_preview->resize(card->size());
        m_lifted = card;
        card->setLifted(true);
        // A card rebuilt away mid-drag (a sync pass) takes its preview with it.
        connect(card, &QObject::destroyed, this, &TimelineView::endPreview);
    }
    // The card sits inside a column, so its top-left is mapped into the content's coordinates,
    // which the preview shares.
    const QPoint origin = card->mapTo(m_content, QPoint(0, 0));
    m_preview->move(origin + translation.toPoint());
    m_preview->show();
    m_preview->raise();
}

void TimelineView::onCardDragFinished(const TaskOccurrence &occurrence, const QPointF &translation, double columnWidth)
{
    endPreview();
    // With columns 100 wide, a translation of (−160, 50) rounds to −2 days and 2 slots: two days
    // earlier and one hour later.
    const TimelineGeometry::Shift shift = TimelineGeometry::dragShift(translation, columnWidth);
    m_state.moveInTimeline(occurrence, shift.days, shift.slots);
}

void TimelineView::endPreview()
{
    // Both pointers are checked, so the call does nothing when no drag runs, and a repeated call
    // does nothing more.
    if (m_lifted) {
        m_lifted->setLifted(false);
        disconnect(m_lifted, &QObject::destroyed, this, &TimelineView::endPreview);
    }
    m_lifted = nullptr;
    if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
    }
    m_preview = nullptr;
}
