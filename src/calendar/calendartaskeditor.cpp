/*
 * Builds the modal form for a new task: a title field, an all-day switch and a start–end switch, a
 * start row, an end row and a folder caption. It is opened through sheet with the draft and
 * proposed folder from CalendarState. The two checkboxes drive updateRows, and the rows report
 * picks through setDate and setEnd, which push the end past a start moved onto it. The title's
 * text enables the add button. addTask turns the form into a deadline or range timing and asks the
 * store to create the task, accepting the dialog only when the store agrees.
 */
#include "calendartaskeditor.h"

#include "calendarstate.h"

#include "data/model/tasktiming.h"
#include "data/store/store.h"
#include "shell/dialogframe.h"
#include "shell/prominentbuttonstyle.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"
#include "tasks/datecontext.h"
#include "tasks/scheduledaterow.h"
#include "tasks/separatorline.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Outer margins, gap between the dialog's sections, and gap between the schedule rows, in pixels.
constexpr int kPadding = 28;
constexpr int kSpacing = 22;
constexpr int kScheduleSpacing = 16;

// Inner text margin and corner radius of the title background that paintEvent draws.
constexpr int kTitlePadding = 12;
constexpr qreal kTitleRadius = 9;

} // namespace

// A timed opening starts with all-day unticked and the range ticked; an all-day opening starts
// with the reverse. The end starts kDefaultLength seconds after the opening date.
CalendarTaskEditor::CalendarTaskEditor(Store &store, Instant initialDate, bool timed, std::optional<QString> folderID, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_initialDate(initialDate)
    , m_timed(timed)
    , m_folderID(std::move(folderID))
    // Every presentation starts from the day or moment it was opened on.
    , m_date(initialDate)
    , m_end(initialDate.addingSeconds(kDefaultLength))
    , m_titleField(new QLineEdit(this))
    , m_allDayBox(new QCheckBox(QStringLiteral("仅日期"), this))
    , m_hasEndBox(new QCheckBox(QStringLiteral("设置起止时间"), this))
    , m_dateRow(nullptr)
    , m_endRow(nullptr)
    , m_folderLabel(nullptr)
    , m_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_add(new QPushButton(QStringLiteral("添加任务"), this))
{
    DialogFrame::apply(this);
    setObjectName(QStringLiteral("calendarTaskEditor"));
    setWindowTitle(QStringLiteral("新建任务"));
    setAccessibleName(QStringLiteral("新建任务"));
    setFixedWidth(kWidth);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSpacing);
    // With a fixed-size constraint, the dialog resizes to its content when the end row is shown or
    // hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto *heading = new SymbolLabel(QStringLiteral("plus.circle.fill"), QStringLiteral("新建任务"), this);
    heading->setObjectName(QStringLiteral("calendarTaskEditorHeading"));
    heading->setPixelSize(20);
    QFont headingFont = heading->font();
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    auto *header = new QHBoxLayout;
    header->addWidget(heading);
    header->addStretch(1);
    layout->addLayout(header);

    m_titleField->setObjectName(QStringLiteral("calendarTaskTitleField"));
    m_titleField->setPlaceholderText(QStringLiteral("准备做什么？"));
    m_titleField->setAccessibleName(QStringLiteral("任务标题"));
    m_titleField->setFrame(false);
    QFont titleFont = m_titleField->font();
    titleFont.setPixelSize(17);
    m_titleField->setFont(titleFont);
    // The rounded field is painted by the editor behind the transparent line edit, in the look
    // in effect at paint time.
    QPalette fieldPalette = m_titleField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_titleField->setPalette(fieldPalette);
    m_titleField->setTextMargins(kTitlePadding, kTitlePadding, kTitlePadding, kTitlePadding);
    // The field spans the dialog's width less both side paddings, so it fills the content area
    // exactly.
    m_titleField->setFixedWidth(kWidth - 2 * kPadding);
    layout->addWidget(m_titleField);

    auto *schedule = new QVBoxLayout;
    schedule->setSpacing(kScheduleSpacing);
    QFont formFont = font();
    formFont.setPixelSize(13);
    const DateContext context = DateContext::of(store);
    m_allDayBox->setObjectName(QStringLiteral("calendarTaskAllDay"));
    m_allDayBox->setFont(formFont);
    m_allDayBox->setChecked(!timed);
    schedule->addWidget(m_allDayBox);
    // The start row has no minimum. The end row gets the start as its minimum, and setDate keeps
    // that minimum in step.
    m_dateRow = new ScheduleDateRow(context, QStringLiteral("完成时间"), m_date, !timed, std::nullopt, this);
    m_dateRow->setObjectName(QStringLiteral("calendarTaskDateRow"));
    schedule->addWidget(m_dateRow);
    m_hasEndBox->setObjectName(QStringLiteral("calendarTaskHasEnd"));
    m_hasEndBox->setFont(formFont);
    m_hasEndBox->setChecked(timed);
    schedule->addWidget(m_hasEndBox);
    m_endRow = new ScheduleDateRow(context, QStringLiteral("结束时间"), m_end, !timed, m_date, this);
    m_endRow->setObjectName(QStringLiteral("calendarTaskEndRow"));
    schedule->addWidget(m_endRow);
    layout->addLayout(schedule);

    layout->addWidget(new SeparatorLine(0, this));

    auto *footer = new QHBoxLayout;
    m_folderLabel = new SymbolLabel(QStringLiteral("folder"), QString(), this);
    m_folderLabel->setObjectName(QStringLiteral("calendarTaskFolder"));
    m_folderLabel->setPixelSize(11);
    m_folderLabel->setColor(&ThemeColors::secondaryText);
    footer->addWidget(m_folderLabel);
    footer->addStretch(1);
    m_cancel->setObjectName(QStringLiteral("calendarTaskCancel"));
    // Only "添加任务" may take Return.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(m_cancel);
    m_add->setObjectName(QStringLiteral("calendarTaskAdd"));
    // Return triggers "添加任务"; addTask still ignores a blank title.
    m_add->setDefault(true);
    ProminentButtonStyle::apply(m_add);
    connect(m_add, &QPushButton::clicked, this, &CalendarTaskEditor::addTask);
    footer->addWidget(m_add);
    layout->addLayout(footer);

    connect(m_titleField, &QLineEdit::textChanged, this, &CalendarTaskEditor::updateAddButton);
    connect(m_allDayBox, &QCheckBox::toggled, this, &CalendarTaskEditor::updateRows);
    connect(m_hasEndBox, &QCheckBox::toggled, this, &CalendarTaskEditor::updateRows);
    connect(m_dateRow, &ScheduleDateRow::selectionChosen, this, &CalendarTaskEditor::setDate);
    connect(m_endRow, &ScheduleDateRow::selectionChosen, this, &CalendarTaskEditor::setEnd);
    // A folder renamed or deleted while the form is open shows at once.
    connect(&store, &Store::dataChanged, this, &CalendarTaskEditor::updateFolder);

    // Run once so the rows, the button and the folder caption match the initial state before any
    // signal fires.
    updateRows();
    updateAddButton();
    updateFolder();
}

QDialog *CalendarTaskEditor::sheet(CalendarState &state, QWidget *parent)
{
    // The draft and the proposed folder are read from the state at call time. The dialog belongs
    // to the given parent; with no parent, the caller must delete it.
    return new CalendarTaskEditor(state.store(), state.draftDate(), state.draftTimed(), state.defaultFolderID(), parent);
}

bool CalendarTaskEditor::isAllDay() const
{
    return m_allDayBox->isChecked();
}

bool CalendarTaskEditor::hasEnd() const
{
    return m_hasEndBox->isChecked();
}

QString CalendarTaskEditor::folderText(const Store &store, const std::optional<QString> &folderID)
{
    // A missing id and an id the store no longer knows, for example after the folder is deleted,
    // both show the no-folder text.
    if (folderID) {
        if (const std::optional<TaskFolder> folder = store.folder(*folderID)) {
            return folder->name;
        }
    }
    return QStringLiteral("无文件夹");
}

void CalendarTaskEditor::setDate(Instant date)
{
    m_date = date;
    m_dateRow->setSelection(date);
    // The end follows a start moved onto or past it, keeping an hour's length.
    if (m_end <= date) {
        setEnd(date.addingSeconds(kDefaultLength));
    }
    // The end row's minimum follows the start even when the end was not moved.
    m_endRow->setMinimum(date);
}

void CalendarTaskEditor::setEnd(Instant end)
{
    // The end is taken as given; only setDate pushes the end.
    m_end = end;
    m_endRow->setSelection(end);
}

void CalendarTaskEditor::addTask()
{
    // The title is stored as typed; only the emptiness check uses the trimmed form.
    const QString title = m_titleField->text();
    if (title.trimmed().isEmpty()) {
        return;
    }
    // With the range switch on, a range from m_date to m_end is built; otherwise a deadline at
    // m_date. Both carry the all-day switch, and the end is ignored while the range is off.
    const TaskTiming timing = hasEnd() ? TaskTiming::range(m_date, m_end, isAllDay()) : TaskTiming::deadline(m_date, isAllDay());
    // The store reports a refusal through its error; the form then keeps everything as typed.
    if (m_store.createTask(title, timing, m_folderID, QString())) {
        accept();
    }
}

void CalendarTaskEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus is given only for shows that the application triggers, not for spontaneous ones from
    // the window system, such as restoring a minimised window.
    if (!event->spontaneous()) {
        m_titleField->setFocus(Qt::OtherFocusReason);
    }
}

void CalendarTaskEditor::paintEvent(QPaintEvent *event)
{
    // This paints after the dialog's own background and beneath the child line edit, whose
    // transparent base lets the rounded shape show. The colour is read on each paint, so a theme
    // change shows at the next repaint.
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath field;
    field.addRoundedRect(QRectF(m_titleField->geometry()), kTitleRadius, kTitleRadius);
    painter.fillPath(field, ThemeColors::current().controlBackground);
}

void CalendarTaskEditor::updateRows()
{
    const bool allDay = isAllDay();
    const bool range = hasEnd();
    m_dateRow->setTitle(range ? QStringLiteral("开始时间") : QStringLiteral("完成时间"));
    m_dateRow->setAllDay(allDay);
    m_endRow->setAllDay(allDay);
    // Hiding the end row when the range is off also leaves its value unused by addTask.
    m_endRow->setVisible(range);
}

void CalendarTaskEditor::updateAddButton()
{
    // QString::trimmed drops every Unicode space and line break.
    m_add->setEnabled(!m_titleField->text().trimmed().isEmpty());
}

void CalendarTaskEditor::updateFolder()
{
    // Rerun on every store data change, so a renamed or deleted folder updates the caption.
    m_folderLabel->setText(folderText(m_store, m_folderID));
}
