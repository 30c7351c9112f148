#pragma once

#include <QAccessible>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>

class CalendarState;
class EventCard;
class QWidget;
struct TaskOccurrence;

// A widget that holds many event cards but builds a card widget only for those that can be
// seen. A screen reader still finds every card, in order, after the host's other children: a
// built card as its widget, the others as stand-ins with the same name, description, frame and
// press action (CardHostAccessible, VirtualCardAccessible).
class CardHost
{
public:
    explicit CardHost(QWidget *self, CalendarState &state);
    virtual ~CardHost();
    CardHost(const CardHost &) = delete;
    CardHost &operator=(const CardHost &) = delete;

    [[nodiscard]] virtual qsizetype cardCount() const = 0;
    [[nodiscard]] virtual const TaskOccurrence &cardOccurrence(qsizetype index) const = 0;
    // The card's frame in the host's coordinates, whether or not it is built.
    [[nodiscard]] virtual QRect cardFrame(qsizetype index) const = 0;
    // The built widget; none outside the part that can be seen.
    [[nodiscard]] EventCard *cardWidget(qsizetype index) const;
    // The built cards, in order.
    [[nodiscard]] QList<EventCard *> cards() const;
    // The part of the host, in its coordinates, whose cards are built; the others are built when
    // the span reaches them.
    void setBuiltSpan(int top, int bottom);

    [[nodiscard]] QWidget *hostWidget() const { return m_self; }
    [[nodiscard]] CalendarState &calendarState() const { return m_state; }
    // The stand-in of a card without widget, made on first request and kept until the cards
    // change.
    [[nodiscard]] QAccessibleInterface *standIn(qsizetype index);
    [[nodiscard]] qsizetype indexOfStandIn(const QAccessibleInterface *interface) const;

protected:
    // Builds the cards not built yet whose frame meets the span.
    virtual void buildCardsInSpan() = 0;
    // Lets every built card go (it may be running the handler that led here: it goes once
    // control is back in the loop) and makes room for `count` cards, none built; stand-ins go
    // too, and a screen reader is told to read the host again.
    void replaceCards(qsizetype count);
    [[nodiscard]] bool isBuilt(qsizetype index) const { return cardWidget(index) != nullptr; }
    void setBuilt(qsizetype index, EventCard *card);
    [[nodiscard]] int spanTop() const { return m_spanTop; }
    [[nodiscard]] int spanBottom() const { return m_spanBottom; }
    [[nodiscard]] qsizetype cardPlaces() const { return m_cards.size(); }

private:
    void dropStandIns();

    QWidget *m_self;
    CalendarState &m_state;
    QList<QPointer<EventCard>> m_cards;
    int m_spanTop = 0;
    int m_spanBottom = 0;
    QHash<qsizetype, QAccessible::Id> m_standIns;
};
