/*
 * Draws and drives a small month picker: a header with the month's name, two paging arrows, a
 * weekday row and a fixed pool of 42 day buttons laid out seven to a row. The selected date
 * (m_date) and an optional paged month (m_month) together decide the shown page. refresh reads
 * that page's days from the store's calendar and rewrites each button's day, flags, tooltip and
 * accessible name, hiding any button past the page's days. Paging changes only the shown month,
 * while setDate drops the paging. A click on a day button emits dateChosen with the day that
 * button last received.
 */
#include "minicalendar.h"

#include "data/model/plannercalendar.h"
#include "data/store/store.h"
#include "shell/dateformat.h"
#include "shell/symbolbutton.h"
#include "shell/themecolors.h"
#include "shell/tonelabel.h"

#include <QLabel>
#include <QPainter>

#include <cmath>

namespace {

// Monday-first headings, in the grid's column order; the constructor makes one label per entry.
const QStringList kWeekdays = { QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"), QStringLiteral("四"),
                                QStringLiteral("五"), QStringLiteral("六"), QStringLiteral("日") };
// Header band and the gap below it; gridTop adds them, so the weekday row starts at 29 px.
constexpr int kHeaderHeight = 20;
constexpr int kHeaderSpacing = 9;

// Scales the colour's existing alpha rather than replacing it: a colour at alpha 0.5 given opacity
// 0.4 ends at alpha 0.2.
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

MiniDayButton::MiniDayButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("miniCalendarDay"));
    // Tab focus only, so a mouse click does not give the day focus and the focus ring in
    // paintEvent appears only after keyboard navigation.
    setFocusPolicy(Qt::TabFocus);
}

// The caller formats the number; this only stores the state and schedules a repaint.
void MiniDayButton::setDay(Instant day, const QString &number, bool selected, bool today, bool inMonth)
{
    m_day = day;
    m_selected = selected;
    m_today = today;
    m_inMonth = inMonth;
    setText(number);
    update();
}

void MiniDayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &colors = ThemeColors::current();
    // The circle is the largest square centred in the button: in a 26×23 button it is 23 px wide
    // and starts 1.5 px from the left.
    const double side = qMin(width(), height());
    const QRectF circle(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    QColor textColor = m_inMonth ? colors.text : withOpacity(colors.secondaryText, 0.4);
    // Selection wins over today: a selected today shows only the solid accent circle with white
    // text.
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.accent);
        painter.drawEllipse(circle);
        textColor = Qt::white;
    } else if (m_today) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(colors.accent, 0.1));
        painter.drawEllipse(circle);
    }
    QFont font = this->font();
    font.setPixelSize(10);
    font.setWeight(m_selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
    // The ring is inset half a pixel so the 1 px pen stays inside the circle.
    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

MiniCalendar::MiniCalendar(Store &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_date(store.now())
    , m_header(new QLabel(this))
    , m_previous(new SymbolButton(QStringLiteral("chevron.left"), QString(), this))
    , m_next(new SymbolButton(QStringLiteral("chevron.right"), QString(), this))
{
    setObjectName(QStringLiteral("miniCalendar"));
    setAccessibleName(QStringLiteral("月历"));
    QFont headerFont = m_header->font();
    headerFont.setPixelSize(12);
    headerFont.setWeight(QFont::Medium);
    m_header->setFont(headerFont);
    m_header->setTextFormat(Qt::PlainText);
    m_header->setObjectName(QStringLiteral("miniCalendarTitle"));

    for (SymbolButton *button : { m_previous, m_next }) {
        button->setPixelSizes(14, 12);
        button->setFocusPolicy(Qt::TabFocus);
    }
    m_previous->setObjectName(QStringLiteral("miniCalendarPrevious"));
    m_previous->setAccessibleName(QStringLiteral("上个月"));
    m_previous->setToolTip(QStringLiteral("上个月"));
    m_next->setObjectName(QStringLiteral("miniCalendarNext"));
    m_next->setAccessibleName(QStringLiteral("下个月"));
    m_next->setToolTip(QStringLiteral("下个月"));
    // Arrows page the shown month only; the selected date stays where it is.
    connect(m_previous, &QAbstractButton::clicked, this, [this] { page(-1); });
    connect(m_next, &QAbstractButton::clicked, this, [this] { page(1); });

    for (const QString &weekday : kWeekdays) {
        auto *label = new ToneLabel(weekday, 9, QFont::Normal, ToneLabel::Tone::Tertiary, this);
        label->setAlignment(Qt::AlignCenter);
        m_weekdays.append(label);
    }
    // Six rows of seven, matching the 42 days pageDays returns; the buttons are made once and
    // refresh reuses them.
    for (int i = 0; i < 42; ++i) {
        auto *button = new MiniDayButton(this);
        // The lambda reads the button's day at click time, so it reports whatever day the last
        // refresh gave it.
        connect(button, &QAbstractButton::clicked, this, [this, button] { Q_EMIT dateChosen(button->day()); });
        m_days.append(button);
    }
    connect(&m_store, &Store::dateReferenceChanged, this, &MiniCalendar::refresh);
    refresh();
}

void MiniCalendar::setDate(Instant date)
{
    // Clearing the paged month sends the page back to the new date's month even when the user had
    // paged away.
    m_date = date;
    m_month.reset();
    refresh();
}

QList<Instant> MiniCalendar::pageDays() const
{
    return monthGridDays(shownDate(), m_store.calendar());
}

void MiniCalendar::page(int direction)
{
    // Steps from the shown page, not from m_date, so repeated clicks keep moving: with March
    // shown, two clicks back show January.
    const PlannerCalendar calendar = m_store.calendar();
    const Instant shown = shownDate();
    const auto day = calendar.dayOf(shown);
    const auto time = calendar.timeOf(shown);
    // If the calendar cannot split the shown instant into a day and a time of day, paging does
    // nothing.
    if (!day || !time) {
        return;
    }
    // Only the sign of direction counts, and the time of day is kept; if dateAt finds no instant
    // for the new day, the page stays as it is.
    if (const auto moved = calendar.dateAt(day->addMonths(direction < 0 ? -1 : 1), *time)) {
        m_month = *moved;
        refresh();
    }
}

QString MiniCalendar::headerText() const
{
    return formatDate(shownDate(), QStringLiteral("yyyy年M月"), m_store.calendar());
}

void MiniCalendar::refresh()
{
    const PlannerCalendar calendar = m_store.calendar();
    m_header->setText(headerText());
    const QList<Instant> days = pageDays();
    const auto shownDay = calendar.dayOf(shownDate());
    const auto selectedDay = calendar.dayOf(m_date);
    // Buttons past the page's days are hidden rather than deleted, so a later refresh can show
    // them again.
    for (int i = 0; i < m_days.size(); ++i) {
        MiniDayButton *button = m_days.at(i);
        if (i >= days.size()) {
            button->hide();
            continue;
        }
        const Instant day = days.at(i);
        const auto date = calendar.dayOf(day);
        // Days of neighbouring months on the page compare unequal in year or month and are drawn
        // dimmed; a day the calendar cannot resolve counts as outside.
        const bool inMonth = date && shownDay && date->year() == shownDay->year() && date->month() == shownDay->month();
        // Selection compares calendar days, so the time of day of m_date does not matter; an
        // unresolvable day is never selected.
        button->setDay(day, formatDate(day, QStringLiteral("d"), calendar), date && date == selectedDay, m_store.isToday(day), inMonth);
        const QString full = formatDate(day, QStringLiteral("yyyy年M月d日"), calendar);
        button->setToolTip(full);
        button->setAccessibleName(full);
        button->show();
    }
}

int MiniCalendar::gridTop() const
{
    return kHeaderHeight + kHeaderSpacing;
}

QSize MiniCalendar::sizeHint() const
{
    // Header and gap 29, weekday row 20, then six rows at 23 + 4: 29 + 20 + 6 × 27 = 211 px, which
    // is exactly where place puts the bottom of the last row.
    return { 188, gridTop() + kWeekdayHeight + 6 * (kDayHeight + kRowSpacing) };
}

QSize MiniCalendar::minimumSizeHint() const
{
    // At least 10 px per column, and never shorter than the full grid.
    return { 7 * 10, sizeHint().height() };
}

void MiniCalendar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void MiniCalendar::place()
{
    // Arrows are 20 px wide with previous 4 px left of next; the header text ends 4 px before the
    // previous arrow.
    const int arrow = 20;
    m_next->setGeometry(width() - arrow, 0, arrow, kHeaderHeight);
    m_previous->setGeometry(width() - 2 * arrow - 4, 0, arrow, kHeaderHeight);
    m_header->setGeometry(0, 0, qMax(0, width() - 2 * arrow - 8), kHeaderHeight);
    // Column edges are rounded up from a fractional width so the columns tile without gaps: at 188
    // px each column is about 26.86 px, so column 0 spans 0–27 and column 1 spans 27–54.
    const double column = width() / 7.0;
    for (int col = 0; col < m_weekdays.size(); ++col) {
        const int left = int(std::ceil(col * column));
        const int right = int(std::ceil((col + 1) * column));
        m_weekdays.at(col)->setGeometry(left, gridTop(), right - left, kWeekdayHeight);
    }
    // The first day row sits one row spacing below the weekday row, and each further row is 27 px
    // lower.
    const int top = gridTop() + kWeekdayHeight + kRowSpacing;
    for (int i = 0; i < m_days.size(); ++i) {
        const int row = i / 7;
        const int col = i % 7;
        const int left = int(std::ceil(col * column));
        const int right = int(std::ceil((col + 1) * column));
        m_days.at(i)->setGeometry(left, top + row * (kDayHeight + kRowSpacing), right - left, kDayHeight);
    }
}
