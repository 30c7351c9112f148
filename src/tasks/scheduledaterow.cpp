/*
 * Builds a form row from a fixed-width caption in the secondary colour, a full-size
 * DateValueButton and trailing stretch, and re-emits the button's selectionChosen as its own. The
 * button holds the selection, title and minimum; the row keeps only the all-day flag, which it
 * passes to the button inverted as includesTime.
 */
#include "scheduledaterow.h"

#include "datevaluebutton.h"
#include "shell/themecolors.h"
#include "shell/themetint.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

constexpr int kCaptionWidth = 62;
constexpr int kSpacing = 12;

} // namespace

ScheduleDateRow::ScheduleDateRow(const DateContext &context, const QString &title, Instant selection, bool allDay, std::optional<Instant> minimum,
                                 QWidget *parent)
    : QWidget(parent)
    , m_caption(new QLabel(title, this))
    , m_button(new DateValueButton(context, this))
    , m_allDay(allDay)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    m_caption->setTextFormat(Qt::PlainText);
    QFont captionFont = font();
    captionFont.setPixelSize(12);
    m_caption->setFont(captionFont);
    ThemeTint::apply(m_caption, QPalette::WindowText, &ThemeColors::secondaryText);
    // A fixed caption width lines the buttons of stacked rows up in one column.
    m_caption->setFixedWidth(kCaptionWidth);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The button carries the title for screen readers; the caption would say it twice.
    m_caption->setAccessibleName(QString());
    row->addWidget(m_caption);

    m_button->setTitle(title);
    m_button->setSelection(selection);
    m_button->setIncludesTime(!allDay);
    m_button->setMinimum(minimum);
    // Always full size, so the calendar symbol and chevron are shown.
    m_button->setCompact(false);
    // The signal-to-signal connection passes the committed value through unchanged.
    connect(m_button, &DateValueButton::selectionChosen, this, &ScheduleDateRow::selectionChosen);
    row->addWidget(m_button);
    row->addStretch(1);
}

QString ScheduleDateRow::title() const
{
    // Read from the button, which setTitle keeps equal to the caption.
    return m_button->title();
}

void ScheduleDateRow::setTitle(const QString &title)
{
    // Both are updated so the visible caption and the button's tooltip and accessible name agree.
    m_caption->setText(title);
    m_button->setTitle(title);
}

Instant ScheduleDateRow::selection() const
{
    return m_button->selection();
}

void ScheduleDateRow::setSelection(Instant selection)
{
    m_button->setSelection(selection);
}

void ScheduleDateRow::setAllDay(bool allDay)
{
    m_allDay = allDay;
    // An all-day row gets a date-only button.
    m_button->setIncludesTime(!allDay);
}

void ScheduleDateRow::setMinimum(std::optional<Instant> minimum)
{
    m_button->setMinimum(minimum);
}
