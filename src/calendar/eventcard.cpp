/*
 * Draws and drives one calendar event card for a TaskOccurrence: a compact form for grids, and a
 * full form with a completion button for lists. The constructor fixes the time text, accessible
 * name and tooltip from the occurrence, while each paint reads the folder colour from the store
 * afresh. A click queues a selection on CalendarState. Completion, moving to trash and the menu's
 * actions reach the store through queued calls, so a rebuild they cause runs after the handler
 * returns. Mouse handling tells a click from a drag by a distance threshold, reports the drag by
 * signals, and lets Escape cancel it.
 */
#include "eventcard.h"

#include "calendarstate.h"

#include "data/model/plannercalendar.h"
#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/symbolbutton.h"
#include "shell/symbolfont.h"
#include "shell/taskdatesummary.h"
#include "shell/viewcolors.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int kHorizontalPadding = 5;
constexpr int kCompactVerticalPadding = 4;
constexpr int kFullVerticalPadding = 6;
// The completion button's square side; paintEvent shifts the full title right by this side plus 4
// pixels to clear the button.
constexpr int kCompletionSide = 14;
constexpr int kCompactTitleSize = 11;
constexpr int kCompactTimeSize = 8;
constexpr int kCompactLineSpacing = 3;
// The smallest title a short card shrinks to before it keeps that size and is cut.
constexpr int kSmallestTitleSize = 7;

// Starts from the application font so its family applies, and sets the size in pixels so that
// measured heights line up with the pixel constants above.
QFont cardFont(int pixelSize, QFont::Weight weight = QFont::Medium)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor withOpacity(QColor color, double opacity)
{
    // The opacity multiplies the existing alpha rather than replacing it: a colour at alpha 0.5
    // with opacity 0.09 ends at 0.045.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

// Lays the text out in at most `maxLines` lines of `width`, the last one elided; returns the
// lines' texts.
QStringList wrapped(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    // A width of zero or less gives no lines; the caller still reserves one line's height in that
    // case.
    if (width <= 0) {
        return lines;
    }
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        // The line must be given its width before its text range can be read.
        line.setLineWidth(width);
        // The last allowed line takes all remaining text, elided. For example, a title that would
        // wrap to five lines with maxLines 2 shows its first line whole and the rest cut with an
        // ellipsis.
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return lines;
}

} // namespace

EventCard::EventCard(CalendarState &state, const TaskOccurrence &occurrence, bool compact, bool showCompactTime, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_occurrence(occurrence)
    , m_compact(compact)
    , m_showCompactTime(showCompactTime)
{
    setObjectName(QStringLiteral("eventCard"));
    setFocusPolicy(Qt::NoFocus);
    const Store &store = state.store();
    const PlannerCalendar calendar = store.calendar();
    // The time text is computed once here, and nothing in the card recomputes it.
    m_time = timeText(occurrence, calendar);
    setAccessibleName(occurrence.task.title);
    setAccessibleDescription(m_time);
    setToolTip(occurrence.task.title + QLatin1Char('\n') + taskDateSummary(occurrence.task, calendar));

    const QString id = occurrence.task.id;
    // The lambda captures the task id rather than the occurrence. The state is the context object,
    // so the connection ends when the state is destroyed.
    connect(this, &QAbstractButton::clicked, &state, [&state = m_state, id] { state.queueSelect(id); });

    // Only the full form gets a completion button. Compact cards leave m_completion null, which
    // resizeEvent, paintEvent and setLifted all check.
    if (!compact) {
        const bool completed = occurrence.task.isCompleted();
        m_completion = new SymbolButton(completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), QString(), this);
        m_completion->setObjectName(QStringLiteral("eventCompletionButton"));
        m_completion->setSymbolSize(10);
        m_completion->setBoxSide(kCompletionSide);
        m_completion->setColor(colorName(store, occurrence.task));
        m_completion->setToolTip(QStringLiteral("完成任务"));
        m_completion->setAccessibleName(QStringLiteral("完成任务"));
        connect(m_completion, &QAbstractButton::clicked, &state, [&state = m_state, id] {
            // The toggle is queued so it runs after this click handler has returned, because the
            // store change it causes can lead a host to delete this card.
            QMetaObject::invokeMethod(
                &state, [&state, id] { state.store().toggleCompletion(id); }, Qt::QueuedConnection);
        });
    }
}

EventCard::~EventCard()
{
    // A card destroyed mid-drag still removes the application-wide filter it installed.
    if (m_dragging) {
        qApp->removeEventFilter(this);
    }
}

QColor EventCard::color(const Store &store, const TaskItem &task)
{
    // colorName yields a member pointer, which is resolved here against whichever theme is current
    // at the moment of the call.
    return ThemeColors::current().*colorName(store, task);
}

ThemeColors::Named EventCard::colorName(const Store &store, const TaskItem &task)
{
    // A task without a folder takes the accent colour; a folder id that no longer resolves falls
    // back to gray.
    if (!task.folderID) {
        return &ThemeColors::accent;
    }
    const TaskFolder *folder = store.data().folder(*task.folderID);
    return folderColorName(folder ? folder->color : QStringLiteral("gray"));
}

QString EventCard::timeText(const TaskOccurrence &occurrence, const PlannerCalendar &calendar)
{
    // The text takes one of three forms: the all-day text alone; a due prefix plus the start for a
    // task without an end; otherwise start – end, such as 09:00 – 10:30.
    if (occurrence.task.allDay) {
        return QStringLiteral("全天");
    }
    const QString start = formatDate(occurrence.start, QStringLiteral("HH:mm"), calendar);
    if (!occurrence.task.end) {
        return QStringLiteral("需完成 ") + start;
    }
    return start + QStringLiteral(" – ") + formatDate(occurrence.end, QStringLiteral("HH:mm"), calendar);
}

int EventCard::compactHeight(bool withTime)
{
    // The height is one title line plus padding above and below, and, with the time, the 3-pixel
    // gap plus one line of the 8-pixel font.
    int height = 2 * kCompactVerticalPadding + QFontMetrics(cardFont(kCompactTitleSize)).height();
    if (withTime) {
        height += kCompactLineSpacing + QFontMetrics(cardFont(kCompactTimeSize, QFont::Normal)).height();
    }
    return height;
}

EventCard::CompactLayout EventCard::compactLayout(int width, int height, bool withTime)
{
    CompactLayout layout;
    layout.titleFont = cardFont(kCompactTitleSize);
    int titleHeight = QFontMetrics(layout.titleFont).height();
    // Line heights depend on the font, so the loop measures each size. It steps down one pixel at
    // a time until the title line fits the height, stopping at kSmallestTitleSize even if the line
    // still does not fit.
    for (int size = kCompactTitleSize - 1; titleHeight > height && size >= kSmallestTitleSize; --size) {
        layout.titleFont.setPixelSize(size);
        titleHeight = QFontMetrics(layout.titleFont).height();
    }
    const int timeHeight = QFontMetrics(cardFont(kCompactTimeSize, QFont::Normal)).height();
    // The time line comes only whole, under a title of its full size.
    const bool time = withTime && titleHeight + kCompactLineSpacing + timeHeight <= height && layout.titleFont.pixelSize() == kCompactTitleSize;
    const int content = titleHeight + (time ? kCompactLineSpacing + timeHeight : 0);
    // Leftover space is centred, then capped at the compact padding and never negative. For
    // example, a 30-pixel card with 20 pixels of content gets (30 - 20) / 2 = 5, capped to 4.
    const int padding = qBound(0, (height - content) / 2, kCompactVerticalPadding);
    // The text width is never negative, even for cards narrower than both side paddings.
    const int textWidth = qMax(0, width - 2 * kHorizontalPadding);
    layout.title = QRect(kHorizontalPadding, padding, textWidth, titleHeight);
    if (time) {
        // QRect::bottom() is top + height - 1, hence the + 1 before the spacing.
        layout.time = QRect(kHorizontalPadding, layout.title.bottom() + 1 + kCompactLineSpacing, textWidth, timeHeight);
    }
    return layout;
}

// Needs no card: it takes only the state and the task, and each action captures the id alone.
QMenu *EventCard::buildMenu(CalendarState &state, const TaskItem &task, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("eventCardMenu"));
    // The menu deletes itself once it is closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString id = task.id;
    QAction *view = menu->addAction(QStringLiteral("查看任务"));
    view->setObjectName(QStringLiteral("viewTaskAction"));
    QObject::connect(view, &QAction::triggered, &state, [&state, id] { state.queueSelect(id); });
    // The label is chosen when the menu is built, but the action toggles whatever completion state
    // the task has when it runs.
    QAction *complete = menu->addAction(task.isCompleted() ? QStringLiteral("重新打开") : QStringLiteral("完成任务"));
    complete->setObjectName(QStringLiteral("toggleCompletionAction"));
    QObject::connect(complete, &QAction::triggered, &state, [&state, id] {
        QMetaObject::invokeMethod(
            &state, [&state, id] { state.store().toggleCompletion(id); }, Qt::QueuedConnection);
    });
    QAction *trash = menu->addAction(QStringLiteral("移到垃圾桶"));
    trash->setObjectName(QStringLiteral("moveToTrashAction"));
    QObject::connect(trash, &QAction::triggered, &state, [&state, id] {
        QMetaObject::invokeMethod(
            &state, [&state, id] { state.store().moveToTrash(id); }, Qt::QueuedConnection);
    });
    return menu;
}

bool EventCard::showsTimeLine() const
{
    // Only compact timed cards whose time line was requested show the second line; all-day cards
    // never do.
    return m_compact && m_showCompactTime && !m_occurrence.task.allDay;
}

QSize EventCard::sizeHint() const
{
    if (m_compact) {
        // The compact height includes the time line only when it is shown.
        return { 80, compactHeight(showsTimeLine()) };
    }
    // The full form's hint leaves room for two 12-pixel title lines; the minimum below allows one.
    return { 200, 2 * kFullVerticalPadding + 2 * QFontMetrics(cardFont(12)).height() };
}

QSize EventCard::minimumSizeHint() const
{
    return { 0, m_compact ? compactHeight(showsTimeLine()) : 2 * kFullVerticalPadding + QFontMetrics(cardFont(12)).height() };
}

void EventCard::setLifted(bool lifted)
{
    if (lifted != m_lifted) {
        m_lifted = lifted;
        // The full form's completion button is a child: it goes with the card's look.
        if (m_completion) {
            m_completion->setVisible(!lifted);
        }
        update();
    }
}

void EventCard::setOpacity(double opacity)
{
    if (opacity != m_opacity) {
        m_opacity = opacity;
        update();
    }
}

void EventCard::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    if (m_completion) {
        const int top = kFullVerticalPadding + (QFontMetrics(cardFont(12)).height() - kCompletionSide) / 2;
        m_completion->setGeometry(kHorizontalPadding, qMax(0, top), kCompletionSide, kCompletionSide);
    }
}

void EventCard::paintEvent(QPaintEvent *)
{
    // A lifted card paints nothing, leaving its place empty while it stays in the layout.
    if (m_lifted) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to all painting below: fill, border and text alike.
    painter.setOpacity(m_opacity);
    const TaskItem &task = m_occurrence.task;
    const bool completed = task.isCompleted();
    const QColor tint = color(m_state.store(), task);

    // The half-pixel inset places the 1-pixel antialiased border on whole pixels inside the
    // widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(frame, 4, 4);
    // A completed task gets a fainter fill (0.04 of the tint's alpha instead of 0.09) as well as a
    // struck-through title.
    painter.fillPath(shape, withOpacity(tint, completed ? 0.04 : 0.09));
    painter.setPen(QPen(withOpacity(tint, 0.12), 1));
    painter.drawPath(shape);

    const int verticalPadding = m_compact ? kCompactVerticalPadding : kFullVerticalPadding;
    int left = kHorizontalPadding;
    if (m_completion) {
        left += kCompletionSide + 4;
    }
    const int right = width() - kHorizontalPadding;
    QFont titleFont = cardFont(m_compact ? 11 : 12);
    titleFont.setStrikeOut(completed);
    const QFontMetrics titleMetrics(titleFont);
    painter.setPen(tint);

    if (m_compact) {
        // An empty time rect in the layout means the time line did not fit or was not requested.
        CompactLayout layout = compactLayout();
        layout.titleFont.setStrikeOut(completed);
        painter.setFont(layout.titleFont);
        const QString title = QFontMetrics(layout.titleFont).elidedText(task.title, Qt::ElideRight, layout.title.width());
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
        if (!layout.time.isEmpty()) {
            painter.setFont(cardFont(kCompactTimeSize, QFont::Normal));
            painter.setPen(withOpacity(tint, 0.7));
            // A compact card shows only the start time, not the full m_time text.
            painter.drawText(layout.time, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             formatDate(m_occurrence.start, QStringLiteral("HH:mm"), m_state.store().calendar()));
        }
        return;
    }

    // Full form: the title in up to two lines, the time beside it, both vertically centred.
    QFont timeFont = cardFont(9, QFont::Medium);
    QFontMetrics timeMetrics(timeFont);
    const int available = qMax(0, right - left);
    int timeWidth = timeMetrics.horizontalAdvance(m_time);
    // The time may shrink to 0.7 of its size before it is cut.
    if (timeWidth > available / 2) {
        timeFont.setPixelSize(qMax(6, int(std::floor(9 * 0.7))));
        timeMetrics = QFontMetrics(timeFont);
        timeWidth = qMin(timeMetrics.horizontalAdvance(m_time), available / 2);
    }
    // 3 pixels separate the title from the time.
    const int titleWidth = qMax(0, available - timeWidth - 3);
    const QStringList lines = wrapped(task.title, titleFont, titleWidth, 2);
    const int titleHeight = qMax(1, int(lines.size())) * titleMetrics.height();
    painter.setFont(titleFont);
    int y = verticalPadding;
    for (const QString &line : lines) {
        painter.drawText(QRect(left, y, titleWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += titleMetrics.height();
    }
    painter.setFont(timeFont);
    painter.setPen(withOpacity(tint, 0.7));
    // The time follows the title's actual end when the title fits on one line, otherwise the full
    // title width. For example, with left at 23 (5 + 14 + 4), a one-line title 40 pixels wide puts
    // the time at 23 + 40 + 3 = 66.
    const int titleRight = lines.isEmpty() ? left : left + qMin(titleWidth, lines.size() == 1 ? titleMetrics.horizontalAdvance(lines.first()) : titleWidth);
    // The time's rect spans every title line, so the time centres vertically against the whole
    // title.
    painter.drawText(QRect(titleRight + 3, verticalPadding, timeWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     timeMetrics.elidedText(m_time, Qt::ElideRight, timeWidth));
}

void EventCard::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored so the press propagates to the parent widget.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    m_dragging = false;
    m_cancelled = false;
    // Scene positions are used instead of local ones, so the translation stays measured from the
    // press even if the card is moved while dragged.
    m_pressPoint = event->scenePosition();
    m_translation = QPointF();
    // The card looks pressed until a drag begins or the button is released.
    setDown(true);
}

void EventCard::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed || m_cancelled || !m_dragEnabled) {
        return;
    }
    const QPointF translation = event->scenePosition() - m_pressPoint;
    if (!m_dragging) {
        // Distance is Euclidean: a move of 3 across and 4 down counts as 5.
        if (std::hypot(translation.x(), translation.y()) < kDragThreshold) {
            return;
        }
        m_dragging = true;
        setDown(false);
        // The card takes no focus, so an application-wide filter is what lets it see Escape
        // wherever focus is.
        qApp->installEventFilter(this);
    }
    m_translation = translation;
    Q_EMIT dragMoved(translation);
}

void EventCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    setDown(false);
    if (m_dragging) {
        const QPointF translation = event->scenePosition() - m_pressPoint;
        // The drag ends before the signal, so a slot that rebuilds or deletes cards finds the
        // filter already removed.
        endDrag();
        Q_EMIT dragFinished(translation);
        return;
    }
    // A release after an Escape-cancelled drag is swallowed, so the cancel does not turn into a
    // click.
    if (m_cancelled) {
        m_cancelled = false;
        return;
    }
    // A release outside the card gives no click, as with ordinary buttons.
    if (rect().contains(event->position().toPoint())) {
        click();
    }
}

void EventCard::endDrag()
{
    if (m_dragging) {
        m_dragging = false;
        qApp->removeEventFilter(this);
    }
}

bool EventCard::eventFilter(QObject *watched, QEvent *event)
{
    // ShortcutOverride is accepted as well, so Escape is not taken as a shortcut before its key
    // press reaches the filter.
    if (m_dragging && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Both events arrive for one Escape; the drag is cancelled only on the key press, so
        // dragCancelled is emitted once.
        if (event->type() == QEvent::KeyPress) {
            endDrag();
            m_cancelled = true;
            Q_EMIT dragCancelled();
        }
        event->accept();
        return true;
    }
    return QAbstractButton::eventFilter(watched, event);
}

void EventCard::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu belongs to the state's pane side of the tree, not to the card, which a rebuild
    // may delete while the menu is open; its actions carry the id only.
    QMenu *menu = buildMenu(m_state, m_occurrence.task, window());
    menu->popup(event->globalPos());
    event->accept();
}
