#pragma once

#include "data/model/taskoccurrence.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CalendarState;
#include "eventcard.h"
class TextButton;
class SymbolButton;

// One day of the month grid: its number (an accent circle on today, dimmed outside the anchor's
// month), the add button that shows while the pointer is inside, as many compact event cards as
// the height allows, "还有 N 项…" for the rest, a double click and a context menu to create, and
// a drop target for task ids offered as text. Only whole cards are shown: how many fit follows
// from the cards' height in the current font, measured once per font change; where a card with
// its time line would not fit even alone, the cards leave the time line out. The grid places and
// sizes the cell and hands it its events.
class MonthDayCell : public QWidget
{
    Q_OBJECT

public:
    MonthDayCell(CalendarState &state, QWidget *parent = nullptr);

    // What the cell shows; rebuilds the cards only when the events differ.
    void setDay(Instant date, bool inAnchorMonth, bool today, bool weekend, const QList<TaskOccurrence> &events);
    [[nodiscard]] Instant date() const { return m_date; }
    [[nodiscard]] const QList<TaskOccurrence> &events() const { return m_events; }
    [[nodiscard]] bool isToday() const { return m_today; }
    [[nodiscard]] bool isInAnchorMonth() const { return m_inMonth; }

    [[nodiscard]] int eventRows() const;
    // Events that do not get a card; 0 without overflow button.
    [[nodiscard]] int hiddenCount() const;
    [[nodiscard]] QList<EventCard *> cards() const;
    [[nodiscard]] TextButton *overflowButton() const { return m_overflow; }
    [[nodiscard]] SymbolButton *addButton() const { return m_add; }
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] bool isTargeted() const { return m_targeted; }

    void create();
    void openAgenda();

Q_SIGNALS:
    // A card of this cell is being dragged, or its drag ended or was cancelled.
    void cardDragMoved(EventCard *card, const QPointF &translation);
    void cardDragFinished(const TaskOccurrence &occurrence, const QPointF &translation);
    void cardDragCancelled(EventCard *card);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuildCards();
    void placeChildren();
    void measureFont();
    [[nodiscard]] bool showsTimeFor(qsizetype count) const;
    [[nodiscard]] int rowsFor(qsizetype count) const;
    void refreshAccessibleText();
    void setHovered(bool hovered);

    CalendarState &m_state;
    Instant m_date;
    bool m_inMonth = true;
    bool m_today = false;
    bool m_weekend = false;
    bool m_hovered = false;
    bool m_targeted = false;
    QList<TaskOccurrence> m_events;
    QList<QPointer<EventCard>> m_cards;
    int m_cardRows = -1;
    bool m_cardsShowTime = false;
    // Card heights without and with the time line, and the overflow line's, in the current font.
    int m_cardHeights[2] = { 0, 0 };
    int m_overflowHeight = 0;
    SymbolButton *m_add;
    TextButton *m_overflow;
};
