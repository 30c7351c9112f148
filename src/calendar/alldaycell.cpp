/*
 * Builds one all-day cell: a day label above a fixed-height scroll area that holds an
 * AllDayCardList. A ScrollHint overlay draws edge fades and a thumb in place of the hidden scroll
 * bar. Changes to the scroll bar's value or range move the list's built span and repaint the hint.
 * setDay relabels the cell only when the day or the today flag changes, but it always passes the
 * events on to the list. Single mouse clicks are swallowed. A left double click outside any card
 * opens creation for the day, and a text drop reschedules each dropped id onto the day.
 */
#include "alldaycell.h"

#include "alldaycardlist.h"
#include "calendarstate.h"
#include "eventcard.h"

#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/stringdrop.h"
#include "shell/themecolors.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kTopInset = 10;
constexpr int kSpacing = 6;
// This is the scroll area's fixed height, and it is also the margin around the visible part when
// choosing which cards to build.
constexpr int kEventAreaHeight = 65;
constexpr int kFadeHeight = 10;
constexpr int kIndicatorWidth = 3;
constexpr int kIndicatorMinimumLength = 12;

// The day's label: accent on today, the text colour otherwise, read when painting so a theme
// change never leaves a stale colour behind.
class DayLabel : public QLabel
{
public:
    explicit DayLabel(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::Medium);
        setFont(font);
    }

    void setToday(bool today)
    {
        m_today = today;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ThemeColors &colors = ThemeColors::current();
        painter.setPen(m_today ? colors.accent : colors.text);
        painter.setFont(font());
        // The text is elided to the label's width so it stays on one line.
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width()));
    }

private:
    bool m_today = false;
};

// Drawn over the event area, in place of a scroll bar: where events continue beyond an edge the
// cards fade into the cell's background, so a cut card never looks whole, and a slim thumb at
// the right edge shows which part of the list is in view.
class ScrollHint : public QWidget
{
public:
    ScrollHint(QScrollArea *area, AllDayCell *cell)
        : QWidget(area->viewport())
        , m_area(area)
        , m_cell(cell)
    {
        setObjectName(QStringLiteral("allDayScrollHint"));
        // The hint lets mouse events through, so the wheel and clicks still reach the cards under
        // it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // The hint is a child of the viewport and does not follow its size by itself, so it
        // watches the viewport's resizes.
        area->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QScrollBar *bar = m_area->verticalScrollBar();
        // With no scroll range everything fits, so there is no fade and no thumb.
        if (bar->maximum() <= 0) {
            return;
        }
        QPainter painter(this);
        const ThemeColors &colors = ThemeColors::current();
        // What lies behind the cards: the main column's text background, tinted on today.
        QColor backdrop = colors.textBackground;
        if (m_cell->isToday()) {
            QColor tint = colors.accent;
            // Mixes 2.5 % of the accent into the background, which matches the cell's own tint on
            // today, so the fade blends into what is drawn behind the cards.
            backdrop = QColor::fromRgbF(backdrop.redF() * 0.975f + tint.redF() * 0.025f, backdrop.greenF() * 0.975f + tint.greenF() * 0.025f,
                                        backdrop.blueF() * 0.975f + tint.blueF() * 0.025f);
        }
        QColor clear = backdrop;
        clear.setAlphaF(0);
        // The top fade shows only once the list is scrolled down, and the bottom fade only while
        // the list is not at its end.
        if (bar->value() > 0) {
            QLinearGradient fade(0, 0, 0, kFadeHeight);
            fade.setColorAt(0, backdrop);
            fade.setColorAt(1, clear);
            painter.fillRect(0, 0, width(), kFadeHeight, fade);
        }
        if (bar->value() < bar->maximum()) {
            QLinearGradient fade(0, height() - kFadeHeight, 0, height());
            fade.setColorAt(0, clear);
            fade.setColorAt(1, backdrop);
            painter.fillRect(0, height() - kFadeHeight, width(), kFadeHeight, fade);
        }
        // The thumb length is the visible fraction of the content. For example, height 65,
        // pageStep 65 and maximum 130 give 65 × 65 / 195 ≈ 21 px, and it is never below 12. The
        // top moves through the free height in proportion to value / maximum: value 65 gives (65 −
        // 21) × 0.5 = 22. The maximum is positive here, so the division is defined.
        const double total = bar->maximum() + bar->pageStep();
        const int length = qMax(kIndicatorMinimumLength, int(height() * bar->pageStep() / total));
        const int top = int((height() - length) * double(bar->value()) / bar->maximum());
        QColor thumb = colors.text;
        thumb.setAlphaF(0.28f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(thumb);
        // The thumb sits 1 px in from the right edge.
        painter.drawRoundedRect(QRectF(width() - kIndicatorWidth - 1, top, kIndicatorWidth, length), 1.5, 1.5);
    }

private:
    QScrollArea *m_area;
    AllDayCell *m_cell;
};

} // namespace

AllDayCell::AllDayCell(CalendarState &state, QWidget *parent)
    : QAbstractButton(parent)
    , m_state(state)
    , m_label(new DayLabel(this))
    , m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("allDayCell"));
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    // Mouse presses never reach QAbstractButton (see mouseReleaseEvent), so this connection serves
    // only presses that arrive without the mouse, such as a call to click().
    connect(this, &QAbstractButton::clicked, this, &AllDayCell::create);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, kTopInset, 0, 0);
    stack->setSpacing(kSpacing);
    m_label->setObjectName(QStringLiteral("allDayCellLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_label);

    m_scroll->setObjectName(QStringLiteral("allDayEventArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget lets the list take the viewport's width, while its minimum height sets
    // how far the area scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel and the keys still scroll the hidden bar; the hint stands in for it.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(kEventAreaHeight);
    // The viewport paints no background, so today's tint from paintEvent shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new AllDayCardList(state, m_scroll);
    m_scroll->setWidget(m_list);
    // QScrollArea::setWidget fills the widget's background: today's tint must show through.
    m_list->setAutoFillBackground(false);
    auto *hint = new ScrollHint(m_scroll, this);
    // Sets the first geometry here; the event filter only catches later resizes.
    hint->setGeometry(m_scroll->viewport()->rect());
    // Raised above the list, which was added to the viewport first, so the fades cover the cards.
    hint->raise();
    stack->addWidget(m_scroll);
    stack->addStretch(1);

    QScrollBar *bar = m_scroll->verticalScrollBar();
    const auto follow = [this, hint] {
        const int top = m_scroll->verticalScrollBar()->value();
        // Cards are built from one area height above the visible top to two below it, that is, the
        // view plus a 65 px margin on each side. At top 100 the span is 35..230.
        m_list->setBuiltSpan(top - kEventAreaHeight, top + 2 * kEventAreaHeight);
        hint->update();
    };
    connect(bar, &QScrollBar::valueChanged, this, follow);
    connect(bar, &QScrollBar::rangeChanged, this, follow);
    // Called once so the list has a span before any scrolling happens.
    follow();
}

void AllDayCell::setDay(Instant day, bool today, const QList<TaskOccurrence> &events)
{
    // The first call always counts as a change, because m_date does not hold a day yet.
    const bool dayChanged = !m_hasDay || day != m_date || today != m_today;
    m_hasDay = true;
    m_date = day;
    m_today = today;
    if (dayChanged) {
        const PlannerCalendar calendar = m_state.store().calendar();
        m_label->setText(formatDate(day, QStringLiteral("EEE d"), calendar));
        setAccessibleName(QStringLiteral("全天 ") + formatDate(day, QStringLiteral("M月d日 EEEE"), calendar) + (today ? QStringLiteral("，今天") : QString()));
        // The cast is valid because m_label is always constructed as a DayLabel.
        static_cast<DayLabel *>(m_label)->setToday(today);
        update();
    }
    // The list decides for itself whether its cards need rebuilding.
    m_list->setEvents(events);
    const qsizetype count = events.size();
    setAccessibleDescription(count == 0 ? QStringLiteral("没有全天任务") : QStringLiteral("%1 项全天任务").arg(count));
}

QList<EventCard *> AllDayCell::headerEvents() const
{
    return m_list->cards();
}

void AllDayCell::create()
{
    m_state.openCreate(m_date, false);
}

void AllDayCell::paintEvent(QPaintEvent *)
{
    if (!m_today) {
        return;
    }
    QPainter painter(this);
    QColor tint = ThemeColors::current().accent;
    tint.setAlphaF(0.025f);
    painter.fillRect(rect(), tint);
}

void AllDayCell::mousePressEvent(QMouseEvent *event)
{
    // Only the double click creates.
    event->accept();
}

void AllDayCell::mouseReleaseEvent(QMouseEvent *event)
{
    // Neither press nor release is passed to QAbstractButton, so the button never goes down and a
    // mouse click never emits clicked.
    event->accept();
}

void AllDayCell::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The event is accepted even for other buttons, so it never propagates to the parent.
    event->accept();
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // A double click on a card is the card's: it selected the task, it creates nothing.
    for (QWidget *hit = childAt(event->position().toPoint()); hit && hit != this; hit = hit->parentWidget()) {
        if (qobject_cast<EventCard *>(hit)) {
            return;
        }
    }
    create();
}

void AllDayCell::dragEnterEvent(QDragEnterEvent *event)
{
    acceptTextDrag(event);
}

void AllDayCell::dropEvent(QDropEvent *event)
{
    const Instant day = m_date;
    CalendarState *state = &m_state;
    // Each id taken from the drop is rescheduled onto this cell's day.
    takeStringDrop(event, state, [state, day](const QString &id) { state->reschedule(id, day, false); });
}
