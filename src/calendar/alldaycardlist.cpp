/*
 * Stacks an all-day cell's header events as fixed-height cards and builds card widgets lazily.
 * setEvents stores the occurrences, and rebuildCards then hands the count to CardHost, sets the
 * minimum height from sizeHint and builds only the rows that meet the span CardHost reports. A
 * resize moves the built cards and fills in any rows that newly fall in the span. An application
 * font change measures the card height again and rebuilds everything. Each built card is dimmed
 * while it is dragged, and when the drag finishes its drop point goes to CalendarState.
 */
#include "alldaycardlist.h"

#include "alldaycell.h"
#include "calendarstate.h"
#include "eventcard.h"

#include <QEvent>

#include <algorithm>

AllDayCardList::AllDayCardList(CalendarState &state, QWidget *parent)
    : QWidget(parent)
    , CardHost(this, state)
    , m_state(state)
    , m_cardHeight(EventCard::compactHeight(false))
{
    setObjectName(QStringLiteral("allDayCardList"));
}

void AllDayCardList::setEvents(const QList<TaskOccurrence> &events)
{
    // The rebuild is skipped only when the events are equal and CardHost still holds one place per
    // event, so a stale place count forces a rebuild even for equal events.
    if (events == m_events && cardPlaces() == m_events.size()) {
        return;
    }
    m_events = events;
    rebuildCards();
}

QRect AllDayCardList::cardFrame(qsizetype index) const
{
    // y is the row index times the pitch. With a 20 px card, index 2 starts at 2 × 23 = 46. The
    // width is clamped at 0 so a very narrow list never gives a negative rectangle.
    return QRect(kInset, int(index) * (m_cardHeight + kSpacing), qMax(0, width() - 2 * kInset), m_cardHeight);
}

QSize AllDayCardList::sizeHint() const
{
    const int count = int(m_events.size());
    // n cards take n pitches minus the trailing gap: 3 cards of 20 px give 3 × 23 − 3 = 66, and no
    // events give 0. The 80 px width is a fixed hint.
    return { 80, count > 0 ? count * (m_cardHeight + kSpacing) - kSpacing : 0 };
}

void AllDayCardList::rebuildCards()
{
    replaceCards(m_events.size());
    // The minimum height keeps the resizable scroll content as tall as all the cards, so the
    // scroll range reaches every one of them.
    setMinimumHeight(sizeHint().height());
    updateGeometry();
    buildCardsInSpan();
}

void AllDayCardList::buildCardsInSpan()
{
    // Without a measured card height there are no row positions, so nothing is built.
    if (m_cardHeight <= 0) {
        return;
    }
    const int pitch = m_cardHeight + kSpacing;
    // Picks the rows that overlap the span. With pitch 23 and span 46..161, first = 2 and last =
    // 161 / 23 + 1 = 8, both clamped to the card places. The + 1 takes in the row that the bottom
    // edge falls in.
    const qsizetype first = std::clamp<qsizetype>(spanTop() / pitch, 0, cardPlaces());
    const qsizetype last = std::clamp<qsizetype>(spanBottom() / pitch + 1, 0, cardPlaces());
    CalendarState *state = &m_state;
    for (qsizetype i = first; i < last; ++i) {
        // Rows that are already built keep their widget, so a scroll adds only the rows that are
        // new to the span.
        if (isBuilt(i)) {
            continue;
        }
        const TaskOccurrence &occurrence = m_events.at(i);
        auto *card = new EventCard(m_state, occurrence, true, true, this);
        card->setObjectName(QStringLiteral("headerEvent"));
        card->setDragEnabled(true);
        connect(card, &EventCard::dragMoved, card, [card] { card->setOpacity(AllDayCell::kDraggedOpacity); });
        connect(card, &EventCard::dragCancelled, card, [card] { card->setOpacity(1); });
        // The occurrence is captured by value, so the drop still has it after setEvents replaces
        // the list.
        connect(card, &EventCard::dragFinished, card, [state, card, occurrence](const QPointF &translation) {
            card->setOpacity(1);
            state->dropHeaderEvent(occurrence, card->dragOrigin() + translation);
        });
        card->setGeometry(cardFrame(i));
        card->show();
        setBuilt(i, card);
    }
}

void AllDayCardList::placeCards()
{
    for (qsizetype i = 0; i < cardPlaces(); ++i) {
        if (EventCard *card = cardWidget(i)) {
            card->setGeometry(cardFrame(i));
        }
    }
    buildCardsInSpan();
}

void AllDayCardList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCards();
}

void AllDayCardList::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The cards' font follows the application's; their height is measured again.
    if (event->type() == QEvent::ApplicationFontChange) {
        m_cardHeight = EventCard::compactHeight(false);
        rebuildCards();
    }
}
