#pragma once

#include "cardhost.h"

#include "data/model/taskoccurrence.h"

#include <QList>
#include <QWidget>

class CalendarState;
class EventCard;

// The scrolled content of an all-day cell: its header events stacked 3 px apart with 3 px
// insets, each as tall as a compact card in the current font. Its height is that of all the
// cards; widgets are built only for the cards in the span the cell asks for (what is in view and
// a margin), the others exist for screen readers only (CardHost).
class AllDayCardList : public QWidget, public CardHost
{
    Q_OBJECT

public:
    static constexpr int kSpacing = 3;
    static constexpr int kInset = 3;

    AllDayCardList(CalendarState &state, QWidget *parent = nullptr);

    // The cards are rebuilt only when the events differ.
    void setEvents(const QList<TaskOccurrence> &events);
    [[nodiscard]] const QList<TaskOccurrence> &events() const { return m_events; }
    [[nodiscard]] int cardHeight() const { return m_cardHeight; }

    [[nodiscard]] qsizetype cardCount() const override { return m_events.size(); }
    [[nodiscard]] const TaskOccurrence &cardOccurrence(qsizetype index) const override { return m_events.at(index); }
    [[nodiscard]] QRect cardFrame(qsizetype index) const override;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildCards();
    void buildCardsInSpan() override;
    void placeCards();

    CalendarState &m_state;
    QList<TaskOccurrence> m_events;
    int m_cardHeight = 0;
};
