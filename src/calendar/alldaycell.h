#pragma once

#include "data/model/taskoccurrence.h"

#include <QAbstractButton>
#include <QList>
#include <QPointer>

class CalendarState;
class EventCard;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One day of the week and day views' all-day row: the day's label ("周三 16", accent on today),
// a 65 px scroll area of its all-day events as compact cards, the faint accent background on
// today, a double click that opens the create sheet for the day, and a drop target for task ids
// offered as text, which become all-day tasks on the day. The cards are the header events: a
// drag dims the card to 0.65 and, when it ends, the state finds the day or slot under the
// pointer. A single click on the cell does nothing; its press action for screen readers creates.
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
    [[nodiscard]] QList<EventCard *> headerEvents() const;
    [[nodiscard]] QLabel *dayLabel() const { return m_label; }
    [[nodiscard]] QScrollArea *eventArea() const { return m_scroll; }
    void create();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildCards();

    CalendarState &m_state;
    Instant m_date;
    bool m_today = false;
    bool m_hasDay = false;
    QList<TaskOccurrence> m_events;
    QList<QPointer<EventCard>> m_cards;
    QLabel *m_label;
    QScrollArea *m_scroll;
    QVBoxLayout *m_cardLayout;
};
