/*
 * Builds and runs a date chooser: the constructor lays out a header, quick picks, a month header,
 * a 42-cell day grid with a 12-cell month grid, and either a time section or a date-only hint,
 * then calls refresh(). State lives in m_draft, m_month and m_jumping; every pick or page move
 * changes it and calls refresh(), which rewrites each cell and ends in refreshBlocking() and
 * fitHeight(). A value leaves only through choose(), which m_committed limits to one chosen()
 * emission. Escape and Return are claimed in event(), caught on the time field by eventFilter()
 * and acted on in keyPressEvent().
 */
#include "dateselectionpanel.h"

#include "datepanelbutton.h"
#include "shell/checkbinding.h"
#include "shell/dateformat.h"
#include "shell/prominentbuttonstyle.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"
#include "shell/themetint.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Layout metrics in pixels, shared by the builders and paintEvent().
constexpr int kPadding = 16;
constexpr int kSectionSpacing = 12;
constexpr int kQuickPickSpacing = 7;
constexpr int kColumnSpacing = 3;
constexpr int kRowSpacing = 4;
constexpr int kMonthGridSpacing = 8;
constexpr int kWeekdayHeight = 20;
constexpr int kTimeFieldWidth = 62;
constexpr qreal kTimeFieldRadius = 7;

// A quick pick: shown label, symbol name, offset in calendar days from now, and the object name of
// its button.
struct QuickPick
{
    const char16_t *label;
    const char16_t *symbol;
    int days;
    const char *objectName;
};

// Offsets 0, 1 and 7; buildQuickPicks() makes one equally stretched button per entry, in this
// order.
constexpr QuickPick kQuickPicks[] = {
    { u"今天", u"sun.max", 0, "quickPickToday" },
    { u"明天", u"sunrise", 1, "quickPickTomorrow" },
    { u"一周后", u"calendar", 7, "quickPickWeek" },
};

// Copies the base font so each label keeps the panel's family and changes only pixel size and
// weight.
QFont pixelFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont result = base;
    result.setPixelSize(pixelSize);
    result.setWeight(weight);
    return result;
}

// Scales the colour's existing alpha rather than replacing it: an opaque colour with 0.045 ends at
// alpha 0.045, a half-transparent one at 0.0225.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

// Colours the label's text with the theme's secondary text colour through ThemeTint.
void setSecondaryText(QLabel *label)
{
    ThemeTint::apply(label, QPalette::WindowText, &ThemeColors::secondaryText);
}

} // namespace

DateSelectionPanel::DateSelectionPanel(const DateContext &context, Instant selection, bool includesTime, std::optional<Instant> minimum, const QString &title,
                                       QWidget *parent)
    : QWidget(parent)
    , m_context(context)
    , m_draft(selection)
    , m_includesTime(includesTime)
    , m_minimum(minimum)
    , m_title(title)
{
    const PlannerCalendar calendar = m_context.calendar();
    // A value without a calendar form (damaged data) opens on the current month.
    m_month = startOfMonth(selection, calendar).value_or(startOfMonth(m_context.now(), calendar).value_or(selection));

    setObjectName(QStringLiteral("dateSelectionPanel"));
    setAccessibleName(title);
    // Only the width is fixed; fitHeight() sizes the height.
    setFixedWidth(kWidth);
    // Strong focus lets the panel itself receive keys for keyPressEvent() when there is no time
    // field to act as focus proxy.
    setFocusPolicy(Qt::StrongFocus);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kSectionSpacing);
    buildHeader(column);
    buildQuickPicks(column);
    addDivider(column);
    buildMonthHeader(column);
    buildGrid(column);
    buildTimeSection(column);
    if (m_timeField) {
        // Set before refresh() so the first blocking check reads the selection's time; the
        // textChanged signal already runs refreshBlocking() here, after every widget it touches
        // exists.
        m_timeField->setText(formatDate(selection, QStringLiteral("HH:mm"), calendar));
        setFocusProxy(m_timeField);
    }
    // Until this call the day cells have no text and m_gridDays is empty.
    refresh();
}

void DateSelectionPanel::buildHeader(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *title = new QLabel(m_title, this);
    title->setObjectName(QStringLiteral("panelTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setFont(pixelFont(font(), 11, QFont::Medium));
    setSecondaryText(title);
    row->addWidget(title);
    row->addStretch(1);
    auto *close = new DatePanelButton(DatePanelButton::Kind::Symbol, this);
    close->setObjectName(QStringLiteral("closeDatePanel"));
    close->setSymbol(QStringLiteral("xmark"));
    close->setSymbolBox(11, 22);
    close->setSecondary(true);
    close->setToolTip(QStringLiteral("关闭日期选择"));
    close->setAccessibleName(QStringLiteral("关闭日期选择"));
    // Closing writes nothing: it only asks the owner to dismiss.
    connect(close, &QAbstractButton::clicked, this, &DateSelectionPanel::dismissRequested);
    row->addWidget(close);
    column->addLayout(row);
}

void DateSelectionPanel::buildQuickPicks(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(kQuickPickSpacing);
    for (const QuickPick &pick : kQuickPicks) {
        auto *button = new DatePanelButton(DatePanelButton::Kind::QuickPick, this);
        button->setObjectName(QLatin1String(pick.objectName));
        button->setText(QString::fromUtf16(pick.label));
        button->setSymbol(QString::fromUtf16(pick.symbol));
        button->setAccessibleName(button->text());
        const int days = pick.days;
        // Only the offset is captured; the target is computed from now at click time, and a
        // missing target makes the click do nothing.
        connect(button, &QAbstractButton::clicked, this, [this, days] {
            if (const auto target = quickPickTarget(days)) {
                pickDay(*target);
            }
        });
        row->addWidget(button, 1);
        // Kept so refresh() can disable picks whose day lies before the minimum.
        m_quickPicks.append({ button, days });
    }
    column->addLayout(row);
}

void DateSelectionPanel::buildMonthHeader(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(2);
    m_monthTitle = new DatePanelButton(DatePanelButton::Kind::Title, this);
    m_monthTitle->setObjectName(QStringLiteral("monthTitle"));
    m_monthTitle->setToolTip(QStringLiteral("跳转到指定月份"));
    m_monthTitle->setAccessibleName(QStringLiteral("跳转到指定月份"));
    // The title toggles between the day grid and the month grid.
    connect(m_monthTitle, &QAbstractButton::clicked, this, [this] { setJumping(!m_jumping); });
    row->addWidget(m_monthTitle);
    row->addStretch(1);
    m_previous = new DatePanelButton(DatePanelButton::Kind::Symbol, this);
    m_previous->setObjectName(QStringLiteral("previousPage"));
    m_previous->setSymbol(QStringLiteral("chevron.left"));
    m_previous->setSymbolBox(16, 28);
    // The step size is read from m_jumping at click time, so these connections serve both modes.
    connect(m_previous, &QAbstractButton::clicked, this, &DateSelectionPanel::showPreviousPage);
    row->addWidget(m_previous);
    m_next = new DatePanelButton(DatePanelButton::Kind::Symbol, this);
    m_next->setObjectName(QStringLiteral("nextPage"));
    m_next->setSymbol(QStringLiteral("chevron.right"));
    m_next->setSymbolBox(16, 28);
    connect(m_next, &QAbstractButton::clicked, this, &DateSelectionPanel::showNextPage);
    row->addWidget(m_next);
    column->addLayout(row);
}

void DateSelectionPanel::buildGrid(QVBoxLayout *column)
{
    auto *days = new QWidget(this);
    m_dayPage = days;
    auto *dayGrid = new QGridLayout(days);
    dayGrid->setContentsMargins(0, 0, 0, 0);
    dayGrid->setHorizontalSpacing(kColumnSpacing);
    dayGrid->setVerticalSpacing(kRowSpacing);
    const QStringList weekdays = {
        QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
        QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日"),
    };
    for (int column = 0; column < 7; ++column) {
        auto *label = new QLabel(weekdays.at(column), days);
        label->setAlignment(Qt::AlignCenter);
        label->setFixedHeight(kWeekdayHeight);
        label->setMinimumWidth(10);
        label->setFont(pixelFont(font(), 10, QFont::Medium));
        setSecondaryText(label);
        dayGrid->addWidget(label, 0, column);
        // Equal stretch on all seven columns makes the day cells share the width evenly.
        dayGrid->setColumnStretch(column, 1);
    }
    // 42 cells fill six rows of seven below the weekday row: index 15 lands in row 1 + 15 / 7 = 3,
    // column 15 % 7 = 1.
    for (int index = 0; index < 42; ++index) {
        auto *cell = new DatePanelButton(DatePanelButton::Kind::Day, days);
        cell->setObjectName(QStringLiteral("day%1").arg(index));
        // Checked is the selected trait for screen readers, whose "Toggle" never clicks: a change
        // of the check state by any means picks the day, and the cell then shows the draft again.
        CheckBinding::bindChoice(
            cell, this,
            [this, index] {
                // The grid can hold fewer than 42 days; cells past its end are hidden by refresh()
                // and do nothing here.
                if (index < m_gridDays.size()) {
                    pickDay(m_gridDays.at(index));
                }
            },
            [cell] { return cell->isSelected(); });
        dayGrid->addWidget(cell, 1 + index / 7, index % 7);
        m_dayCells.append(cell);
    }
    column->addWidget(days);

    auto *months = new QWidget(this);
    m_monthPage = months;
    auto *monthGrid = new QGridLayout(months);
    monthGrid->setContentsMargins(0, 0, 0, 0);
    monthGrid->setHorizontalSpacing(kMonthGridSpacing);
    monthGrid->setVerticalSpacing(kMonthGridSpacing);
    for (int month = 1; month <= 12; ++month) {
        auto *cell = new DatePanelButton(DatePanelButton::Kind::Month, months);
        cell->setObjectName(QStringLiteral("month%1").arg(month));
        cell->setText(QString::number(month) + QStringLiteral("月"));
        cell->setAccessibleName(cell->text());
        connect(cell, &QAbstractButton::clicked, this, [this, month] { pickMonth(month); });
        // Four rows of three: month 7 goes to row (7 - 1) / 3 = 2, column (7 - 1) % 3 = 0.
        monthGrid->addWidget(cell, (month - 1) / 3, (month - 1) % 3);
        m_monthCells.append(cell);
    }
    for (int column = 0; column < 3; ++column) {
        monthGrid->setColumnStretch(column, 1);
    }
    column->addWidget(months);
}

void DateSelectionPanel::buildTimeSection(QVBoxLayout *column)
{
    // Date-only panels create no time field, blocking label, draft label or confirm button; those
    // pointers stay null, and refresh() and refreshBlocking() check before touching them.
    if (!m_includesTime) {
        auto *hint = new QLabel(QStringLiteral("选择日期即可完成"), this);
        hint->setObjectName(QStringLiteral("dateOnlyHint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setFont(pixelFont(font(), 10));
        setSecondaryText(hint);
        column->addWidget(hint);
        return;
    }
    addDivider(column);

    auto *timeRow = new QHBoxLayout;
    timeRow->setSpacing(8);
    auto *label = new SymbolLabel(QStringLiteral("clock"), QStringLiteral("时间"), this);
    label->setPixelSize(12);
    label->setColor(&ThemeColors::secondaryText);
    label->setAccessibleName(QString());
    timeRow->addWidget(label);
    timeRow->addStretch(1);
    m_timeField = new QLineEdit(this);
    m_timeField->setObjectName(QStringLiteral("timeField"));
    m_timeField->setAccessibleName(QStringLiteral("时刻，24小时制"));
    m_timeField->setPlaceholderText(QStringLiteral("09:30"));
    m_timeField->setFrame(false);
    m_timeField->setAlignment(Qt::AlignCenter);
    m_timeField->setFont(pixelFont(font(), 13, QFont::Medium));
    // The rounded field is painted by the panel behind the transparent editor.
    QPalette palette = m_timeField->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_timeField->setPalette(palette);
    // Height follows the font: a 15-pixel line gives a 27-pixel field.
    m_timeField->setFixedSize(kTimeFieldWidth, m_timeField->fontMetrics().height() + 12);
    // Lets eventFilter() see Escape before the editor handles it.
    m_timeField->installEventFilter(this);
    // Each keystroke re-evaluates blocking, so the confirm button and message follow the typed
    // text.
    connect(m_timeField, &QLineEdit::textChanged, this, &DateSelectionPanel::refreshBlocking);
    timeRow->addWidget(m_timeField);
    column->addLayout(timeRow);

    m_blockingLabel = new QLabel(this);
    m_blockingLabel->setObjectName(QStringLiteral("blockingMessage"));
    m_blockingLabel->setTextFormat(Qt::PlainText);
    m_blockingLabel->setFont(pixelFont(font(), 11));
    column->addWidget(m_blockingLabel);

    auto *confirmRow = new QHBoxLayout;
    confirmRow->setSpacing(8);
    m_draftLabel = new QLabel(this);
    m_draftLabel->setObjectName(QStringLiteral("draftDate"));
    m_draftLabel->setFont(pixelFont(font(), 11));
    setSecondaryText(m_draftLabel);
    confirmRow->addWidget(m_draftLabel);
    confirmRow->addStretch(1);
    m_confirm = new QPushButton(QStringLiteral("确定"), this);
    m_confirm->setObjectName(QStringLiteral("confirmDate"));
    // The look of the default button only: Return reaches confirm() through keyPressEvent,
    // the one path for it.
    m_confirm->setDefault(true);
    m_confirm->setAutoDefault(false);
    // Tab focus only, so a mouse click on the button does not take focus from the time field.
    m_confirm->setFocusPolicy(Qt::TabFocus);
    ProminentButtonStyle::apply(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, &DateSelectionPanel::confirm);
    confirmRow->addWidget(m_confirm);
    column->addLayout(confirmRow);
}

QWidget *DateSelectionPanel::addDivider(QVBoxLayout *column)
{
    // Painted by the panel; the widget only reserves the line.
    auto *divider = new QWidget(this);
    divider->setFixedHeight(1);
    column->addWidget(divider);
    // Remembered so paintEvent() can fill each divider's geometry with the separator colour.
    m_dividers.append(divider);
    return divider;
}

QString DateSelectionPanel::timeText() const
{
    return m_timeField ? m_timeField->text() : QString();
}

std::optional<Instant> DateSelectionPanel::resolvedDate() const
{
    if (!m_includesTime) {
        // Without a time of day the result is the draft itself and never empty.
        return m_draft;
    }
    // The typed text is combined with the draft's day; the draft's own time of day plays no part
    // here.
    return parseTimeOfDay(timeText(), m_draft, m_context.calendar());
}

bool DateSelectionPanel::isBlocked() const
{
    const auto resolved = resolvedDate();
    // Strict comparison: a result equal to the minimum is allowed.
    return !resolved || (m_minimum && *resolved < *m_minimum);
}

QString DateSelectionPanel::blockingMessage() const
{
    if (!isBlocked()) {
        return {};
    }
    // Blocked with a resolved value can only mean earlier than the minimum, which is the second
    // message.
    if (!resolvedDate()) {
        return QStringLiteral("请输入有效时间，如 09:30");
    }
    return QStringLiteral("结束时间不能早于开始时间");
}

bool DateSelectionPanel::isBeforeMinimumDay(Instant day) const
{
    if (!m_minimum) {
        return false;
    }
    const PlannerCalendar calendar = m_context.calendar();
    const auto dayStart = calendar.startOfDay(day);
    const auto minimumStart = calendar.startOfDay(*m_minimum);
    // Compares day starts, so the minimum's own day is not before it: with a minimum of 14:00 on
    // the 5th, the 5th is allowed. If either start cannot be computed the day is not treated as
    // before.
    return dayStart && minimumStart && *dayStart < *minimumStart;
}

std::optional<Instant> DateSelectionPanel::quickPickTarget(int days) const
{
    const PlannerCalendar calendar = m_context.calendar();
    const Instant now = m_context.now();
    const auto day = calendar.dayOf(now);
    const auto time = calendar.timeOf(now);
    // Without a calendar form of now there is no target, and refresh() disables the button.
    if (!day || !time) {
        return std::nullopt;
    }
    // Keeps the current wall-clock time: 21:15 today with days 7 gives the day a week later at
    // 21:15.
    return calendar.dateAt(day->addDays(days), *time);
}

void DateSelectionPanel::pickDay(Instant day)
{
    // After a commit the panel ignores further picks, so a second click cannot change the emitted
    // value.
    if (m_committed) {
        return;
    }
    const PlannerCalendar calendar = m_context.calendar();
    const auto time = calendar.timeOf(m_draft);
    const auto date = calendar.dayOf(day);
    // Keeps the draft's hour and minute and drops its seconds; a draft with no time form gets
    // 00:00.
    const auto draft = date ? calendar.dateAt(*date, QTime(time ? time->hour() : 0, time ? time->minute() : 0)) : std::nullopt;
    const auto month = startOfMonth(day, calendar);
    if (!draft || !month) {
        // The calendar cannot place this day (never for a day of the grid); leave the draft alone.
        return;
    }
    m_draft = *draft;
    m_month = *month;
    // The check uses the typed time on the new day. Example: minimum 14:00 on the 5th, field
    // 09:30, pick the 5th: 09:30 is earlier, so the draft becomes the minimum and the field shows
    // 14:00.
    const auto resolved = resolvedDate();
    if (m_minimum && resolved && *resolved < *m_minimum) {
        m_draft = *m_minimum;
        if (m_timeField) {
            // Rewriting the field also runs refreshBlocking() through textChanged.
            m_timeField->setText(formatDate(*m_minimum, QStringLiteral("HH:mm"), calendar));
        }
    }
    // Refreshed before choosing, so the grid shows the picked day when chosen() fires.
    refresh();
    if (!m_includesTime) {
        // A date-only pick commits at once with the possibly raised draft.
        choose(m_draft);
    }
}

void DateSelectionPanel::confirm()
{
    const auto resolved = resolvedDate();
    // isBlocked() already covers an empty result; the second test keeps the dereference below
    // guarded on its own.
    if (isBlocked() || !resolved) {
        return;
    }
    choose(*resolved);
}

void DateSelectionPanel::choose(Instant value)
{
    if (m_committed) {
        return;
    }
    // Set before emitting, so a handler that calls back into pickDay() or confirm() cannot emit a
    // second time.
    m_committed = true;
    Q_EMIT chosen(value);
}

std::optional<Instant> DateSelectionPanel::moved(Instant month, int months) const
{
    const PlannerCalendar calendar = m_context.calendar();
    const auto day = calendar.dayOf(month);
    if (!day) {
        return std::nullopt;
    }
    // Steps from the first of the month, so no end-of-month clamping occurs: 31 January plus one
    // month gives 1 February.
    const QDate first = QDate(day->year(), day->month(), 1).addMonths(months);
    return first.isValid() ? calendar.startOfDay(first) : std::nullopt;
}

void DateSelectionPanel::showPreviousPage()
{
    // In jump mode a page is twelve months; a month that cannot be computed leaves the page
    // unchanged.
    if (const auto month = moved(m_month, m_jumping ? -12 : -1)) {
        m_month = *month;
        refresh();
    }
}

void DateSelectionPanel::showNextPage()
{
    if (const auto month = moved(m_month, m_jumping ? 12 : 1)) {
        m_month = *month;
        refresh();
    }
}

void DateSelectionPanel::setJumping(bool jumping)
{
    m_jumping = jumping;
    refresh();
}

void DateSelectionPanel::pickMonth(int month)
{
    const PlannerCalendar calendar = m_context.calendar();
    const auto shown = calendar.dayOf(m_month);
    // Guards direct calls with an out-of-range month; grid clicks always pass 1 to 12.
    if (!shown || month < 1 || month > 12) {
        return;
    }
    // If the month's start cannot be computed the shown month stays, but jump mode still ends.
    if (const auto first = calendar.startOfDay(QDate(shown->year(), month, 1))) {
        m_month = *first;
    }
    m_jumping = false;
    refresh();
}

void DateSelectionPanel::refresh()
{
    const PlannerCalendar calendar = m_context.calendar();
    const Instant now = m_context.now();

    // Recomputed from now on each refresh, so quick pick availability follows the clock and the
    // minimum.
    for (const auto &[button, days] : std::as_const(m_quickPicks)) {
        const auto target = quickPickTarget(days);
        button->setEnabled(target && !isBeforeMinimumDay(*target));
    }

    const QString monthText = formatDate(m_month, m_jumping ? QStringLiteral("yyyy年") : QStringLiteral("yyyy年M月"), calendar);
    m_monthTitle->setText(monthText);
    m_monthTitle->setAccessibleDescription(monthText);
    // The title's text width changes with the mode, so its size hint must be re-read by the
    // layout.
    m_monthTitle->updateGeometry();
    const QString previous = m_jumping ? QStringLiteral("上一年") : QStringLiteral("上个月");
    const QString next = m_jumping ? QStringLiteral("下一年") : QStringLiteral("下个月");
    m_previous->setToolTip(previous);
    m_previous->setAccessibleName(previous);
    m_next->setToolTip(next);
    m_next->setAccessibleName(next);
    m_dayPage->setVisible(!m_jumping);
    m_monthPage->setVisible(m_jumping);
    // Runs after the page switch so a popup shrinks to the shorter month grid.
    fitHeight();

    const auto draftDay = calendar.dayOf(m_draft);
    const auto today = calendar.dayOf(now);
    const auto shownMonth = calendar.dayOf(m_month);
    // Rebuilt on each refresh; day cell clicks index into this list.
    m_gridDays = monthGridDays(m_month, calendar);
    for (int index = 0; index < m_dayCells.size(); ++index) {
        DatePanelButton *cell = m_dayCells.at(index);
        if (index >= m_gridDays.size()) {
            cell->setVisible(false);
            continue;
        }
        const Instant day = m_gridDays.at(index);
        const auto date = calendar.dayOf(day);
        // A day whose calendar form is missing counts as outside the month and is dimmed.
        const bool inMonth = date && shownMonth && date->year() == shownMonth->year() && date->month() == shownMonth->month();
        cell->setVisible(true);
        cell->setText(formatDate(day, QStringLiteral("d"), calendar));
        cell->setAccessibleName(formatDate(day, QStringLiteral("yyyy年M月d日 EEEE"), calendar));
        // Compared as days, so the draft's time of day does not matter; the leading date test
        // stops two empty optionals from comparing equal and marking a cell.
        cell->setDayState(date && date == draftDay, date && date == today, inMonth);
        // Days before the minimum's day cannot be picked.
        cell->setEnabled(!isBeforeMinimumDay(day));
    }
    for (int index = 0; index < m_monthCells.size(); ++index) {
        // Marks the cell whose number matches the shown month, index 0 being month 1.
        m_monthCells.at(index)->setCurrent(shownMonth && shownMonth->month() == index + 1);
    }
    if (m_draftLabel) {
        m_draftLabel->setText(formatDate(m_draft, QStringLiteral("M月d日 EEEE"), calendar));
    }
    // Runs last so the confirm state matches the draft just shown.
    refreshBlocking();
}

void DateSelectionPanel::refreshBlocking()
{
    if (!m_includesTime) {
        return;
    }
    const QString message = blockingMessage();
    ThemeTint::apply(m_blockingLabel, QPalette::WindowText, &ThemeColors::red);
    m_blockingLabel->setText(message);
    m_blockingLabel->setVisible(!message.isEmpty());
    // Confirm is enabled exactly when there is no message to show.
    m_confirm->setEnabled(message.isEmpty());
    fitHeight();
}

void DateSelectionPanel::fitHeight()
{
    // As a popup it is exactly as tall as what it shows: it shrinks in the jump mode and grows
    // with the blocking message. The width stays fixed.
    if (isWindow()) {
        // Only a top-level popup resizes itself; when embedded, the parent layout decides the
        // height.
        adjustSize();
    }
}

bool DateSelectionPanel::event(QEvent *event)
{
    // Escape and Return belong to the panel while it is open, not to a shortcut of the window
    // behind it.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting the override makes Qt deliver these keys as key presses to the panel
            // instead of firing a shortcut of the window behind it.
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool DateSelectionPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The time field would keep Escape to itself in some input states; the panel closes anyway.
    if (watched == m_timeField && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        // Returning true keeps the editor from handling the key at all.
        Q_EMIT dismissRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DateSelectionPanel::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        Q_EMIT dismissRequested();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A date-only panel has nothing to confirm because picking a day commits, but Return is
        // still consumed.
        if (m_includesTime) {
            confirm();
        }
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void DateSelectionPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Emitted on every hide, including the one after a commit, so owners cannot treat it as a
    // dismissal.
    Q_EMIT closed();
}

void DateSelectionPanel::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    // The background goes first; dividers and the field backdrop are painted over it.
    painter.fillRect(rect(), colors.textBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const QWidget *divider : std::as_const(m_dividers)) {
        painter.fillRect(divider->geometry(), colors.separator);
    }
    if (m_timeField) {
        QPainterPath field;
        field.addRoundedRect(QRectF(m_timeField->geometry()), kTimeFieldRadius, kTimeFieldRadius);
        // A faint tint of the text colour at 4.5 percent of its alpha, drawn behind the line edit
        // made transparent in buildTimeSection().
        painter.fillPath(field, withAlpha(palette().color(QPalette::WindowText), 0.045));
    }
    if (isWindow()) {
        // The popup's edge: a window of its own has no frame from the panel behind it.
        painter.setPen(QPen(colors.separator, 1));
        painter.setBrush(Qt::NoBrush);
        // Insetting by half a pixel puts the 1-pixel pen on the widget's outermost pixel row
        // instead of half outside it.
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}
