/*
 * Makes one half-hour slot a button whose time comes from the column's day and the slot's index.
 * Clicks, double clicks and drops all act on that time through CalendarState. When the day has no
 * calendar form the slot has no time, and creating and dropping then do nothing.
 */
#include "timelineslot.h"

#include "calendarstate.h"
#include "timelinegeometry.h"

#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/stringdrop.h"
#include "shell/themecolors.h"

#include <QDragEnterEvent>
#include <QMouseEvent>
#include <QPainter>

TimelineSlot::TimelineSlot(CalendarState &state, int index, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_index(index)
{
    setObjectName(QStringLiteral("timelineSlot"));
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    // The mouse handlers below accept presses and releases without passing them to the base class,
    // so a pointer click never emits clicked. The connection serves click() calls, such as the
    // accessible press action.
    connect(this, &QAbstractButton::clicked, this, &TimelineSlot::create);
}

void TimelineSlot::setDay(Instant day)
{
    // A slot whose time could not be found tries again on every call, even for the same day.
    if (day == m_day && m_date) {
        return;
    }
    m_day = day;
    const PlannerCalendar calendar = m_state.store().calendar();
    m_date = TimelineGeometry::slotDate(day, m_index, calendar);
    // On a spring-forward day two slots name the same existing time, and say so.
    setAccessibleName(m_date ? formatDate(*m_date, QStringLiteral("M月d日 HH:mm"), calendar) : QString());
    setAccessibleDescription(QStringLiteral("时间段"));
}

void TimelineSlot::create()
{
    if (m_date) {
        m_state.createTimed(*m_date);
    }
}

void TimelineSlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemeColors &colors = ThemeColors::current();
    painter.fillRect(rect(), colors.textBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor line = colors.text;
    // Even slots (on the hour) draw the top line at 8 % of the text colour's alpha and odd slots
    // at 3.5 %.
    line.setAlphaF(float(line.alphaF() * (m_index % 2 == 0 ? 0.08 : 0.035)));
    painter.setPen(QPen(line, 0.5));
    // The 0.25 offsets put the 0.5 px pens wholly inside the widget, so neither the top line nor
    // the right separator is half clipped.
    painter.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
    painter.setPen(QPen(colors.separator, 0.5));
    painter.drawLine(QPointF(width() - 0.25, 0), QPointF(width() - 0.25, height()));
}

void TimelineSlot::mousePressEvent(QMouseEvent *event)
{
    // Only the double click creates; the press is taken so it goes no further.
    event->accept();
}

void TimelineSlot::mouseReleaseEvent(QMouseEvent *event)
{
    // Accepted without calling the base class, so the button never sees a release that would emit
    // clicked.
    event->accept();
}

void TimelineSlot::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        create();
    }
    event->accept();
}

void TimelineSlot::dragEnterEvent(QDragEnterEvent *event)
{
    // No highlight while a drag hovers.
    acceptTextDrag(event);
}

void TimelineSlot::dropEvent(QDropEvent *event)
{
    if (!m_date) {
        // With no time there is nothing to schedule to, so the drop is refused.
        event->ignore();
        return;
    }
    const Instant date = *m_date;
    // Each id the drop yields is rescheduled to this slot's time. The lambda holds copies of the
    // time and of the state pointer, not the slot itself.
    CalendarState *state = &m_state;
    takeStringDrop(event, state, [state, date](const QString &id) { state->reschedule(id, date, true); });
}
