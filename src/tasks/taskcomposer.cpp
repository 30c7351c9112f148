/*
 * Builds the quick-add card and keeps its timing state in step with the strip below the title. The
 * strip's signals write mode, all-day, date and end into the composer's members, and the composer
 * pushes dates back into the strip, so both show one state. The date starts at the store's now
 * with the end one hour later, and followDateReference moves both to the reference day until the
 * user picks through the strip. Adding hands the typed title and timing() to the store and clears
 * the field only when the store accepts. The card paints its own rounded fill and a border that
 * turns accent-coloured while the title field has focus.
 */
#include "taskcomposer.h"

#include "data/core/text.h"
#include "data/model/tasktiming.h"
#include "data/store/store.h"
#include "datecontext.h"
#include "shell/prominentbuttonstyle.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"
#include "tasktimingstrip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 15;
constexpr int kRowSpacing = 12;
constexpr int kTitleSpacing = 10;
constexpr qreal kRadius = 12;
// Seconds in an hour: the default length of a range, so the end starts one hour after the date.
constexpr double kHour = 3600;
constexpr int kPlusSize = 18;

// Scales the colour's existing alpha instead of replacing it: an accent at alpha 0.8 with a factor
// of 0.45 ends at 0.36.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
    return colour;
}

} // namespace

TaskComposer::TaskComposer(Store &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_date(store.now())
    , m_end(store.now().addingSeconds(kHour))
    , m_titleField(new QLineEdit(this))
    , m_addButton(new QPushButton(QStringLiteral("添加"), this))
    , m_strip(new TaskTimingStrip(DateContext::of(store), this))
{
    setObjectName(QStringLiteral("taskComposer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kRowSpacing);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(kTitleSpacing);
    auto *plus = new SymbolLabel(QStringLiteral("plus.circle.fill"), QString(), this);
    plus->setPixelSize(kPlusSize);
    plus->setFixedWidth(kPlusSize);
    plus->setColor(&ThemeColors::accent);
    // Empty name: the plus symbol is decoration beside a field that carries its own accessible
    // name.
    plus->setAccessibleName(QString());
    titleRow->addWidget(plus);

    m_titleField->setObjectName(QStringLiteral("composerTitle"));
    m_titleField->setAccessibleName(QStringLiteral("新任务标题"));
    m_titleField->setPlaceholderText(QStringLiteral("添加任务…"));
    m_titleField->setFrame(false);
    QFont titleFont = font();
    titleFont.setPixelSize(14);
    m_titleField->setFont(titleFont);
    QPalette fieldPalette = m_titleField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_titleField->setPalette(fieldPalette);
    // The filter lets the card repaint its border when the title field gains or loses focus.
    m_titleField->installEventFilter(this);
    titleRow->addWidget(m_titleField, 1);

    m_addButton->setObjectName(QStringLiteral("composerAdd"));
    m_addButton->setToolTip(QStringLiteral("添加任务 · 回车"));
    QFont addFont = font();
    addFont.setPixelSize(12);
    addFont.setWeight(QFont::DemiBold);
    m_addButton->setFont(addFont);
    // Return reaches the add through the field's returnPressed only.
    m_addButton->setAutoDefault(false);
    // Tab focus only: a click on "添加" leaves the keyboard focus in the title field.
    m_addButton->setFocusPolicy(Qt::TabFocus);
    // Starts disabled; the textChanged connection below enables it once the title is not blank.
    m_addButton->setEnabled(false);
    ProminentButtonStyle::apply(m_addButton);
    titleRow->addWidget(m_addButton);
    column->addLayout(titleRow);
    column->addWidget(m_strip);

    // Runs on every text change, including the clear() after a successful add, which disables the
    // button again.
    connect(m_titleField, &QLineEdit::textChanged, this, [this](const QString &text) { m_addButton->setEnabled(!Text::isBlank(text)); });
    connect(m_titleField, &QLineEdit::returnPressed, this, &TaskComposer::addTaskFromList);
    connect(m_addButton, &QPushButton::clicked, this, &TaskComposer::addTaskFromList);

    connect(m_strip, &TaskTimingStrip::modeChosen, this, [this](const QString &mode) { m_mode = mode; });
    connect(m_strip, &TaskTimingStrip::allDayChosen, this, [this](bool allDay) { m_allDay = allDay; });
    // Picking through the strip is what stops the date following the reference day.
    connect(m_strip, &TaskTimingStrip::dateChosen, this, [this](Instant date) {
        m_choseDate = true;
        setDate(date);
    });
    connect(m_strip, &TaskTimingStrip::endChosen, this, [this](Instant end) {
        m_choseDate = true;
        setEnd(end);
    });
    connect(&m_store, &Store::dateReferenceChanged, this, [this] { followDateReference(m_store.dateReference()); });

    // The strip first shows the composer's own defaults (deadline, all day, now and an hour
    // later), so it matches the members before any signal arrives.
    m_strip->setMode(m_mode);
    m_strip->setAllDay(m_allDay);
    m_strip->setDate(m_date);
    m_strip->setEnd(m_end);
    // Applied once now and again on each dateReferenceChanged; it does nothing once the user has
    // picked a date.
    followDateReference(m_store.dateReference());
}

QString TaskComposer::title() const
{
    return m_titleField->text();
}

TaskTiming TaskComposer::timing() const
{
    // Only the mode string decides; any value other than "deadline" or "range" gives an
    // unscheduled timing. A deadline takes no end, so m_end matters only for a range.
    if (m_mode == QStringLiteral("deadline")) {
        return TaskTiming::deadline(m_date, m_allDay);
    }
    if (m_mode == QStringLiteral("range")) {
        return TaskTiming::range(m_date, m_end, m_allDay);
    }
    return TaskTiming::unscheduled();
}

void TaskComposer::focusTitle()
{
    m_titleField->setFocus(Qt::OtherFocusReason);
}

void TaskComposer::addTaskFromList()
{
    // The store trims the title, ignores a blank one and reports its own refusals.
    if (!m_store.addTask(m_titleField->text(), timing())) {
        // Refused (blank title, or the store reported why): keep the title for a retry.
        return;
    }
    // clear() also disables the add button through textChanged; the focus returns so the next
    // title can be typed at once.
    m_titleField->clear();
    m_titleField->setFocus(Qt::OtherFocusReason);
}

void TaskComposer::followDateReference(Instant reference)
{
    // Follows the reference only while the user has not picked a date and the current date is not
    // today. Example: opened at 09:00 on one day, left open past midnight; the old date is no
    // longer today, so it becomes the new reference and the end moves to one hour after it.
    if (m_choseDate || m_store.isToday(m_date)) {
        return;
    }
    // The end is reset with the date, one hour later, so a range chosen now stays valid.
    m_date = reference;
    m_end = reference.addingSeconds(kHour);
    m_strip->setDate(m_date);
    m_strip->setEnd(m_end);
}

void TaskComposer::keepEndAfterStart()
{
    // An end equal to the start also counts as not after it: a start moved to 10:00 with the end
    // at 10:00 pushes the end to 11:00.
    if (!(m_end > m_date)) {
        setEnd(m_date.addingSeconds(kHour));
    }
}

// Setting the date re-checks the end; setting the end does not, so an end picked in the strip is
// kept as given.
void TaskComposer::setDate(Instant date)
{
    m_date = date;
    m_strip->setDate(date);
    keepEndAfterStart();
}

void TaskComposer::setEnd(Instant end)
{
    m_end = end;
    m_strip->setEnd(end);
}

bool TaskComposer::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts only to focus changes of the title field, and hands every event on to the base filter
    // rather than consuming it.
    if (watched == m_titleField && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void TaskComposer::paintShadow(QPainter &painter, const QRectF &card)
{
    // A blur of 16 and 6/255 black at its densest, built from six rounded layers of 1/255 each,
    // growing outwards, so the edge fades.
    constexpr int kLayers = 6;
    constexpr qreal kBlur = 16;
    // The shadow sits 2 px below the card.
    const QRectF shadow = card.translated(0, 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor layer(0, 0, 0, 1);
    for (int i = 0; i < kLayers; ++i) {
        // Layer i grows by 8 × (6 − i) / 6 px: 8 px for the first, down to about 1.3 px for the
        // last. Each layer adds 1/255 black, so the area under all six reaches about 6/255 and the
        // outermost ring only 1/255.
        const qreal grow = kBlur / 2 * (kLayers - i) / kLayers;
        QPainterPath path;
        // The corner radius grows with the rectangle so each layer's corners stay concentric with
        // the card's.
        path.addRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), kRadius + grow, kRadius + grow);
        painter.fillPath(path, layer);
    }
    painter.restore();
}

void TaskComposer::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The half-pixel inset puts the 1-px border on pixel centres, so it is neither blurred across
    // two pixels nor clipped at the widget edge.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    painter.fillPath(card, colors.textBackground);
    // Focused: the accent at 45% of its own alpha; otherwise the soft separator colour.
    painter.setPen(QPen(m_titleField->hasFocus() ? withAlpha(colors.accent, 0.45) : colors.softSeparator, 1));
    painter.drawPath(card);
}
