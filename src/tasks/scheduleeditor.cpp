/*
 * Runs a dialog that edits a task's timing in one of three modes: none, deadline or range. It
 * keeps the working mode, start, end and all-day flag as members, and after each change refresh
 * pushes them into the picker, check box, TaskDateValues, note and warning. The choose slots
 * adjust dependent values, such as keeping the end after the start or returning to nine o'clock
 * when times come back, before refreshing. save applies the timing to the task as currently stored
 * and writes only start, end and allDay. An invalid timed range blocks saving, and a DataIssue is
 * reported through the store instead of closing the dialog.
 */
#include "scheduleeditor.h"

#include "data/model/dataissue.h"
#include "data/model/tasktiming.h"
#include "data/store/store.h"
#include "datecontext.h"
#include "separatorline.h"
#include "shell/checkbinding.h"
#include "shell/dialogframe.h"
#include "shell/prominentbuttonstyle.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"
#include "shell/themetint.h"
#include "taskdatevalues.h"
#include "tasks/logging.h"
#include "timingmodeoptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kInset = 28;
constexpr int kSpacing = 22;
constexpr int kModeSpacing = 16;
constexpr int kPickerWidth = 124;
constexpr int kNoDateMinimumHeight = 32;
// Seconds: the default gap between start and end, and the gap restored when the end falls behind.
constexpr double kHour = 3600;

const QString kNone = QStringLiteral("none");
const QString kDeadline = QStringLiteral("deadline");
const QString kRange = QStringLiteral("range");

QFont pixelFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QString modeOf(const TaskItem &task)
{
    // A task with an end but no start still counts as none.
    if (!task.start) {
        return kNone;
    }
    return task.end ? kRange : kDeadline;
}

} // namespace

ScheduleEditor::ScheduleEditor(Store &store, const TaskItem &task, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_task(task)
    , m_mode(modeOf(task))
    , m_start(task.start.value_or(store.now()))
    , m_end(task.end.value_or(m_start.addingSeconds(kHour)))
    , m_allDay(task.allDay)
    , m_modePicker(new QComboBox(this))
    , m_allDayBox(new QCheckBox(QStringLiteral("仅日期"), this))
    , m_values(new TaskDateValues(DateContext::of(store), this))
    , m_noDate(new QLabel(QStringLiteral("保存后，任务将不设置日期。"), this))
    , m_warning(new SymbolLabel(QStringLiteral("exclamationmark.circle"), QStringLiteral("结束时间需要晚于开始时间"), this))
    , m_clear(new QPushButton(QStringLiteral("清除日期"), this))
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_save(new QPushButton(QStringLiteral("保存"), this))
{
    DialogFrame::apply(this);
    setObjectName(QStringLiteral("scheduleEditor"));
    setWindowTitle(QStringLiteral("日期与时间"));
    setAccessibleName(QStringLiteral("日期与时间"));
    setFixedWidth(kWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kInset, kInset, kInset, kInset);
    column->setSpacing(kSpacing);
    // With a fixed-size constraint, the dialog follows its layout's size hint as the values or the
    // note show and hide.
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto *title = new SymbolLabel(QStringLiteral("calendar"), QStringLiteral("日期与时间"), this);
    title->setFont(pixelFont(font(), 20, QFont::DemiBold));
    title->setPixelSize(20);
    column->addWidget(title);

    auto *modeRow = new QHBoxLayout;
    modeRow->setSpacing(kModeSpacing);
    m_modePicker->setObjectName(QStringLiteral("scheduleModePicker"));
    m_modePicker->setAccessibleName(QStringLiteral("时间方式"));
    m_modePicker->setFont(pixelFont(font(), 13));
    m_modePicker->setFixedWidth(kPickerWidth);
    for (const TimingModeOption &option : timingModeOptions()) {
        // Each item carries its mode string as data; the activated handler and refresh look modes
        // up by that data.
        m_modePicker->addItem(option.text, option.mode);
    }
    modeRow->addWidget(m_modePicker);
    modeRow->addStretch(1);
    m_allDayBox->setObjectName(QStringLiteral("scheduleAllDayBox"));
    m_allDayBox->setFont(pixelFont(font(), 13));
    modeRow->addWidget(m_allDayBox);
    column->addLayout(modeRow);

    m_values->setObjectName(QStringLiteral("scheduleDateValues"));
    column->addWidget(m_values);
    m_noDate->setObjectName(QStringLiteral("scheduleNoDateNote"));
    m_noDate->setTextFormat(Qt::PlainText);
    m_noDate->setFont(pixelFont(font(), 12));
    m_noDate->setWordWrap(true);
    m_noDate->setMinimumHeight(kNoDateMinimumHeight);
    m_noDate->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ThemeTint::apply(m_noDate, QPalette::WindowText, &ThemeColors::secondaryText);
    column->addWidget(m_noDate);

    m_warning->setObjectName(QStringLiteral("rangeWarning"));
    m_warning->setPixelSize(11);
    m_warning->setColor(&ThemeColors::red);
    column->addWidget(m_warning);

    column->addWidget(new SeparatorLine(0, this));

    auto *buttons = new QHBoxLayout;
    m_clear->setObjectName(QStringLiteral("scheduleClearButton"));
    m_cancel->setObjectName(QStringLiteral("scheduleCancelButton"));
    m_save->setObjectName(QStringLiteral("scheduleSaveButton"));
    ProminentButtonStyle::apply(m_save);
    // Return has one path: the dialog's default button. The others never take it, even when
    // they hold the focus.
    m_clear->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);
    // Return triggers save, and save is disabled while the range is invalid.
    m_save->setDefault(true);
    buttons->addWidget(m_clear);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // activated fires only on user choice, not on the setCurrentIndex in refresh, so refresh does
    // not loop back here.
    connect(m_modePicker, &QComboBox::activated, this, [this](int index) { chooseMode(m_modePicker->itemData(index).toString()); });
    CheckBinding::onToggled(m_allDayBox, this, [this](bool checked) { chooseAllDay(checked); });
    connect(m_values, &TaskDateValues::dateChosen, this, &ScheduleEditor::chooseStart);
    connect(m_values, &TaskDateValues::endChosen, this, &ScheduleEditor::chooseEnd);
    connect(m_clear, &QPushButton::clicked, this, &ScheduleEditor::clearDates);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &ScheduleEditor::save);
    refresh();
}

bool ScheduleEditor::isInvalidRange() const
{
    // Only a timed range is checked here, and equal start and end count as invalid; all-day ranges
    // are left to setTiming.
    return m_mode == kRange && !m_allDay && !(m_end > m_start);
}

TaskTiming ScheduleEditor::timing() const
{
    if (m_mode == kNone) {
        return TaskTiming::unscheduled();
    }
    if (m_mode == kRange) {
        return TaskTiming::range(m_start, m_end, m_allDay);
    }
    return TaskTiming::deadline(m_start, m_allDay);
}

void ScheduleEditor::save()
{
    if (isInvalidRange()) {
        return;
    }
    // The timing goes into the task as stored now, not the copy the sheet was opened with: a
    // sync merge or a voice plan applied meanwhile keeps its other changes.
    const TaskItem *live = m_store.data().task(m_task.id);
    // If the task has been deleted meanwhile, the copy it was opened with is used.
    TaskItem scheduled = live ? *live : m_task;
    try {
        scheduled.setTiming(timing(), m_store.calendar());
    } catch (const DataIssue &issue) {
        // An all-day range ending on an earlier day: the store's alert shows it over the sheet.
        qCWarning(lcTasks) << "schedule refused:" << issue.message();
        m_store.setError(issue.message());
        return;
    }
    // The values are copied out, so the update lambda touches only the timing fields of the stored
    // task.
    const std::optional<Instant> start = scheduled.start;
    const std::optional<Instant> end = scheduled.end;
    const bool allDay = scheduled.allDay;
    m_store.updateTask(true, m_task.id, [start, end, allDay](TaskItem &task) {
        task.start = start;
        task.end = end;
        task.allDay = allDay;
    });
    // The dialog closes only after the store has taken the update.
    accept();
}

void ScheduleEditor::clearDates()
{
    m_mode = kNone;
    // refresh runs first, so the picker shows none; save with none is never an invalid range, so
    // the dialog closes unless setTiming refuses.
    refresh();
    save();
}

void ScheduleEditor::chooseMode(const QString &mode)
{
    // Switching modes keeps start, end and all-day, so switching back restores the earlier values.
    m_mode = mode;
    refresh();
}

void ScheduleEditor::chooseAllDay(bool allDay)
{
    if (allDay == m_allDay) {
        return;
    }
    m_allDay = allDay;
    // allDayChanged adjusts start and end before refresh shows them.
    allDayChanged();
    refresh();
}

void ScheduleEditor::chooseStart(Instant start)
{
    m_start = start;
    // A start moved to or past the end pulls the end along.
    startChanged();
    refresh();
}

void ScheduleEditor::chooseEnd(Instant end)
{
    m_end = end;
    refresh();
}

void ScheduleEditor::startChanged()
{
    if (!(m_end > m_start)) {
        // Example: timed, start moved to 15:00 with the end at 14:00 gives an end of 16:00;
        // all-day sets the end equal to the start.
        m_end = m_start.addingSeconds(m_allDay ? 0 : kHour);
    }
}

void ScheduleEditor::allDayChanged()
{
    // Turning whole days on keeps the times; they are dropped only when saved.
    if (m_allDay) {
        return;
    }
    const PlannerCalendar calendar = m_store.calendar();
    // When times come back, the start moves to 9:00 on its own day; if the day or that time cannot
    // be resolved, the start stays as it was.
    if (const std::optional<QDate> day = calendar.dayOf(m_start)) {
        if (const std::optional<Instant> nine = calendar.dateAt(*day, QTime(9, 0))) {
            m_start = *nine;
        }
    }
    // An end at or before the new start moves to one hour after it.
    if (!(m_end > m_start)) {
        m_end = m_start.addingSeconds(kHour);
    }
}

void ScheduleEditor::refresh()
{
    // Any mode other than deadline or range shows as none, and the picker falls back to the none
    // item when the mode is not found.
    const bool none = m_mode != kDeadline && m_mode != kRange;
    const int index = m_modePicker->findData(m_mode);
    m_modePicker->setCurrentIndex(index >= 0 ? index : m_modePicker->findData(kNone));
    CheckBinding::show(m_allDayBox, m_allDay);
    // All-day has no meaning without dates, so the box is disabled in none mode but keeps its
    // state.
    m_allDayBox->setEnabled(!none);
    m_values->setAllDay(m_allDay);
    m_values->setHasEnd(m_mode == kRange);
    m_values->setDate(m_start);
    m_values->setEnd(m_end);
    m_values->setVisible(!none);
    m_noDate->setVisible(none);
    const bool invalid = isInvalidRange();
    m_warning->setVisible(invalid);
    // Mirrors the early return in save, so Return and the button agree.
    m_save->setEnabled(!invalid);
}
