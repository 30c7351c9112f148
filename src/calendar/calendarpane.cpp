/*
 * Assembles the calendar pane: a splitter with the side column and a main column of header,
 * swappable body and footer, plus a task detail panel on demand. The pane owns a CalendarState
 * that holds the mode, the anchor and the sheet requests. The state's change signals and the
 * store's data signals all go to a zero-delay single-shot timer, so several changes in one
 * event-loop turn cause one refresh. refresh updates the title and the mode switch, then the body,
 * which is replaced only when the view switches between month and timeline, and then the side
 * column. The agenda and create sheets open when the state asks for them and reset the state when
 * they finish.
 */
#include "calendarpane.h"

#include "calendarframes.h"
#include "calendarsidecolumn.h"
#include "calendarstate.h"
#include "monthview.h"

#include "data/store/store.h"
#include "shell/dividedsplitter.h"
#include "shell/prominentbuttonstyle.h"
#include "shell/quietbuttonstyle.h"
#include "shell/shortcuts.h"
#include "shell/symbolbutton.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "shell/tonelabel.h"
#include "shell/viewcolors.h"
#include "tasks/separatorline.h"
#include "tasks/taskdetail.h"

#include <QButtonGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The period title: 25 px bold on one line, shrinking to 0.85 of that before it is cut.
class PeriodTitle : public QLabel
{
public:
    explicit PeriodTitle(QWidget *parent)
        : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        // The Ignored horizontal policy lets the layout give the title any width, and paintEvent
        // fits the text into it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The minimum height is one line of the full-size bold font.
        setMinimumHeight(QFontMetrics(titleFont(25)).height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QFont font = titleFont(25);
        // Falls back to int(25 × 0.85) = 21 px when the full size overflows; text that still does
        // not fit is elided.
        if (QFontMetrics(font).horizontalAdvance(text()) > width()) {
            font = titleFont(25 * 0.85);
        }
        painter.setFont(font);
        painter.setPen(ThemeColors::current().text);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QFontMetrics(font).elidedText(text(), Qt::ElideRight, width()));
    }

private:
    QFont titleFont(double pixelSize) const
    {
        QFont font = this->font();
        // setPixelSize takes an int, so fractional sizes are truncated.
        font.setPixelSize(int(pixelSize));
        font.setBold(true);
        return font;
    }
};

// One segment of the "日历视图" switch; the checked one is drawn raised in the accent colour.
class SegmentButton : public QAbstractButton
{
public:
    SegmentButton(const QString &text, QWidget *parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setCheckable(true);
        // With tab focus only, a click does not take focus, so the focus ring below shows only for
        // keyboard focus.
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override { return { 48, 26 }; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeColors &colors = ThemeColors::current();
        if (isChecked()) {
            QPainterPath shape;
            // The raised segment is inset 2 px, and its shadow is the same shape shifted half a
            // pixel down.
            shape.addRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 5, 5);
            QColor shadow = Qt::black;
            shadow.setAlphaF(0.08f);
            painter.fillPath(shape.translated(0, 0.5), shadow);
            painter.fillPath(shape, colors.textBackground);
        }
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(isChecked() ? QFont::Medium : QFont::Normal);
        painter.setFont(font);
        painter.setPen(isChecked() ? colors.accent : colors.text);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(colors.accent, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 5, 5);
        }
    }
};

class SegmentedPicker : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = ThemeColors::current().text;
        // Scales the text colour's own alpha to 6 %, so the track stays faint in any theme.
        fill.setAlphaF(0.06f * fill.alphaF());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, fill);
    }
};

class Dot : public QWidget
{
public:
    explicit Dot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(5, 5);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accentBlue());
        painter.drawEllipse(QRectF(rect()));
    }
};

// The order matches the segment buttons appended in buildHeader, and refresh pairs the two by
// index.
const QList<QPair<QString, CalendarState::Mode>> kModes = {
    { QStringLiteral("日"), CalendarState::Mode::Day },
    { QStringLiteral("周"), CalendarState::Mode::Week },
    { QStringLiteral("月"), CalendarState::Mode::Month },
};

} // namespace

CalendarPane::CalendarPane(Store &store, const Clock &clock, CalendarViews views, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_views(std::move(views))
    , m_state(new CalendarState(store, clock, this))
{
    setObjectName(QStringLiteral("calendarPane"));
    // A zero-interval single-shot timer: several scheduleRefresh calls before the event loop runs
    // again collapse into one refresh.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CalendarPane::refresh);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_split = new DividedSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("calendarSplit"));
    m_split->setChildrenCollapsible(false);
    m_split->setHandleWidth(1);
    layout->addWidget(m_split);

    m_side = new CalendarSideColumn(*m_state, m_views.unscheduledRow, m_split);
    m_side->setMinimumWidth(kSideMinimumWidth);
    m_side->setMaximumWidth(kSideMaximumWidth);
    m_split->addWidget(m_side);
    m_main = buildMainColumn();
    m_main->setMinimumWidth(kMainMinimumWidth);
    m_split->addWidget(m_main);
    // Only the main column grows or shrinks when the pane is resized.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 1);
    // 1000 only gives the main column a large share; QSplitter scales the sizes to the space it
    // has.
    m_split->setSizes({ kSideIdealWidth, 1000 });

    for (auto signal : { &CalendarState::contentChanged, &CalendarState::modeChanged, &CalendarState::anchorChanged, &CalendarState::selectedFoldersChanged,
                         &CalendarState::includeCompletedChanged }) {
        connect(m_state, signal, this, &CalendarPane::scheduleRefresh);
    }
    // dataChanged drives both the refresh and the detail panel, while a selection change only
    // affects the panel.
    connect(&m_store, &Store::dataChanged, this, &CalendarPane::scheduleRefresh);
    connect(&m_store, &Store::dateReferenceChanged, this, &CalendarPane::scheduleRefresh);
    connect(&m_store, &Store::selectionChanged, this, &CalendarPane::updateDetailPanel);
    connect(&m_store, &Store::dataChanged, this, &CalendarPane::updateDetailPanel);
    connect(m_state, &CalendarState::agendaDateChanged, this, &CalendarPane::onAgendaDateChanged);
    connect(m_state, &CalendarState::showCreateChanged, this, &CalendarPane::onShowCreateChanged);
    // Read when a drag ends, from the widgets shown then: the timeline may have scrolled and the
    // body may have changed since the drag began.
    m_state->setFrameSource([this] { return CalendarFrames::collect(this); });

    // Refreshes at once rather than scheduling, so the title and body exist before the pane is
    // first shown.
    refresh();
    updateDetailPanel();
}

CalendarPane::~CalendarPane()
{
    // The frame source captures this pane, so it is cleared before the pane's children and members
    // are destroyed.
    m_state->setFrameSource({});
    m_state->detach();
}

QWidget *CalendarPane::buildMainColumn()
{
    auto *main = new QWidget(m_split);
    main->setObjectName(QStringLiteral("calendarMainColumn"));
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(main));
    column->addWidget(new SeparatorLine(0, main));
    // The holder is the fixed slot in the column, and refreshBody swaps bodies inside it.
    m_bodyHolder = new QWidget(main);
    m_bodyHolder->setObjectName(QStringLiteral("calendarBodyHolder"));
    auto *bodyLayout = new QVBoxLayout(m_bodyHolder);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // A stretch of 1 gives the body all the height the header and footer leave.
    column->addWidget(m_bodyHolder, 1);
    column->addWidget(buildFooter(main));
    return main;
}

QWidget *CalendarPane::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setObjectName(QStringLiteral("calendarHeader"));
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(28, 26, 28, 20);
    stack->setSpacing(16);

    auto *first = new QHBoxLayout();
    first->setSpacing(12);
    m_title = new PeriodTitle(header);
    m_title->setObjectName(QStringLiteral("calendarTitle"));
    first->addWidget(m_title, 1);
    m_newTask = new QPushButton(QStringLiteral("新建任务"), header);
    m_newTask->setObjectName(QStringLiteral("calendarNewTaskButton"));
    QFont buttonFont = m_newTask->font();
    buttonFont.setPixelSize(12);
    buttonFont.setWeight(QFont::Medium);
    m_newTask->setFont(buttonFont);
    m_newTask->setIcon(SymbolFont::shared().icon(QStringLiteral("plus"), 12, Qt::white));
    m_newTask->setToolTip(Shortcuts::helpText(QStringLiteral("新建任务"), Shortcuts::newTask()));
    m_newTask->setAutoDefault(false);
    ProminentButtonStyle::apply(m_newTask);
    // The anchor is read at click time, so creation starts in the period currently shown.
    connect(m_newTask, &QPushButton::clicked, m_state, [state = m_state] { state->openCreate(state->anchor(), false); });
    first->addWidget(m_newTask);
    stack->addLayout(first);

    auto *second = new QHBoxLayout();
    second->setSpacing(14);
    auto *picker = new SegmentedPicker(header);
    picker->setObjectName(QStringLiteral("calendarModePicker"));
    picker->setAccessibleName(QStringLiteral("日历视图"));
    picker->setFixedSize(144, 26);
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    auto *group = new QButtonGroup(picker);
    group->setExclusive(true);
    for (const auto &[label, mode] : kModes) {
        auto *button = new SegmentButton(label, picker);
        button->setObjectName(QStringLiteral("calendarMode_") + label);
        button->setAccessibleName(label);
        group->addButton(button);
        segments->addWidget(button);
        // Only the segment turning on sets the mode; the one the exclusive group turns off is
        // ignored.
        connect(button, &QAbstractButton::toggled, m_state, [state = m_state, mode = mode](bool on) {
            if (on) {
                state->setMode(mode);
            }
        });
        m_modeButtons.append(button);
    }
    second->addWidget(picker);
    second->addStretch(1);
    second->addSpacing(4);

    auto *navigation = new QHBoxLayout();
    navigation->setSpacing(5);
    m_previous = new SymbolButton(QStringLiteral("chevron.left"), QString(), header);
    m_previous->setObjectName(QStringLiteral("calendarPreviousButton"));
    m_next = new SymbolButton(QStringLiteral("chevron.right"), QString(), header);
    m_next->setObjectName(QStringLiteral("calendarNextButton"));
    for (const auto &[button, name] : { std::pair { m_previous, QStringLiteral("上一周期") }, std::pair { m_next, QStringLiteral("下一周期") } }) {
        button->setFixedSize(20, 20);
        button->setPixelSizes(16, 12);
        button->setToolTip(name);
        button->setAccessibleName(name);
        button->setFocusPolicy(Qt::TabFocus);
    }
    // The chevrons move the anchor one period back or forward.
    connect(m_previous, &QAbstractButton::clicked, m_state, [state = m_state] { state->step(-1); });
    connect(m_next, &QAbstractButton::clicked, m_state, [state = m_state] { state->step(1); });
    m_today = new QPushButton(QStringLiteral("今天"), header);
    m_today->setObjectName(QStringLiteral("calendarTodayButton"));
    QFont todayFont = m_today->font();
    todayFont.setPixelSize(12);
    m_today->setFont(todayFont);
    m_today->setAutoDefault(false);
    QuietButtonStyle::apply(m_today);
    connect(m_today, &QPushButton::clicked, m_state, &CalendarState::goToToday);
    navigation->addWidget(m_previous);
    navigation->addWidget(m_today);
    navigation->addWidget(m_next);
    second->addLayout(navigation);
    stack->addLayout(second);
    return header;
}

QWidget *CalendarPane::buildFooter(QWidget *parent)
{
    auto *footer = new QWidget(parent);
    footer->setObjectName(QStringLiteral("calendarFooter"));
    footer->setFixedHeight(30);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(10);
    row->addWidget(new Dot(footer));
    row->addWidget(new ToneLabel(QStringLiteral("拖动任务可调整日期与时间"), 10, QFont::Normal, ToneLabel::Tone::Secondary, footer));
    row->addStretch(1);
    row->addWidget(new ToneLabel(QStringLiteral("周一为一周起始"), 10, QFont::Normal, ToneLabel::Tone::Secondary, footer));
    return footer;
}

MonthView *CalendarPane::monthView() const
{
    // The cast is valid only because m_bodyIsMonth is always set together with m_body.
    return m_bodyIsMonth ? static_cast<MonthView *>(m_body) : nullptr;
}

void CalendarPane::scheduleRefresh()
{
    // Restarting a pending timer keeps a single tick.
    m_refreshTimer.start();
}

void CalendarPane::refreshNow()
{
    // Stops any pending tick so the refresh done here is not repeated.
    m_refreshTimer.stop();
    refresh();
}

void CalendarPane::refresh()
{
    // A refresh stops any pending tick of its own timer, since this call already covers it.
    m_refreshTimer.stop();
    m_title->setText(m_state->title());
    m_title->setAccessibleName(m_state->title());
    m_title->update();
    for (int i = 0; i < m_modeButtons.size(); ++i) {
        // The checked segment is synced from the state with that button's signals blocked, so
        // toggled does not call setMode back. The exclusive group unchecks the previous segment,
        // and the handler ignores that.
        if (kModes.at(i).second == m_state->mode() && !m_modeButtons.at(i)->isChecked()) {
            const QSignalBlocker blocker(m_modeButtons.at(i));
            m_modeButtons.at(i)->setChecked(true);
        }
    }
    refreshBody();
    m_side->refresh();
    // Emitted only after the title, body and side column are up to date.
    Q_EMIT refreshed();
}

void CalendarPane::refreshBody()
{
    const bool month = m_state->mode() == CalendarState::Mode::Month;
    // The same kind of body is kept: a month view refreshes itself in place, and a timeline body
    // is left untouched here.
    if (m_body && month == m_bodyIsMonth) {
        if (MonthView *view = monthView()) {
            view->refresh();
        }
        return;
    }
    // The body not shown is discarded; it may be running the handler that switched the mode.
    if (m_body) {
        // Hidden at once, so collect skips its frames even before deleteLater removes it.
        m_body->hide();
        m_bodyHolder->layout()->removeWidget(m_body);
        m_body->deleteLater();
    }
    m_bodyIsMonth = month;
    if (month) {
        m_body = new MonthView(*m_state, m_bodyHolder);
    } else if (m_views.timelineBody) {
        m_body = m_views.timelineBody(*m_state, m_bodyHolder);
    } else {
        m_body = new QWidget(m_bodyHolder);
        m_body->setObjectName(QStringLiteral("timelineBody"));
    }
    m_bodyHolder->layout()->addWidget(m_body);
    m_body->show();
}

void CalendarPane::updateDetailPanel()
{
    // The panel exists exactly while the store has a selected task.
    const bool wanted = m_store.selectedTask().has_value();
    if (wanted && !m_detail) {
        // The panel takes its ideal width from the main column, which keeps its minimum.
        m_detail = static_cast<TaskDetail *>(m_split->addSidePanel(
            [this](QSplitter *parent) {
                auto *detail = new TaskDetail(m_store, parent);
                detail->setObjectName(QStringLiteral("calendarTaskDetail"));
                detail->setMinimumWidth(kDetailMinimumWidth);
                detail->setMaximumWidth(kDetailMaximumWidth);
                return detail;
            },
            kMainMinimumWidth, kDetailIdealWidth));
    } else if (!wanted && m_detail) {
        m_split->removeSidePanel(m_detail);
        m_detail = nullptr;
    }
}

void CalendarPane::onAgendaDateChanged()
{
    // A cleared date closes any open sheet. Closing a shown dialog finishes it, and the finished
    // handler clears m_agenda.
    if (!m_state->agendaDate()) {
        if (m_agenda) {
            m_agenda->close();
        }
        return;
    }
    // A new date while the sheet is open does not open a second one.
    if (m_agenda) {
        return;
    }
    if (!m_views.agenda) {
        // No agenda to show: the request closes again, so the next one is a change.
        QTimer::singleShot(0, m_state, [state = m_state] { state->setAgendaDate(std::nullopt); });
        return;
    }
    QDialog *sheet = m_views.agenda(*m_state, window());
    // The sheet deletes itself when closed, and m_agenda is reset in finished, so the pointer
    // never outlives the dialog.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet is window-modal over the pane's top-level window, which is also its parent.
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this] {
        m_agenda = nullptr;
        // Clearing the date brings the state in line with the closed sheet, so the next request is
        // a change again.
        m_state->setAgendaDate(std::nullopt);
    });
    m_agenda = sheet;
    sheet->open();
}

void CalendarPane::onShowCreateChanged()
{
    if (!m_state->showCreate()) {
        if (m_editor) {
            // Closing finishes the dialog, and its finished handler clears m_editor and the
            // state's request.
            m_editor->close();
        }
        return;
    }
    if (m_editor) {
        return;
    }
    if (!m_views.editor) {
        // With no editor factory, the request is withdrawn on the next event-loop turn, so the
        // next request is a change.
        QTimer::singleShot(0, m_state, [state = m_state] { state->setShowCreate(false); });
        return;
    }
    QDialog *sheet = m_views.editor(*m_state, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, this, [this] {
        m_editor = nullptr;
        m_state->setShowCreate(false);
    });
    m_editor = sheet;
    sheet->open();
}

void CalendarPane::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden by itself rather than with its window: the root view is replacing the pane, which
    // must not answer the new-task signal raised in the same step.
    if (isHidden()) {
        m_state->detach();
    }
}

void CalendarPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Fills the whole pane with the text background, behind any child that does not paint its own.
    painter.fillRect(rect(), Color::textBackground());
}
