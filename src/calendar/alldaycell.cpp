#include "alldaycell.h"

#include "calendarstate.h"
#include "eventcard.h"

#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/stringdrop.h"
#include "shell/themecolors.h"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kTopInset = 10;
constexpr int kSpacing = 6;
constexpr int kEventAreaHeight = 65;
constexpr int kCardSpacing = 3;
constexpr int kCardInset = 3;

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
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, QFontMetrics(font()).elidedText(text(), Qt::ElideRight, width()));
    }

private:
    bool m_today = false;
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
    connect(this, &QAbstractButton::clicked, this, &AllDayCell::create);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, kTopInset, 0, 0);
    stack->setSpacing(kSpacing);
    m_label->setObjectName(QStringLiteral("allDayCellLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    stack->addWidget(m_label);

    m_scroll->setObjectName(QStringLiteral("allDayEventArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFixedHeight(kEventAreaHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    m_cardLayout = new QVBoxLayout(content);
    m_cardLayout->setContentsMargins(kCardInset, 0, kCardInset, 0);
    m_cardLayout->setSpacing(kCardSpacing);
    m_cardLayout->addStretch(1);
    m_scroll->setWidget(content);
    // QScrollArea::setWidget fills the widget's background: today's tint must show through.
    content->setAutoFillBackground(false);
    stack->addWidget(m_scroll);
    stack->addStretch(1);
}

void AllDayCell::setDay(Instant day, bool today, const QList<TaskOccurrence> &events)
{
    const bool dayChanged = !m_hasDay || day != m_date || today != m_today;
    m_hasDay = true;
    m_date = day;
    m_today = today;
    if (dayChanged) {
        const PlannerCalendar calendar = m_state.store().calendar();
        m_label->setText(formatDate(day, QStringLiteral("EEE d"), calendar));
        setAccessibleName(QStringLiteral("全天 ") + formatDate(day, QStringLiteral("M月d日 EEEE"), calendar) + (today ? QStringLiteral("，今天") : QString()));
        static_cast<DayLabel *>(m_label)->setToday(today);
        update();
    }
    if (dayChanged || events != m_events) {
        m_events = events;
        rebuildCards();
    }
    setAccessibleDescription(m_events.isEmpty() ? QStringLiteral("没有全天任务") : QStringLiteral("%1 项全天任务").arg(m_events.size()));
}

QList<EventCard *> AllDayCell::headerEvents() const
{
    QList<EventCard *> cards;
    for (const QPointer<EventCard> &card : m_cards) {
        if (card) {
            cards.append(card);
        }
    }
    return cards;
}

void AllDayCell::rebuildCards()
{
    // A card whose drag led here is released once its handler has returned.
    for (const QPointer<EventCard> &card : std::as_const(m_cards)) {
        if (card) {
            card->hide();
            card->deleteLater();
        }
    }
    m_cards.clear();
    QWidget *content = m_scroll->widget();
    CalendarState *state = &m_state;
    for (const TaskOccurrence &occurrence : std::as_const(m_events)) {
        auto *card = new EventCard(m_state, occurrence, true, true, content);
        card->setObjectName(QStringLiteral("headerEvent"));
        card->setDragEnabled(true);
        connect(card, &EventCard::dragMoved, card, [card] { card->setOpacity(kDraggedOpacity); });
        connect(card, &EventCard::dragCancelled, card, [card] { card->setOpacity(1); });
        connect(card, &EventCard::dragFinished, card, [state, card, occurrence](const QPointF &translation) {
            card->setOpacity(1);
            state->dropHeaderEvent(occurrence, card->dragOrigin() + translation);
        });
        m_cardLayout->insertWidget(m_cardLayout->count() - 1, card);
        m_cards.append(card);
    }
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
    event->accept();
}

void AllDayCell::mouseDoubleClickEvent(QMouseEvent *event)
{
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
    takeStringDrop(event, state, [state, day](const QString &id) { state->reschedule(id, day, false); });
}
