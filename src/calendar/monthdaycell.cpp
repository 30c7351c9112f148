/*
 * Shows one day of a month grid and decides how much of its event list fits. The grid calls setDay
 * with the day and its events; from its height and the card heights measured in the current font,
 * the cell works out how many compact EventCards fit and whether they carry a time line. It
 * rebuilds the cards only when the events, that count or the time choice change, and otherwise
 * just moves them. Events without a card are counted on an overflow button that opens the day's
 * agenda. Card drags are passed on through the cell's own signals, while the add button, double
 * click, context menu and text drops reach CalendarState with the cell's day.
 */
#include "monthdaycell.h"

#include "calendarstate.h"
#include "eventcard.h"
#include "monthgridgeometry.h"

#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/stringdrop.h"
#include "shell/symbolbutton.h"
#include "shell/textbutton.h"
#include "shell/themecolors.h"

#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Header geometry: a 23 px number circle at top 5 on the left, and a 20 px add button centred
// against it on the right.
constexpr int kSidePadding = 3;
constexpr int kHeaderInset = 4;
constexpr int kHeaderTop = 5;
constexpr int kNumberSide = 23;
constexpr int kAddSide = 20;
constexpr int kSpacing = MonthGridGeometry::kCardSpacing;
constexpr int kCardsTop = MonthGridGeometry::kCardsTop;
// Cards start just under the number circle; the assertion ties MonthGridGeometry's constant to
// this layout so that changing one alone fails to compile.
static_assert(kCardsTop == kHeaderTop + kNumberSide + kSpacing);
// Narrower cells never give their cards a time line.
constexpr double kTimeWidth = 100;

QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

MonthDayCell::MonthDayCell(CalendarState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_add(new SymbolButton(QStringLiteral("plus"), QString(), this))
    , m_overflow(new TextButton(QString(), this))
{
    setObjectName(QStringLiteral("monthDayCell"));
    setAcceptDrops(true);
    // Hover comes from enter and leave events, which arrive without mouse tracking.
    setMouseTracking(false);

    m_add->setObjectName(QStringLiteral("monthDayAddButton"));
    m_add->setPixelSizes(10, 10);
    m_add->setToolTip(QStringLiteral("在这一天新建任务"));
    m_add->setFocusPolicy(Qt::TabFocus);
    connect(m_add, &QAbstractButton::clicked, this, &MonthDayCell::create);

    m_overflow->setObjectName(QStringLiteral("monthDayOverflowButton"));
    m_overflow->setPixelSize(9);
    m_overflow->setLeadingInset(6);
    m_overflow->hide();
    connect(m_overflow, &QAbstractButton::clicked, this, &MonthDayCell::openAgenda);
    setHovered(false);
    // Heights must be measured before the first setDay, because rowsFor reads them.
    measureFont();
}

void MonthDayCell::measureFont()
{
    // Index 0 is the card without a time line and index 1 the card with one; showsTimeFor's answer
    // picks the index.
    m_cardHeights[0] = EventCard::compactHeight(false);
    m_cardHeights[1] = EventCard::compactHeight(true);
    m_overflowHeight = m_overflow->sizeHint().height();
}

bool MonthDayCell::showsTimeFor(qsizetype count) const
{
    // The time line gives way when it alone keeps every card out: a cell lists at least one.
    return width() >= kTimeWidth && (count == 0 || MonthGridGeometry::eventRows(height(), m_cardHeights[1], m_overflowHeight, count) > 0);
}

int MonthDayCell::rowsFor(qsizetype count) const
{
    // The row count uses the same card height that the time choice picked, so the count and the
    // drawn cards agree.
    return MonthGridGeometry::eventRows(height(), m_cardHeights[showsTimeFor(count) ? 1 : 0], m_overflowHeight, count);
}

void MonthDayCell::setDay(Instant date, bool inAnchorMonth, bool today, bool weekend, const QList<TaskOccurrence> &events)
{
    // dayChanged covers only what the header and accessible text show; the cards are judged
    // separately below.
    const bool dayChanged = date != m_date || inAnchorMonth != m_inMonth || today != m_today || weekend != m_weekend;
    m_date = date;
    m_inMonth = inAnchorMonth;
    m_today = today;
    m_weekend = weekend;
    // A hidden grid resizes its cells without resize events: the size is checked here too.
    if (events != m_events || rowsFor(events.size()) != m_cardRows || showsTimeFor(events.size()) != m_cardsShowTime) {
        m_events = events;
        rebuildCards();
    } else {
        // With the same events and layout the existing card widgets are kept, and only their
        // geometry is refreshed.
        placeChildren();
        if (dayChanged) {
            refreshAccessibleText();
        }
    }
    if (dayChanged) {
        update();
    }
}

int MonthDayCell::eventRows() const
{
    return rowsFor(m_events.size());
}

int MonthDayCell::hiddenCount() const
{
    // Clamped at zero: 5 rows with 3 events gives 0, and 2 rows with 5 events gives 3.
    return qMax(0, int(m_events.size()) - eventRows());
}

QList<EventCard *> MonthDayCell::cards() const
{
    QList<EventCard *> cards;
    // Cards already removed by deleteLater are null here and left out.
    for (const QPointer<EventCard> &card : m_cards) {
        if (card) {
            cards.append(card);
        }
    }
    return cards;
}

void MonthDayCell::create()
{
    m_state.openCreate(m_date, false);
}

void MonthDayCell::openAgenda()
{
    m_state.setAgendaDate(m_date);
}

void MonthDayCell::rebuildCards()
{
    // Old cards may be running the handler that led here (a drag's end publishes through the
    // store only later, but a sync pass may not wait): they go once control is back in the loop.
    for (const QPointer<EventCard> &card : std::as_const(m_cards)) {
        if (card) {
            card->hide();
            card->deleteLater();
        }
    }
    // The row count and time choice used for these cards are recorded so that setDay and
    // resizeEvent can tell when a rebuild is needed.
    m_cards.clear();
    m_cardRows = eventRows();
    m_cardsShowTime = showsTimeFor(m_events.size());
    // Cards go to the first events in list order, one per fitting row.
    const qsizetype shown = qMin<qsizetype>(m_cardRows, m_events.size());
    for (qsizetype i = 0; i < shown; ++i) {
        auto *card = new EventCard(m_state, m_events.at(i), true, m_cardsShowTime, this);
        card->setObjectName(QStringLiteral("monthEvent"));
        card->setDragEnabled(true);
        // The occurrence is copied into the finish handler, so that signal does not depend on
        // m_events, which a later setDay may replace.
        const TaskOccurrence occurrence = m_events.at(i);
        connect(card, &EventCard::dragMoved, this, [this, card](const QPointF &translation) { Q_EMIT cardDragMoved(card, translation); });
        connect(card, &EventCard::dragFinished, this, [this, occurrence](const QPointF &translation) { Q_EMIT cardDragFinished(occurrence, translation); });
        connect(card, &EventCard::dragCancelled, this, [this, card] { Q_EMIT cardDragCancelled(card); });
        card->show();
        m_cards.append(card);
    }
    const int hidden = hiddenCount();
    m_overflow->setVisible(hidden > 0);
    // The text is updated even while the button is hidden, so it is current whenever it appears.
    m_overflow->setText(QStringLiteral("还有 %1 项…").arg(hidden));
    placeChildren();
    refreshAccessibleText();
}

void MonthDayCell::placeChildren()
{
    m_add->setGeometry(width() - kSidePadding - kHeaderInset - kAddSide, kHeaderTop + (kNumberSide - kAddSide) / 2, kAddSide, kAddSide);
    // Cards stack from kCardsTop at a fixed pitch; a slot whose card is gone still advances y, so
    // the overflow button stays below every row.
    const int cardHeight = m_cardHeights[m_cardsShowTime ? 1 : 0];
    const int cardWidth = qMax(0, width() - 2 * kSidePadding);
    int y = kCardsTop;
    for (const QPointer<EventCard> &card : std::as_const(m_cards)) {
        if (card) {
            card->setGeometry(kSidePadding, y, cardWidth, cardHeight);
        }
        y += cardHeight + kSpacing;
    }
    // The overflow button takes the slot after the last card.
    m_overflow->setGeometry(kSidePadding, y, cardWidth, m_overflowHeight);
}

void MonthDayCell::refreshAccessibleText()
{
    const PlannerCalendar calendar = m_state.store().calendar();
    QString name = formatDate(m_date, QStringLiteral("M月d日 EEEE"), calendar);
    if (m_today) {
        name += QStringLiteral("，今天");
    }
    setAccessibleName(name);
    setAccessibleDescription(m_events.isEmpty() ? QStringLiteral("没有任务") : QStringLiteral("%1 项任务").arg(m_events.size()));
    m_add->setAccessibleName(formatDate(m_date, QStringLiteral("M月d日"), calendar) + QStringLiteral("新建任务"));
}

void MonthDayCell::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The cards' font follows the application's.
    if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::FontChange) {
        // Heights are measured first because the row count and time choice depend on them.
        measureFont();
        rebuildCards();
    }
}

void MonthDayCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize rebuilds only when the count or time choice changes; otherwise the same cards are
    // just moved.
    if (eventRows() != m_cardRows || showsTimeFor(m_events.size()) != m_cardsShowTime) {
        rebuildCards();
    } else {
        placeChildren();
    }
}

void MonthDayCell::setHovered(bool hovered)
{
    m_hovered = hovered;
    // The button keeps its place and stays reachable by keyboard and screen readers; only its
    // look comes and goes with the pointer.
    if (hovered) {
        m_add->setColor(&ThemeColors::accent);
    } else {
        // A transparent colour keeps the button in its place and usable while it is invisible.
        m_add->setColor(QColor(Qt::transparent));
    }
}

void MonthDayCell::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void MonthDayCell::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void MonthDayCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only left-button double clicks create; other buttons do nothing.
    if (event->button() == Qt::LeftButton) {
        create();
    }
}

void MonthDayCell::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu belongs to the window and deletes itself on close; its actions capture the state
    // pointer and the day by value and use the state as context, so they do not depend on this
    // cell.
    auto *menu = new QMenu(window());
    menu->setObjectName(QStringLiteral("monthDayMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const Instant day = m_date;
    CalendarState *state = &m_state;
    QAction *create = menu->addAction(QStringLiteral("在这一天新建任务"));
    connect(create, &QAction::triggered, state, [state, day] { state->openCreate(day, false); });
    QAction *agenda = menu->addAction(QStringLiteral("查看当天任务"));
    connect(agenda, &QAction::triggered, state, [state, day] { state->setAgendaDate(day); });
    menu->popup(event->globalPos());
    event->accept();
}

void MonthDayCell::dragEnterEvent(QDragEnterEvent *event)
{
    // Only drags that offer text are taken; m_targeted tints the cell until the drag leaves or
    // drops.
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_targeted = true;
    update();
}

void MonthDayCell::dragLeaveEvent(QDragLeaveEvent *event)
{
    QWidget::dragLeaveEvent(event);
    m_targeted = false;
    update();
}

void MonthDayCell::dropEvent(QDropEvent *event)
{
    // The tint is cleared before the drop is handled.
    m_targeted = false;
    update();
    const Instant day = m_date;
    CalendarState *state = &m_state;
    // The id is read now; the reschedule runs from the event loop, after this cell may be gone.
    takeStringDrop(event, state, [state, day](const QString &id) { state->reschedule(id, day, std::nullopt); });
}

void MonthDayCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemeColors &colors = ThemeColors::current();
    // The drop tint comes before today's, which comes before the weekend's.
    if (m_targeted) {
        painter.fillRect(rect(), withOpacity(colors.accent, 0.13));
    } else if (m_today) {
        painter.fillRect(rect(), withOpacity(colors.accent, 0.035));
    } else if (m_weekend) {
        painter.fillRect(rect(), withOpacity(colors.text, 0.015));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colors.softSeparator, 0.5));
    // Each cell draws only its top and right edges, a quarter pixel inside so the 0.5 px line
    // stays within the cell.
    painter.drawLine(QPointF(0, 0.25), QPointF(width(), 0.25));
    painter.drawLine(QPointF(width() - 0.25, 0), QPointF(width() - 0.25, height()));

    const QRectF number(kSidePadding + kHeaderInset, kHeaderTop, kNumberSide, kNumberSide);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(m_today ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    // Today's number is white on an accent circle; other numbers dim outside the anchor's month.
    if (m_today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent);
        painter.drawEllipse(number);
        painter.setPen(Qt::white);
    } else {
        painter.setPen(m_inMonth ? colors.text : withOpacity(colors.secondaryText, 0.45));
    }
    painter.drawText(number, Qt::AlignCenter, formatDate(m_date, QStringLiteral("d"), m_state.store().calendar()));
}
