#pragma once

#include "cardhost.h"

#include "data/model/timelineplacement.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CalendarState;
class EventCard;
class TimelineSlot;

// One day of the week and day views' timeline, 1440 px tall (one pixel per minute): 48
// half-hour slots, the day's timed events as cards in side-by-side lanes (TimelinePlacement),
// and on today's column a red line at the current time, moved every 60 seconds while shown.
// The view places and sizes the column and hands it its events; cards are rebuilt only when the
// events or their size class change, and only placed again on a resize.
//
// A crowded day can hold thousands of cards, most of them in lanes past the column's edge or far
// from the part of the day in view. A card widget is built only for a card whose frame meets the
// column's width within the span of the day the view asks for (what is in view and a margin
// around it); the others are painted by nobody and exist for screen readers only (CardHost).
class TimelineColumn : public QWidget, public CardHost
{
    Q_OBJECT

public:
    TimelineColumn(CalendarState &state, QWidget *parent = nullptr);

    // The day (its start), whether it is today, and its timed occurrences.
    void setDay(Instant day, bool today, const QList<TaskOccurrence> &events);
    [[nodiscard]] Instant date() const { return m_date; }
    [[nodiscard]] bool isToday() const { return m_today; }
    [[nodiscard]] const QList<TimelinePlacement> &placements() const { return m_placements; }

    [[nodiscard]] qsizetype cardCount() const override { return m_placements.size(); }
    [[nodiscard]] const TaskOccurrence &cardOccurrence(qsizetype index) const override { return m_placements.at(index).occurrence; }
    [[nodiscard]] QRect cardFrame(qsizetype index) const override;
    [[nodiscard]] const QList<TimelineSlot *> &slotButtons() const { return m_slots; }
    // The current-time line; hidden on other days than today.
    [[nodiscard]] QWidget *nowLine() const { return m_nowLine; }
    // Moves the line to the state's current time (the minute timer does it otherwise).
    void updateNowLine();

Q_SIGNALS:
    // A card of this column is being dragged, or its drag ended or was cancelled; the
    // translation is in window pixels.
    void cardDragMoved(EventCard *card, const QPointF &translation);
    void cardDragFinished(const TaskOccurrence &occurrence, const QPointF &translation, double columnWidth);
    void cardDragCancelled(EventCard *card);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuildCards();
    void buildCardsInSpan() override;
    [[nodiscard]] EventCard *buildCard(qsizetype index);
    void placeCards();
    [[nodiscard]] QList<bool> compactTimes() const;
    void updateNowTimer();

    CalendarState &m_state;
    Instant m_date;
    bool m_today = false;
    QList<TaskOccurrence> m_events;
    QList<TimelinePlacement> m_placements;
    QList<bool> m_cardTimes;
    bool m_cardsPending = false;
    QList<TimelineSlot *> m_slots;
    QWidget *m_nowLine;
    QTimer m_nowTimer;
};
