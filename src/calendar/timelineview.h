#pragma once

#include "eventcard.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class AllDayCell;
class CalendarState;
class QScrollArea;
class TimelineColumn;
struct TaskOccurrence;

// The week and day body: the all-day row ("全天" and one cell per visible day), a divider and
// the 24-hour timeline (hour labels and one column per day) in a vertical scroll area that shows
// 07:00 at its top each time the body comes on screen.
//
// Linux scroll bars take width, so the timeline's vertical bar is always on and a spacer of its
// width stands right of the all-day row, outside the "allday" frame: the day columns and the
// all-day cells then have the same edges, and the "allday" and "timeline" frames agree. Columns
// and cells are placed by TimelineGeometry (not by a layout, whose rounding would move the edges
// away from the drop geometry's).
//
// Dragging a timeline card shows a copy that follows the pointer over the timeline; the release
// moves the task by whole days and half-hour slots.
//
// The columns build card widgets only around the part of the day in view (half a viewport above
// and below it), and more as it scrolls.
class TimelineView : public QWidget
{
    Q_OBJECT

public:
    explicit TimelineView(CalendarState &state, QWidget *parent = nullptr);

    // The calendar pane's factory of the week and day body.
    static QWidget *create(CalendarState &state, QWidget *parent) { return new TimelineView(state, parent); }

    // Reads the state again: days, today, events. The pane's refreshed() calls it; without a
    // pane, the state's and store's changes do, coalesced.
    void refresh();

    // The region of the "allday" frame: label column and cells, without the spacer.
    [[nodiscard]] QWidget *allDayRow() const { return m_allDayRow; }
    [[nodiscard]] QWidget *allDaySpacer() const { return m_spacer; }
    [[nodiscard]] QScrollArea *scrollArea() const { return m_scroll; }
    // The region of the "timeline" frame: the scrolled content.
    [[nodiscard]] QWidget *content() const { return m_content; }
    [[nodiscard]] const QList<AllDayCell *> &allDayCells() const { return m_cells; }
    [[nodiscard]] const QList<TimelineColumn *> &columns() const { return m_columns; }
    // The copy that follows a dragged timeline card; none while no drag runs.
    [[nodiscard]] EventCard *dragPreview() const { return m_preview; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setDayCount(qsizetype count);
    void placeAllDay();
    void placeColumns();
    void syncSpacer();
    void applyFirstScroll();
    // Tells the columns which part of the day is in view, with a margin: they build those cards.
    void updateBuiltSpans();
    void onCardDragMoved(EventCard *card, const QPointF &translation);
    void onCardDragFinished(const TaskOccurrence &occurrence, const QPointF &translation, double columnWidth);
    void endPreview();

    CalendarState &m_state;
    QWidget *m_allDayRow;
    QWidget *m_allDayLabel;
    QWidget *m_spacer;
    QScrollArea *m_scroll;
    QWidget *m_content;
    QList<QWidget *> m_hourLabels;
    QList<AllDayCell *> m_cells;
    QList<TimelineColumn *> m_columns;
    QPointer<EventCard> m_preview;
    QPointer<EventCard> m_lifted;
    QTimer m_refreshTimer;
    bool m_scrollPending = false;
};
