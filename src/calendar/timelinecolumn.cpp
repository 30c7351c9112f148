/*
 * Shows one day of a timeline: the day's half-hour slots, a card for each timed event and, on
 * today's column, the current-time line. setDay stores the day and its events and lays them out in
 * lanes. It rebuilds the cards only when the day, the events or the cards' compact-time flags
 * change, and resizeEvent makes the same check before only moving the cards. CardHost keeps the
 * places and the built card widgets. buildCardsInSpan builds cards only where they meet the
 * requested span, and each card's drag signals are passed on as this column's signals. The line
 * and its minute timer follow the today flag and the column's visibility.
 */
#include "timelinecolumn.h"

#include "calendarstate.h"
#include "eventcard.h"
#include "timelinegeometry.h"
#include "timelineslot.h"

#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/themecolors.h"

#include <QPainter>

#include <cmath>

namespace {

// The current-time line: 1 px of red at 0.8 opacity across the column.
class NowLine : public QWidget
{
public:
    explicit NowLine(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("timelineNowLine"));
        // The line ignores the mouse, so clicks on it reach the slot underneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QColor red = ThemeColors::current().red;
        red.setAlphaF(0.8f);
        painter.fillRect(rect(), red);
    }
};

// One minute between updates of the line; the timer repeats until it is stopped.
constexpr int kNowIntervalMs = 60 * 1000;

} // namespace

TimelineColumn::TimelineColumn(CalendarState &state, QWidget *parent)
    : QWidget(parent)
    , CardHost(this, state)
    , m_state(state)
    , m_nowLine(new NowLine(this))
{
    setObjectName(QStringLiteral("timelineColumn"));
    // Slot i is placed at y = 30 × i by placeCards and gets its day later through setDay.
    for (int i = 0; i < TimelineGeometry::kSlots; ++i) {
        auto *slot = new TimelineSlot(state, i, this);
        m_slots.append(slot);
    }
    // The line stays hidden until updateNowLine finds a today column.
    m_nowLine->hide();
    m_nowTimer.setInterval(kNowIntervalMs);
    connect(&m_nowTimer, &QTimer::timeout, this, &TimelineColumn::updateNowLine);
}

void TimelineColumn::setDay(Instant day, bool today, const QList<TaskOccurrence> &events)
{
    // The today flag counts as a change too, so a day that becomes today (or stops being today)
    // gets its accessible name again.
    const bool dayChanged = day != m_date || today != m_today;
    m_date = day;
    m_today = today;
    if (dayChanged) {
        for (TimelineSlot *slot : std::as_const(m_slots)) {
            slot->setDay(day);
        }
        const PlannerCalendar calendar = m_state.store().calendar();
        setAccessibleName(formatDate(day, QStringLiteral("M月d日 EEEE"), calendar) + (today ? QStringLiteral("，今天") : QString()));
    }
    // Equal events on an unchanged day keep the existing cards; the cards are rebuilt then only if
    // they still wait for a width or their time flags changed.
    if (dayChanged || events != m_events) {
        m_events = events;
        m_placements = TimelinePlacement::layoutDay(events, day, m_state.store().calendar());
        rebuildCards();
    } else if (m_cardsPending || compactTimes() != m_cardTimes) {
        rebuildCards();
    }
    updateNowLine();
    updateNowTimer();
}

QRect TimelineColumn::cardFrame(qsizetype index) const
{
    const QRectF frame = TimelineGeometry::eventRect(m_placements.at(index), width());
    // Each component is rounded on its own, halves away from zero: an x of 52.5 becomes 53.
    return QRect(int(std::round(frame.x())), int(std::round(frame.y())), int(std::round(frame.width())), int(std::round(frame.height())));
}

QList<bool> TimelineColumn::compactTimes() const
{
    // One flag per placement, in placement order; a list that differs from m_cardTimes means some
    // card must show its time differently, which only a rebuild applies.
    QList<bool> times;
    times.reserve(m_placements.size());
    for (const TimelinePlacement &placement : m_placements) {
        times.append(TimelineGeometry::showsCompactTime(placement, width()));
    }
    return times;
}

void TimelineColumn::rebuildCards()
{
    // Before its first placement the column has no width, and the cards' size class depends on
    // it: they are made once it is placed.
    if (width() <= 0) {
        // Any built cards are dropped, and the pending flag makes the next setDay or resize with a
        // width rebuild them.
        replaceCards(0);
        m_cardsPending = true;
        m_cardTimes.clear();
        return;
    }
    // There is one place per placement, but widgets are built only through placeCards and
    // buildCardsInSpan, for the places within the span.
    replaceCards(m_placements.size());
    m_cardsPending = false;
    // This must come before placeCards: buildCard reads each card's flag from m_cardTimes by
    // index.
    m_cardTimes = compactTimes();
    placeCards();
}

void TimelineColumn::buildCardsInSpan()
{
    // Nothing is built while the place count is out of step with the placements, since indexes
    // could otherwise run past m_placements' end.
    if (m_cardsPending || cardPlaces() != m_placements.size()) {
        return;
    }
    // The span covers the column's own width only, so cards in lanes past the right edge never
    // meet it and stay unbuilt.
    const QRect span(0, spanTop(), width(), spanBottom() - spanTop());
    bool built = false;
    for (qsizetype i = 0; i < m_placements.size(); ++i) {
        if (!isBuilt(i) && cardFrame(i).intersects(span)) {
            buildCard(i)->setGeometry(cardFrame(i));
            built = true;
        }
    }
    if (built) {
        // A new child widget stacks above its siblings, the line among them; raising the line
        // again keeps it over the new cards.
        m_nowLine->raise();
    }
}

EventCard *TimelineColumn::buildCard(qsizetype index)
{
    const TimelinePlacement &placement = m_placements.at(index);
    // The size class comes from the duration alone; the time flag is the one stored at the last
    // rebuild, for the width the column had then.
    auto *card = new EventCard(m_state, placement.occurrence, TimelineGeometry::isCompact(placement), m_cardTimes.at(index), this);
    card->setObjectName(QStringLiteral("timelineEvent"));
    card->setDragEnabled(true);
    // A copy is captured, so the finish lambda holds no reference into m_placements, which a later
    // setDay replaces; the width is read when the drag ends.
    const TaskOccurrence occurrence = placement.occurrence;
    connect(card, &EventCard::dragMoved, this, [this, card](const QPointF &translation) { Q_EMIT cardDragMoved(card, translation); });
    connect(card, &EventCard::dragFinished, this,
            [this, occurrence](const QPointF &translation) { Q_EMIT cardDragFinished(occurrence, translation, width()); });
    connect(card, &EventCard::dragCancelled, this, [this, card] { Q_EMIT cardDragCancelled(card); });
    // Built in placement order or later: it goes below the cards of later placements, as when
    // all were built at once.
    for (qsizetype later = index + 1; later < cardPlaces(); ++later) {
        // The first built later card is enough to stand under; if none is built, the new card
        // stays on top.
        if (EventCard *above = cardWidget(later)) {
            card->stackUnder(above);
            break;
        }
    }
    card->show();
    setBuilt(index, card);
    return card;
}

void TimelineColumn::placeCards()
{
    for (int i = 0; i < m_slots.size(); ++i) {
        // Each slot spans 30 px, so the 48 slots cover y 0 to 1440, the column's full height.
        m_slots.at(i)->setGeometry(0, i * TimelineGeometry::kSlotHeight, width(), TimelineGeometry::kSlotHeight);
    }
    // Both bounds are checked, in case the place count lags m_placements.
    for (qsizetype i = 0; i < cardPlaces() && i < m_placements.size(); ++i) {
        if (EventCard *card = cardWidget(i)) {
            card->setGeometry(cardFrame(i));
        }
    }
    // Cards whose frames now fall inside the span are built after every existing card has been
    // moved.
    buildCardsInSpan();
    updateNowLine();
}

void TimelineColumn::updateNowLine()
{
    if (!m_today) {
        m_nowLine->hide();
        return;
    }
    const PlannerCalendar calendar = m_state.store().calendar();
    const Instant now = m_state.now();
    // The line's y is the minute of the day: at 13:45 it sits at 825. That is in the column's own
    // coordinates, which start below the content's top inset.
    m_nowLine->setGeometry(0, TimelineGeometry::nowLineTop(now, calendar), width(), 1);
    m_nowLine->setAccessibleName(QStringLiteral("当前时间 ") + formatDate(now, QStringLiteral("HH:mm"), calendar));
    m_nowLine->show();
    m_nowLine->raise();
}

void TimelineColumn::updateNowTimer()
{
    // Only today's column redraws every minute, and only while it is shown.
    if (m_today && isVisible()) {
        // Calling start on a running QTimer restarts it and pushes the next tick back, so it is
        // started only when stopped.
        if (!m_nowTimer.isActive()) {
            m_nowTimer.start();
        }
    } else {
        m_nowTimer.stop();
    }
}

void TimelineColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width change can flip a card's time flag (with 2 lanes, a width going from 200 to 199
    // drops below 100 per lane), and only a rebuild applies that; otherwise the existing cards are
    // only moved.
    if (m_cardsPending || compactTimes() != m_cardTimes) {
        rebuildCards();
    } else {
        placeCards();
    }
}

void TimelineColumn::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The timer is stopped while hidden, so the line may be minutes old by now and is moved at
    // once.
    updateNowLine();
    updateNowTimer();
}

void TimelineColumn::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // isVisible is already false here, so updateNowTimer stops the timer.
    updateNowTimer();
}
