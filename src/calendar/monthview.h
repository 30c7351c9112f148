#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class CalendarState;
#include "eventcard.h"
class MonthDayCell;
struct TaskOccurrence;

// The month body: the weekday header and the 6 × 7 day cells placed by MonthGridGeometry (not by
// a layout, whose rounding would move the edges away from the drop geometry's). It reads the
// state's visible days and cached events; dragging a card shows a copy that follows the pointer
// above the grid, and the release moves the task by whole days.
class MonthView : public QWidget
{
    Q_OBJECT

public:
    explicit MonthView(CalendarState &state, QWidget *parent = nullptr);

    // Reads the state again: days, today, the anchor's month, events.
    void refresh();
    [[nodiscard]] const QList<MonthDayCell *> &cells() const { return m_cells; }
    // The copy that follows a dragged card; hidden while no drag runs.
    [[nodiscard]] EventCard *dragPreview() const { return m_preview; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCells();
    void onCardDragMoved(EventCard *card, const QPointF &translation);
    void onCardDragFinished(const TaskOccurrence &occurrence, const QPointF &translation);
    void endPreview();

    CalendarState &m_state;
    QList<QWidget *> m_weekdays;
    QList<MonthDayCell *> m_cells;
    QPointer<EventCard> m_preview;
    QPointer<EventCard> m_lifted;
};
