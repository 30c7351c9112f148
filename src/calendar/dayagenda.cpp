/*
 * Builds the day agenda dialog: a heading, a scrolling list of EventCards for one day taken from
 * CalendarState::events, and a button that opens a CalendarTaskEditor over the agenda. The list is
 * rebuilt from scratch on each contentChanged, through a zero-interval single-shot timer, so
 * several changes in one pass of the event loop cost a single rebuild. Cards are inserted above a
 * trailing stretch, which keeps them packed at the top of the scroll area.
 */
#include "dayagenda.h"

#include "calendarstate.h"
#include "calendartaskeditor.h"
#include "eventcard.h"

#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/dialogframe.h"
#include "shell/prominentbuttonstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 24;
constexpr int kSpacing = 20;
constexpr int kCardSpacing = 8;
constexpr int kTitlePixelSize = 17;

} // namespace

DayAgenda::DayAgenda(CalendarState &state, Instant date, std::optional<QString> folderID, QWidget *parent)
    : QDialog(parent)
    , m_state(state)
    , m_date(date)
    , m_folderID(std::move(folderID))
    , m_title(new QLabel(this))
    , m_done(new QPushButton(QStringLiteral("完成"), this))
    , m_scroll(new QScrollArea(this))
    , m_list(new QWidget)
    , m_listLayout(new QVBoxLayout(m_list))
    , m_create(new QPushButton(QStringLiteral("在这一天新建任务"), this))
{
    DialogFrame::apply(this);
    setObjectName(QStringLiteral("dayAgenda"));
    // The same text, formatted in the store's calendar, serves as window title, accessible name
    // and visible heading.
    const QString heading = formatDate(date, QStringLiteral("M月d日 EEEE"), state.store().calendar());
    setWindowTitle(heading);
    setAccessibleName(heading);
    // The size is fixed; only the scroll area's content grows with the number of cards.
    setFixedSize(kWidth, kHeight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);

    auto *header = new QHBoxLayout;
    m_title->setObjectName(QStringLiteral("dayAgendaTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setText(heading);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(kTitlePixelSize);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    header->addWidget(m_title);
    header->addStretch(1);
    m_done->setObjectName(QStringLiteral("dayAgendaDone"));
    // Return belongs to no button here: the list has nothing to confirm.
    m_done->setAutoDefault(false);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(m_done);
    layout->addLayout(header);

    m_scroll->setObjectName(QStringLiteral("dayAgendaList"));
    m_scroll->setAccessibleName(QStringLiteral("当天任务"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // widgetResizable makes the list follow the viewport's width, so the cards span it while the
    // horizontal bar stays off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setObjectName(QStringLiteral("dayAgendaListContent"));
    m_list->setAutoFillBackground(false);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(kCardSpacing);
    // This stretch always stays the last item; rebuild inserts cards before it.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    m_create->setObjectName(QStringLiteral("dayAgendaCreate"));
    m_create->setAutoDefault(false);
    ProminentButtonStyle::apply(m_create);
    connect(m_create, &QPushButton::clicked, this, &DayAgenda::openCreate);
    layout->addWidget(m_create, 0, Qt::AlignLeft);

    // A burst of store changes rebuilds the list once, and a card whose own button caused the
    // change is never deleted under its handler.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &DayAgenda::rebuild);
    connect(&state, &CalendarState::contentChanged, this, &DayAgenda::scheduleRefresh);
    // The first fill happens synchronously, so the dialog opens with its cards already in place
    // rather than after the timer fires.
    rebuild();
}

QDialog *DayAgenda::sheet(CalendarState &state, QWidget *parent)
{
    // With no agenda date set, the state's anchor day is used instead.
    return new DayAgenda(state, state.agendaDate().value_or(state.anchor()), state.defaultFolderID(), parent);
}

void DayAgenda::refreshNow()
{
    // Only a pending rebuild runs; with nothing queued the call does nothing.
    if (m_refreshTimer.isActive()) {
        m_refreshTimer.stop();
        rebuild();
    }
}

void DayAgenda::openCreate()
{
    // Only one editor is open at a time. The QPointer becomes null once the editor closes and
    // deletes itself, which lets the next click open another.
    if (m_editor) {
        return;
    }
    // false is the timed flag, so the editor starts with an all-day due date on the agenda's day.
    auto *editor = new CalendarTaskEditor(m_state.store(), m_date, false, m_folderID, this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowModality(Qt::WindowModal);
    m_editor = editor;
    editor->open();
}

void DayAgenda::scheduleRefresh()
{
    // Restarting the timer while it is active keeps a single pending rebuild.
    m_refreshTimer.start();
}

void DayAgenda::rebuild()
{
    for (EventCard *card : std::as_const(m_cards)) {
        // Each old card leaves the layout and is hidden at once, so the new list lays out without
        // it; its deletion waits for the event loop.
        m_listLayout->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    m_cards.clear();
    const QList<TaskOccurrence> events = m_state.events(m_date);
    for (const TaskOccurrence &occurrence : events) {
        // These are full cards; the time-line flag has an effect only on compact cards, so it
        // changes nothing here.
        auto *card = new EventCard(m_state, occurrence, false, true, m_list);
        card->setMinimumHeight(kCardMinimumHeight);
        // The card selects its task itself; the agenda then makes way for the detail panel.
        connect(card, &QAbstractButton::clicked, this, &QDialog::accept);
        // count() - 1 is the stretch's index. For example, with two cards already in place the
        // third goes in at index 2, ahead of the stretch.
        m_listLayout->insertWidget(m_listLayout->count() - 1, card);
        m_cards.append(card);
    }
}
