#pragma once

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
class TimelineColumn : public QWidget
{
    Q_OBJECT

public:
    TimelineColumn(CalendarState &state, QWidget *parent = nullptr);

    // The day (its start), whether it is today, and its timed occurrences.
    void setDay(Instant day, bool today, const QList<TaskOccurrence> &events);
    [[nodiscard]] Instant date() const { return m_date; }
    [[nodiscard]] bool isToday() const { return m_today; }
    [[nodiscard]] const QList<TimelinePlacement> &placements() const { return m_placements; }
    [[nodiscard]] QList<EventCard *> cards() const;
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
    void placeCards();
    [[nodiscard]] QList<bool> compactTimes() const;
    void updateNowTimer();

    CalendarState &m_state;
    Instant m_date;
    bool m_today = false;
    QList<TaskOccurrence> m_events;
    QList<TimelinePlacement> m_placements;
    QList<QPointer<EventCard>> m_cards;
    QList<bool> m_cardTimes;
    bool m_cardsPending = false;
    QList<TimelineSlot *> m_slots;
    QWidget *m_nowLine;
    QTimer m_nowTimer;
};
