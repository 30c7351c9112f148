/*
 * Lays out the composer's timing row and keeps its widgets in step with two pieces of state, the
 * mode string and the all-day flag. Each of the two setters stores its value and calls refresh,
 * which decides which of the no-date label, date values and all-day box are visible, tells the
 * date values whether an end is shown, and selects the matching picker row. User actions on the
 * picker and the box go through the same setters before their signal is emitted. The date and end
 * themselves live in TaskDateValues; the strip only forwards them and relays that widget's choice
 * signals.
 */
#include "tasktimingstrip.h"

#include "shell/checkbinding.h"
#include "shell/themecolors.h"
#include "shell/themetint.h"
#include "taskdatevalues.h"
#include "timingmodeoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Spacing between row items, the picker's fixed width and the pixel size of the smaller font
// shared by the label, picker and box.
constexpr int kSpacing = 8;
constexpr int kPickerWidth = 94;
constexpr int kFontSize = 11;

} // namespace

TaskTimingStrip::TaskTimingStrip(const DateContext &context, QWidget *parent)
    : QWidget(parent)
    , m_noDate(new QLabel(QStringLiteral("暂不设置日期"), this))
    , m_values(new TaskDateValues(context, this))
    , m_picker(new QComboBox(this))
    , m_allDayBox(new QCheckBox(QStringLiteral("仅日期"), this))
{
    setMinimumHeight(kMinimumHeight);
    QFont smallFont = font();
    smallFont.setPixelSize(kFontSize);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kSpacing);

    m_noDate->setObjectName(QStringLiteral("noDateLabel"));
    m_noDate->setFont(smallFont);
    // The label and the date values share the same stretch; refresh shows only one of them, so
    // whichever is visible fills the width left of the picker.
    m_noDate->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_noDate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ThemeTint::apply(m_noDate, QPalette::WindowText, &ThemeColors::secondaryText);
    row->addWidget(m_noDate, 1);
    row->addWidget(m_values, 1);

    m_picker->setObjectName(QStringLiteral("timingModePicker"));
    m_picker->setAccessibleName(QStringLiteral("时间方式"));
    m_picker->setFont(smallFont);
    m_picker->setFixedWidth(kPickerWidth);
    m_picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each item carries its mode string as data, which refresh later finds with findData.
    for (const TimingModeOption &option : timingModeOptions()) {
        m_picker->addItem(option.text, option.mode);
    }
    row->addWidget(m_picker, 0, Qt::AlignVCenter);

    m_allDayBox->setObjectName(QStringLiteral("allDayBox"));
    m_allDayBox->setFont(smallFont);
    m_allDayBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_allDayBox, 0, Qt::AlignVCenter);

    // User actions only: the owner's refreshes go through the setters and report nothing back.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        // The mode is stored first, so the row is already laid out for it when listeners of
        // modeChosen read mode().
        const QString mode = m_picker->itemData(index).toString();
        setMode(mode);
        Q_EMIT modeChosen(mode);
    });
    // As with the picker, the flag is stored and the row refreshed before allDayChosen goes out.
    CheckBinding::onToggled(m_allDayBox, this, [this](bool checked) {
        setAllDay(checked);
        Q_EMIT allDayChosen(checked);
    });
    connect(m_values, &TaskDateValues::dateChosen, this, &TaskTimingStrip::dateChosen);
    connect(m_values, &TaskDateValues::endChosen, this, &TaskTimingStrip::endChosen);
    // Brings the widgets in line with the defaults: deadline mode, all-day on.
    refresh();
}

void TaskTimingStrip::setMode(const QString &mode)
{
    m_mode = mode;
    refresh();
}

void TaskTimingStrip::setAllDay(bool allDay)
{
    m_allDay = allDay;
    refresh();
}

Instant TaskTimingStrip::date() const
{
    return m_values->date();
}

void TaskTimingStrip::setDate(Instant date)
{
    m_values->setDate(date);
}

Instant TaskTimingStrip::end() const
{
    return m_values->end();
}

void TaskTimingStrip::setEnd(Instant end)
{
    m_values->setEnd(end);
}

void TaskTimingStrip::refresh()
{
    // Only "deadline" and "range" show dates; "none" or any other string shows the no-date label
    // and hides the all-day box.
    const bool none = m_mode != QStringLiteral("deadline") && m_mode != QStringLiteral("range");
    m_noDate->setVisible(none);
    m_values->setVisible(!none);
    m_values->setAllDay(m_allDay);
    // Only "range" shows an end value.
    m_values->setHasEnd(m_mode == QStringLiteral("range"));
    m_allDayBox->setVisible(!none);
    CheckBinding::show(m_allDayBox, m_allDay);
    // findData gives -1 for a mode no item carries; the last item, which count() - 1 selects
    // below, is "不设时间" ("none") since the picker is filled from timingModeOptions.
    const int index = m_picker->findData(m_mode);
    // Any other value reads as "none" when the task is added; the picker shows it so too.
    m_picker->setCurrentIndex(index >= 0 ? index : m_picker->count() - 1);
}
