/*
 * Shows a month as a fixed 6 × 7 set of day cells and handles dragging their cards. The
 * constructor builds the weekday labels and all 42 cells once and routes each cell's drag signals
 * here. refresh gives each cell its day from CalendarState and hides the cells past the end of the
 * visible days. The first drag move creates the preview and lifts the source card; a finish or
 * cancel goes through endPreview, and a finished drag then moves the occurrence.
 */
#include "monthview.h"

#include "calendarframes.h"
#include "calendarstate.h"
#include "eventcard.h"
#include "monthdaycell.h"
#include "monthgridgeometry.h"

#include "data/model/plannercalendar.h"
#include "data/store/store.h"
#include "shell/tonelabel.h"

namespace {

const QStringList kWeekdays = { QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"), QStringLiteral("周四"),
                                QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周日") };

} // namespace

MonthView::MonthView(CalendarState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("monthView"));
    setAccessibleName(QStringLiteral("月视图"));
    // The weekday header and the six rows: where undated rows dropped in month mode land.
    CalendarFrames::mark(this, CalendarDropGeometry::monthFrame);
    for (const QString &weekday : kWeekdays) {
        auto *label = new ToneLabel(weekday, 10, QFont::Normal, ToneLabel::Tone::Secondary, this);
        label->setAlignment(Qt::AlignCenter);
        m_weekdays.append(label);
    }
    for (int i = 0; i < MonthGridGeometry::kRows * MonthGridGeometry::kColumns; ++i) {
        auto *cell = new MonthDayCell(state, this);
        connect(cell, &MonthDayCell::cardDragMoved, this, &MonthView::onCardDragMoved);
        connect(cell, &MonthDayCell::cardDragFinished, this, &MonthView::onCardDragFinished);
        connect(cell, &MonthDayCell::cardDragCancelled, this, &MonthView::endPreview);
        m_cells.append(cell);
    }
    placeCells();
    refresh();
}

void MonthView::refresh()
{
    // A hidden view gets its resize event only when shown; the cells must be sized before
    // they decide how many cards they hold.
    placeCells();
    const QList<Instant> days = m_state.visibleDays();
    const Store &store = m_state.store();
    const PlannerCalendar calendar = store.calendar();
    const auto anchorDay = calendar.dayOf(m_state.anchor());
    for (int i = 0; i < m_cells.size(); ++i) {
        MonthDayCell *cell = m_cells.at(i);
        // Cells past the visible days are hidden, not deleted, so all 42 widgets and their
        // connections stay in place for the next refresh.
        if (i >= days.size()) {
            cell->hide();
            continue;
        }
        const Instant day = days.at(i);
        const auto date = calendar.dayOf(day);
        // Either day lacking a calendar form makes the cell count as outside the month; comparing
        // the year as well keeps the same month of a neighbouring year apart.
        const bool inMonth = date && anchorDay && date->year() == anchorDay->year() && date->month() == anchorDay->month();
        // Day of week 6 or 7 counts as the weekend.
        const bool weekend = date && date->dayOfWeek() >= 6;
        cell->setDay(day, inMonth, store.isToday(day), weekend, m_state.events(day));
        cell->show();
    }
}

void MonthView::placeCells()
{
    for (int column = 0; column < m_weekdays.size(); ++column) {
        // Each weekday label takes the horizontal extent of its column's cell in the first row
        // (index 0 to 6), so label edges match the columns below, but it sits at y 0 with the
        // header's height.
        const QRect cell = MonthGridGeometry::cellRect(column, size());
        m_weekdays.at(column)->setGeometry(cell.left(), 0, cell.width(), int(MonthGridGeometry::kHeaderHeight));
    }
    for (int i = 0; i < m_cells.size(); ++i) {
        m_cells.at(i)->setGeometry(MonthGridGeometry::cellRect(i, size()));
    }
}

void MonthView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

void MonthView::onCardDragMoved(EventCard *card, const QPointF &translation)
{
    // Only the first move of a drag builds the preview; every later move only repositions it. The
    // preview copies the source card's occurrence and its time display, and mouse events pass
    // through it to the widgets below.
    if (!m_preview) {
        m_preview = new EventCard(m_state, card->occurrence(), true, card->showsCompactTime(), this);
        m_preview->setObjectName(QStringLiteral("monthEventDragPreview"));
        m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_preview->setAccessibleName(QString());
        m_preview->resize(card->size());
        m_lifted = card;
        card->setLifted(true);
        // A card rebuilt away mid-drag (a sync pass) takes its preview with it.
        connect(card, &QObject::destroyed, this, &MonthView::endPreview);
    }
    // The card lives inside a cell, so its top-left is mapped into this view's coordinates before
    // the rounded translation is added.
    const QPoint origin = card->mapTo(this, QPoint(0, 0));
    m_preview->move(origin + translation.toPoint());
    m_preview->show();
    m_preview->raise();
}

void MonthView::onCardDragFinished(const TaskOccurrence &occurrence, const QPointF &translation)
{
    endPreview();
    // The cell size is derived from the view's current size by the same formulas placeCells used.
    // For example, a 700 × 570 view gives 100 × 90 cells, so a translation of (160, −100) rounds
    // to 2 columns and −1 row, which is 2 − 7 = −5 days.
    const double cellWidth = MonthGridGeometry::columnWidth(width());
    const double cellHeight = MonthGridGeometry::rowHeight(height());
    m_state.moveByDays(occurrence, MonthGridGeometry::dragDays(translation, cellWidth, cellHeight));
}

void MonthView::endPreview()
{
    // Both pointers are checked, so the call does nothing when no drag runs, and a second call
    // after the first does nothing more.
    if (m_lifted) {
        m_lifted->setLifted(false);
        disconnect(m_lifted, &QObject::destroyed, this, &MonthView::endPreview);
    }
    m_lifted = nullptr;
    if (m_preview) {
        m_preview->hide();
        m_preview->deleteLater();
    }
    m_preview = nullptr;
}
