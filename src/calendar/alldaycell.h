#pragma once

#include "data/model/taskoccurrence.h"

#include <QAbstractButton>
#include <QList>

class AllDayCardList;
class CalendarState;
class EventCard;
class QLabel;
class QScrollArea;

// One day of the week and day views' all-day row: the day's label ("周三 16", accent on today),
// a 65 px scroll area of its all-day events as compact cards, the faint accent background on
// today, a double click that opens the create sheet for the day, and a drop target for task ids
// offered as text, which become all-day tasks on the day. The cards are the header events: a
// drag dims the card to 0.65 and, when it ends, the state finds the day or slot under the
// pointer. A single click on the cell does nothing; its press action for screen readers creates.
//
// The area scrolls with the wheel and the keyboard; instead of a classic scroll bar it shows a
// slim indicator when the events do not all fit, and fades the edge where a card is cut, so a
// cut card never looks whole. Card widgets are built only around the part in view
// (AllDayCardList).
class AllDayCell : public QAbstractButton
{
    Q_OBJECT

public:
    static constexpr double kDraggedOpacity = 0.65;

    AllDayCell(CalendarState &state, QWidget *parent = nullptr);

    // The day (its start), whether it is today, and its all-day occurrences; the cards are
    // rebuilt only when those differ.
    void setDay(Instant day, bool today, const QList<TaskOccurrence> &events);
    [[nodiscard]] Instant date() const { return m_date; }
    [[nodiscard]] bool isToday() const { return m_today; }
    // The built cards, in order.
    [[nodiscard]] QList<EventCard *> headerEvents() const;
    [[nodiscard]] QLabel *dayLabel() const { return m_label; }
    [[nodiscard]] QScrollArea *eventArea() const { return m_scroll; }
    [[nodiscard]] AllDayCardList *cardList() const { return m_list; }
    void create();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    CalendarState &m_state;
    Instant m_date;
    bool m_today = false;
    bool m_hasDay = false;
    QLabel *m_label;
    QScrollArea *m_scroll;
    AllDayCardList *m_list;
};
