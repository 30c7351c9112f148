#pragma once

#include "data/core/instant.h"

#include <QAbstractButton>

#include <optional>

class CalendarState;

// One half-hour slot of a timeline column, 30 px tall: a line along its top (stronger on the
// hour), the column's trailing separator, a double click that opens the create sheet at the
// slot's time, and a drop target for task ids offered as text, which become timed tasks at that
// time. A single click does nothing; screen readers read the slot's time and its press action
// creates, as the double click does.
class TimelineSlot : public QAbstractButton
{
    Q_OBJECT

public:
    TimelineSlot(CalendarState &state, int index, QWidget *parent = nullptr);

    // The column's day; the slot's time follows it.
    void setDay(Instant day);
    [[nodiscard]] int index() const { return m_index; }
    // None only when the day has no calendar form.
    [[nodiscard]] std::optional<Instant> date() const { return m_date; }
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
    int m_index;
    Instant m_day;
    std::optional<Instant> m_date;
};
