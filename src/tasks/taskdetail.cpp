/*
 * Builds the detail panel for the store's selected task and keeps it in step with the store. The
 * panel is built once: a header with menu and close buttons, a scrolling column with parent link,
 * title row, property card, notes, subtasks and completion time, and a footer. refresh reads the
 * selection on each data, selection or date-reference change, and refreshTask writes the task's
 * values into the widgets. Edits return through the write slots, each checking the live task
 * before calling updateTask and then refreshing. The title and notes editors and the schedule
 * sheet belong to one task id and are replaced or closed when the selection moves.
 */
#include "taskdetail.h"

#include "data/core/text.h"
#include "data/store/store.h"
#include "notestexteditor.h"
#include "scheduleeditor.h"
#include "separatorline.h"
#include "shell/dateformat.h"
#include "shell/symbolbutton.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"
#include "shell/viewcolors.h"
#include "taskdaterow.h"
#include "tasktitlefield.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

constexpr int kInset = 22;
constexpr int kHeaderTop = 22;
constexpr int kHeaderBottom = 16;
constexpr int kHeaderSpacing = 10;
constexpr int kContentSpacing = 22;
constexpr int kContentBottom = 24;
constexpr int kTitleRowSpacing = 11;
constexpr int kCardRadius = 11;
constexpr double kCardOpacity = 0.6;
constexpr int kCardRowInset = 10;
constexpr int kCardRowSpacing = 10;
constexpr int kCardSymbolBox = 18;
constexpr int kCardSymbolSize = 14;
constexpr int kSeparatorIndent = 40;
constexpr int kNotesSpacing = 9;
constexpr int kSubtaskRowSpacing = 9;
constexpr int kFooterVertical = 14;
constexpr int kFooterMinimumGap = 8;
constexpr int kHeaderButtonBox = 24;
constexpr double kCloseCircleOpacity = 0.045;

// Dynamic property under which each subtask row keeps the id of the subtask it shows now.
const char *const kTaskIDProperty = "taskID";

// The index is the priority value, 0 to 3; refreshTask clamps a task's priority into this range
// before selecting.
const QStringList &priorityTitles()
{
    static const QStringList titles { QStringLiteral("无优先级"), QStringLiteral("低优先级"), QStringLiteral("中优先级"), QStringLiteral("高优先级") };
    return titles;
}

// The weight is set on every call, Normal by default, so a bold base font comes back at normal
// weight.
QFont pixelFont(const QFont &base, int pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

// The panel's plain buttons: a pointing hand, their natural size and the symbol 5 px before a
// text.
SymbolButton *makePanelButton(const QString &symbol, QWidget *parent)
{
    auto *button = new SymbolButton(symbol, QString(), parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setSymbolGap(5);
    return button;
}

// Symbol labels and buttons keep their own colour; any other widget gets it through its palette,
// as both window and button text.
void setTextColor(QWidget *widget, const QColor &color)
{
    if (auto *label = qobject_cast<SymbolLabel *>(widget)) {
        label->setColor(color);
        return;
    }
    if (auto *button = qobject_cast<SymbolButton *>(widget)) {
        button->setColor(color);
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

// The rounded, softly filled card behind the date, folder and priority rows.
class PropertyCard : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = ThemeColors::current().controlBackground;
        // The control background at 60% of its own alpha.
        fill.setAlphaF(static_cast<float>(fill.alphaF() * kCardOpacity));
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), kCardRadius, kCardRadius);
        painter.fillPath(shape, fill);
    }
};

// One line of a title, for places that show it on a single line.
QString oneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

} // namespace

ScheduleEditor *TaskDetail::scheduleEditor() const
{
    return m_sheet;
}

TaskDetail::TaskDetail(Store &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("taskDetail"));
    setAccessibleName(QStringLiteral("任务详情"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_page = new QWidget(this);
    outer->addWidget(m_page);
    auto *panel = new QVBoxLayout(m_page);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    // Built top to bottom in the order they are added; buildContent also creates the first title
    // and notes editors.
    buildHeader(panel);
    buildContent(panel);
    buildFooter(panel);

    // Window-wide like a cancel button; while the schedule sheet is open it has the keys.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Escape acts anywhere in the window; refresh enables it only while a task is shown.
    m_escape->setContext(Qt::WindowShortcut);
    connect(m_escape, &QShortcut::activated, this, &TaskDetail::dismiss);

    connect(&m_store, &Store::dataChanged, this, &TaskDetail::refresh);
    connect(&m_store, &Store::selectionChanged, this, &TaskDetail::refresh);
    connect(&m_store, &Store::dateReferenceChanged, this, &TaskDetail::refresh);
    // The first refresh decides whether the page starts shown or hidden.
    refresh();
}

TaskDetail::~TaskDetail() = default;

void TaskDetail::buildHeader(QVBoxLayout *panel)
{
    auto *header = new QHBoxLayout;
    header->setContentsMargins(kInset, kHeaderTop, kInset, kHeaderBottom);
    header->setSpacing(kHeaderSpacing);

    m_headerTitle = new QLabel(m_page);
    m_headerTitle->setObjectName(QStringLiteral("detailHeaderTitle"));
    m_headerTitle->setTextFormat(Qt::PlainText);
    m_headerTitle->setFont(pixelFont(font(), 12, QFont::DemiBold));
    tint(m_headerTitle, Tint::Secondary);
    header->addWidget(m_headerTitle);
    header->addStretch(1);

    m_menuButton = makePanelButton(QStringLiteral("ellipsis"), m_page);
    m_menuButton->setObjectName(QStringLiteral("detailMenuButton"));
    m_menuButton->setAccessibleName(QStringLiteral("更多操作"));
    m_menuButton->setToolTip(QStringLiteral("更多操作"));
    m_menuButton->setSymbolSize(18);
    m_menuButton->setBoxSide(kHeaderButtonBox);
    tint(m_menuButton, Tint::Secondary);
    header->addWidget(m_menuButton);

    // refreshTask shows duplicate and trash for a live task, and restore and delete for a trashed
    // one.
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("detailMenu"));
    m_duplicateAction = m_menu->addAction(QStringLiteral("复制任务"), this, &TaskDetail::duplicate);
    m_trashSeparator = m_menu->addSeparator();
    m_trashAction = m_menu->addAction(QStringLiteral("移到垃圾桶"), this, &TaskDetail::moveToTrash);
    m_restoreAction = m_menu->addAction(QStringLiteral("恢复任务"), this, &TaskDetail::restore);
    m_restoreSeparator = m_menu->addSeparator();
    m_deleteAction = m_menu->addAction(QStringLiteral("彻底删除…"), this, &TaskDetail::requestDeletion);
    connect(m_menuButton, &SymbolButton::clicked, this, &TaskDetail::onMenuButtonClicked);

    m_closeButton = makePanelButton(QStringLiteral("xmark"), m_page);
    m_closeButton->setObjectName(QStringLiteral("detailCloseButton"));
    m_closeButton->setAccessibleName(QStringLiteral("关闭详情"));
    m_closeButton->setToolTip(QStringLiteral("关闭详情 · Esc"));
    m_closeButton->setSymbolSize(12);
    m_closeButton->setBoxSide(kHeaderButtonBox);
    m_closeButton->setCircleOpacity(kCloseCircleOpacity);
    tint(m_closeButton, Tint::Secondary);
    header->addWidget(m_closeButton);
    connect(m_closeButton, &SymbolButton::clicked, this, &TaskDetail::dismiss);

    panel->addLayout(header);
}

void TaskDetail::buildContent(QVBoxLayout *panel)
{
    m_scroll = new QScrollArea(m_page);
    m_scroll->setObjectName(QStringLiteral("detailScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(kInset, 0, kInset, kContentBottom);
    m_column->setSpacing(kContentSpacing);

    m_parentLink = makePanelButton(QStringLiteral("arrow.turn.up.left"), content);
    m_parentLink->setObjectName(QStringLiteral("detailParentLink"));
    m_parentLink->setSymbolSize(11);
    m_parentLink->setTextSize(11);
    // Text starts at the left, so a long parent title reads from its beginning.
    m_parentLink->setCentred(false);
    m_parentLink->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(m_parentLink, &SymbolButton::clicked, this, &TaskDetail::onParentLinkClicked);
    m_column->addWidget(m_parentLink, 0, Qt::AlignLeft);

    m_titleRow = new QWidget(content);
    auto *titleRow = new QHBoxLayout(m_titleRow);
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(kTitleRowSpacing);
    m_completion = makePanelButton(QStringLiteral("circle"), m_titleRow);
    m_completion->setObjectName(QStringLiteral("detailCompletionButton"));
    m_completion->setSymbolSize(20);
    m_completion->setBoxSide(20);
    connect(m_completion, &SymbolButton::clicked, this, &TaskDetail::onCompletionClicked);
    // A 2 px top margin and a stretch below keep the completion button at the top beside a taller
    // title.
    auto *completionBox = new QVBoxLayout;
    completionBox->setContentsMargins(0, 2, 0, 0);
    completionBox->addWidget(m_completion);
    completionBox->addStretch(1);
    titleRow->addLayout(completionBox);
    // The title field itself joins this row in replaceEditors, after the completion box.
    m_column->addWidget(m_titleRow);

    m_column->addWidget(buildPropertyCard());

    m_notesBox = new QWidget(content);
    auto *notes = new QVBoxLayout(m_notesBox);
    notes->setContentsMargins(0, 0, 0, 0);
    notes->setSpacing(kNotesSpacing);
    auto *notesLabel = new SymbolLabel(QStringLiteral("text.alignleft"), QStringLiteral("备注"), m_notesBox);
    notesLabel->setFont(pixelFont(font(), 11, QFont::DemiBold));
    notesLabel->setPixelSize(11);
    tint(notesLabel, Tint::Secondary);
    notes->addWidget(notesLabel);
    m_column->addWidget(m_notesBox);

    buildSubtaskSection();
    m_column->addWidget(m_subtaskSection);

    m_completedAtRow = new QWidget(content);
    auto *completedAt = new QHBoxLayout(m_completedAtRow);
    completedAt->setContentsMargins(0, 0, 0, 0);
    completedAt->setSpacing(5);
    auto *completedSymbol = new SymbolLabel(QStringLiteral("checkmark.circle"), QString(), m_completedAtRow);
    completedSymbol->setPixelSize(11);
    tint(completedSymbol, Tint::Secondary);
    completedSymbol->setFixedWidth(11);
    completedAt->addWidget(completedSymbol);
    m_completedAt = new QLabel(m_completedAtRow);
    m_completedAt->setObjectName(QStringLiteral("detailCompletedAt"));
    m_completedAt->setTextFormat(Qt::PlainText);
    m_completedAt->setFont(pixelFont(font(), 11));
    tint(m_completedAt, Tint::Secondary);
    completedAt->addWidget(m_completedAt);
    completedAt->addStretch(1);
    m_column->addWidget(m_completedAtRow);
    // The stretch keeps the sections at the top when they are shorter than the viewport.
    m_column->addStretch(1);

    m_scroll->setWidget(content);
    // setWidget fills the content with the window colour; the panel paints its own background.
    content->setAutoFillBackground(false);
    panel->addWidget(m_scroll, 1);
    // The first editors are created here; later ones replace them only when the selected task
    // changes.
    replaceEditors();
}

QWidget *TaskDetail::buildPropertyCard()
{
    auto *card = new PropertyCard;
    card->setObjectName(QStringLiteral("detailPropertyCard"));
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    m_dateRow = new TaskDateRow(card);
    connect(m_dateRow, &TaskDateRow::clicked, this, &TaskDetail::openScheduleEditor);
    rows->addWidget(m_dateRow);
    rows->addWidget(new SeparatorLine(kSeparatorIndent, card));

    // Builds one card row from a symbol, an optional second symbol and a picker; a null symbol is
    // skipped. For priority both flags are added and refreshTask shows one of them.
    auto makeRow = [&](SymbolLabel *symbol, SymbolLabel *alternative, QComboBox *picker) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(kCardRowInset, kCardRowInset, kCardRowInset, kCardRowInset);
        row->setSpacing(kCardRowSpacing);
        for (SymbolLabel *label : { symbol, alternative }) {
            if (!label) {
                continue;
            }
            label->setPixelSize(kCardSymbolSize);
            label->setFixedWidth(kCardSymbolBox);
            // The symbols are decoration; each picker carries the accessible name.
            label->setAccessibleName(QString());
            row->addWidget(label, 0, Qt::AlignVCenter);
        }
        picker->setFont(pixelFont(font(), 12));
        picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(picker, 1, Qt::AlignVCenter);
        rows->addLayout(row);
    };

    auto *folderSymbol = new SymbolLabel(QStringLiteral("folder"), QString(), card);
    tint(folderSymbol, Tint::Secondary);
    m_folderPicker = new QComboBox(card);
    m_folderPicker->setObjectName(QStringLiteral("detailFolderPicker"));
    m_folderPicker->setAccessibleName(QStringLiteral("文件夹"));
    makeRow(folderSymbol, nullptr, m_folderPicker);
    // activated fires only for a user's choice, not for setCurrentIndex in refreshTask, so a
    // refresh never writes the folder back.
    connect(m_folderPicker, &QComboBox::activated, this, &TaskDetail::writeFolder);
    rows->addWidget(new SeparatorLine(kSeparatorIndent, card));

    m_priorityFlag = new SymbolLabel(QStringLiteral("flag"), QString(), card);
    m_priorityFlagFill = new SymbolLabel(QStringLiteral("flag.fill"), QString(), card);
    m_priorityPicker = new QComboBox(card);
    m_priorityPicker->setObjectName(QStringLiteral("detailPriorityPicker"));
    m_priorityPicker->setAccessibleName(QStringLiteral("优先级"));
    // The item data holds the priority value that writePriority reads back.
    for (int priority = 0; priority < priorityTitles().size(); ++priority) {
        m_priorityPicker->addItem(priorityTitles().at(priority), priority);
    }
    makeRow(m_priorityFlag, m_priorityFlagFill, m_priorityPicker);
    connect(m_priorityPicker, &QComboBox::activated, this, &TaskDetail::writePriority);
    return card;
}

void TaskDetail::buildSubtaskSection()
{
    // Made without a parent; buildContent adds it to the column right after, which reparents it.
    m_subtaskSection = new QWidget;
    m_subtaskSection->setObjectName(QStringLiteral("detailSubtasks"));
    m_subtaskLayout = new QVBoxLayout(m_subtaskSection);
    m_subtaskLayout->setContentsMargins(0, 0, 0, 0);
    m_subtaskLayout->setSpacing(kContentSpacing);
    // The section opens with a full-width separator, then the header; makeSubtaskRow appends the
    // rows after these.
    m_subtaskLayout->addWidget(new SeparatorLine(0, m_subtaskSection));

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("已有子任务"), m_subtaskSection);
    title->setFont(pixelFont(font(), 11, QFont::Medium));
    tint(title, Tint::Secondary);
    header->addWidget(title);
    header->addStretch(1);
    m_subtaskCount = new QLabel(m_subtaskSection);
    m_subtaskCount->setObjectName(QStringLiteral("detailSubtaskCount"));
    m_subtaskCount->setFont(pixelFont(font(), 10));
    tint(m_subtaskCount, Tint::Tertiary);
    header->addWidget(m_subtaskCount);
    m_subtaskLayout->addLayout(header);
}

void TaskDetail::buildFooter(QVBoxLayout *panel)
{
    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(kInset, kFooterVertical, kInset, kFooterVertical);
    footer->setSpacing(0);

    m_autosaveNote = new SymbolLabel(QStringLiteral("checkmark.circle"), QStringLiteral("更改自动保存"), m_page);
    m_autosaveNote->setObjectName(QStringLiteral("detailAutosaveNote"));
    m_autosaveNote->setPixelSize(10);
    tint(m_autosaveNote, Tint::Secondary);
    footer->addWidget(m_autosaveNote);

    m_trashFooter = new QWidget(m_page);
    auto *buttons = new QHBoxLayout(m_trashFooter);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(kFooterMinimumGap);
    m_restoreButton = new QPushButton(QStringLiteral("恢复任务"), m_trashFooter);
    m_restoreButton->setObjectName(QStringLiteral("detailRestoreButton"));
    m_deleteButton = new QPushButton(QStringLiteral("彻底删除…"), m_trashFooter);
    m_deleteButton->setObjectName(QStringLiteral("detailDeleteButton"));
    for (QPushButton *button : { m_restoreButton, m_deleteButton }) {
        button->setFont(pixelFont(font(), 11));
        // No auto-default, so Return in the panel does not press restore or delete.
        button->setAutoDefault(false);
    }
    tint(m_deleteButton, Tint::Red);
    buttons->addWidget(m_restoreButton);
    buttons->addStretch(1);
    buttons->addWidget(m_deleteButton);
    connect(m_restoreButton, &QPushButton::clicked, this, &TaskDetail::restore);
    connect(m_deleteButton, &QPushButton::clicked, this, &TaskDetail::requestDeletion);
    footer->addWidget(m_trashFooter);

    panel->addLayout(footer);
}

void TaskDetail::replaceEditors()
{
    // Deferred: an editor may be inside its own signal when the selection moves on.
    if (m_titleField) {
        // Hidden now so it leaves the view at once, while deleteLater waits for the event loop.
        m_titleField->hide();
        m_titleField->deleteLater();
    }
    // Added with stretch 1 so the title takes the row's width after the completion button.
    m_titleField = new TaskTitleField(m_titleRow);
    static_cast<QHBoxLayout *>(m_titleRow->layout())->addWidget(m_titleField, 1);
    connect(m_titleField, &BoundTextEdit::textEdited, this, &TaskDetail::writeTitle);

    if (m_notes) {
        m_notes->hide();
        m_notes->deleteLater();
    }
    m_notes = new NotesTextEditor(m_notesBox);
    m_notesBox->layout()->addWidget(m_notes);
    connect(m_notes, &BoundTextEdit::textEdited, this, &TaskDetail::writeNotes);
}

void TaskDetail::dismiss()
{
    // Clearing the selection reaches refresh through selectionChanged, which hides the page.
    m_store.setSelection(QString());
}

ScheduleEditor *TaskDetail::openScheduleEditor()
{
    // One sheet at a time: asking again while one is open returns it.
    if (m_sheet) {
        return m_sheet;
    }
    const TaskItem *task = m_store.data().task(m_taskID);
    // No sheet for a task that is gone or in the trash; the date row is disabled for trashed tasks
    // too.
    if (!task || task->isTrashed()) {
        return nullptr;
    }
    auto *sheet = new ScheduleEditor(m_store, *task, this);
    // Window-modal; open() returns at once, and finished, from save, cancel or reject, schedules
    // the sheet's deletion.
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    m_sheet = sheet;
    sheet->open();
    return sheet;
}

void TaskDetail::closeSheet()
{
    if (m_sheet) {
        // Closes it as a cancel, so nothing is saved; finished then deletes it.
        m_sheet->reject();
    }
}

void TaskDetail::refresh()
{
    const std::optional<TaskItem> task = m_store.selectedTask();
    if (!task) {
        // No selection: the sheet closes, the ids are forgotten, the page hides and Escape is
        // disabled. presentChanged(false) goes out only if isPresent held before the ids were
        // cleared.
        closeSheet();
        const bool wasPresent = isPresent();
        m_taskID.clear();
        m_parentID.reset();
        m_page->hide();
        m_escape->setEnabled(false);
        if (wasPresent) {
            Q_EMIT presentChanged(false);
        }
        return;
    }
    // Measured before m_taskID changes below.
    const bool appeared = !isPresent();
    if (task->id != m_taskID) {
        // The sheet and the editors belong to the task they were opened for.
        closeSheet();
        // Editors are replaced only when moving from one task to another; with no previous id, at
        // start or after a cleared selection, the current ones are kept.
        if (!m_taskID.isEmpty()) {
            replaceEditors();
        }
        m_taskID = task->id;
    }
    // Runs on every refresh, also for the same task, so store changes show at once.
    refreshTask(*task);
    m_page->show();
    m_escape->setEnabled(true);
    if (appeared) {
        Q_EMIT presentChanged(true);
    }
}

void TaskDetail::refreshTask(const TaskItem &task)
{
    const ThemeColors &colors = ThemeColors::current();
    const bool trashed = task.isTrashed();
    const bool subtask = task.isSubtask();
    const bool completed = task.isCompleted();
    const PlannerCalendar calendar = m_store.calendar();

    m_headerTitle->setText(trashed ? QStringLiteral("垃圾桶中的任务") : QStringLiteral("任务详情"));

    m_parentID = task.parentID;
    // A parent id with no task in the data hides the link, though m_parentID is still kept.
    const TaskItem *parent = task.parentID ? m_store.data().task(*task.parentID) : nullptr;
    m_parentLink->setVisible(parent != nullptr);
    if (parent) {
        m_parentLink->setText(oneLine(parent->title));
        m_parentLink->setAccessibleName(parent->title);
        m_parentLink->setColor(colors.accent);
    }

    // A trashed task shows the restore symbol, and onCompletionClicked then restores instead of
    // toggling.
    m_completion->setSymbol(trashed ? QStringLiteral("arrow.uturn.backward.circle")
                                    : (completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle")));
    // Completed tasks use the accent; open ones the colour of their priority.
    m_completion->setColor(completed ? colors.accent : priorityColor(task.priority));
    const QString completionLabel = trashed ? QStringLiteral("恢复任务") : QStringLiteral("切换完成状态");
    m_completion->setToolTip(completionLabel);
    m_completion->setAccessibleName(completionLabel);

    m_titleField->setValue(task.title);
    m_titleField->setEnabled(!trashed);

    const Instant reference = m_store.dateReference();
    // All-day tasks are judged overdue against the reference day, timed ones against the current
    // moment.
    const Instant overdueNow = task.allDay ? reference : m_store.now();
    m_dateRow->setLines(task.timeLines(reference, calendar), task.isOverdue(overdueNow, calendar));
    m_dateRow->setEnabled(!trashed);

    refreshFolders();
    int folderIndex = -1;
    for (int i = 0; i < m_folderPicker->count(); ++i) {
        const QString id = m_folderPicker->itemData(i).toString();
        // The first item, with empty data, matches a task without a folder; the others match by
        // Text::equivalent. With no match the index stays -1 and the picker shows no choice.
        if (id.isEmpty() ? !task.folderID : (task.folderID && Text::equivalent(id, *task.folderID))) {
            folderIndex = i;
            break;
        }
    }
    m_folderPicker->setCurrentIndex(folderIndex);
    // A subtask's folder cannot be changed here, nor a trashed task's.
    m_folderPicker->setEnabled(!subtask && !trashed);

    // Example: priority 7 shows as 高优先级 and −2 as 无优先级, while the flags below still use the raw
    // value.
    const int priority = static_cast<int>(std::clamp<qint64>(task.priority, 0, 3));
    m_priorityPicker->setCurrentIndex(priority);
    m_priorityPicker->setEnabled(!trashed);
    // Outline flag below priority 1, filled flag from 1 up; exactly one is visible.
    m_priorityFlag->setVisible(task.priority < 1);
    m_priorityFlagFill->setVisible(task.priority >= 1);
    m_priorityFlag->setColor(priorityColor(task.priority));
    m_priorityFlagFill->setColor(priorityColor(task.priority));

    m_notes->setValue(task.notes);
    m_notes->setEditable(!trashed);

    refreshSubtasks(task);

    m_completedAtRow->setVisible(completed);
    if (completed) {
        // Shown as "完成于 " followed by the month, day and time of completion in the store's
        // calendar.
        m_completedAt->setText(QStringLiteral("完成于 ") + formatDate(*task.completedAt, QStringLiteral("M月d日 HH:mm"), calendar));
    }

    // The menu and footer switch between the live set (duplicate, trash, autosave note) and the
    // trash set (restore, delete).
    m_duplicateAction->setVisible(!trashed);
    m_trashSeparator->setVisible(!trashed);
    m_trashAction->setVisible(!trashed);
    m_restoreAction->setVisible(trashed);
    m_restoreSeparator->setVisible(trashed);
    m_deleteAction->setVisible(trashed);
    m_autosaveNote->setVisible(!trashed);
    m_trashFooter->setVisible(trashed);
}

void TaskDetail::refreshFolders()
{
    QList<QPair<QString, QString>> items;
    for (const TaskFolder &folder : m_store.data().folders) {
        items.append({ folder.id, folder.name });
    }
    // Rebuilt only when the folders changed or the picker's count is off; the extra one is the
    // "无文件夹" entry. A rebuild resets the selection, which refreshTask sets again afterwards.
    if (items == m_folderItems && m_folderPicker->count() == items.size() + 1) {
        return;
    }
    m_folderItems = items;
    m_folderPicker->clear();
    m_folderPicker->addItem(QStringLiteral("无文件夹"), QString());
    for (const auto &[id, name] : std::as_const(items)) {
        m_folderPicker->addItem(oneLine(name), id);
    }
}

void TaskDetail::refreshSubtasks(const TaskItem &task)
{
    // A subtask shows no subtasks of its own; the section hides when the list is empty.
    const QList<TaskItem> subtasks = task.isSubtask() ? QList<TaskItem>() : m_store.subtasks(task.id);
    m_subtaskSection->setVisible(!subtasks.isEmpty());
    qsizetype done = 0;
    for (const TaskItem &subtask : subtasks) {
        done += subtask.isCompleted() ? 1 : 0;
    }
    // Done over total, e.g. two of five completed shows "2/5".
    m_subtaskCount->setText(QStringLiteral("%1/%2").arg(done).arg(subtasks.size()));
    m_subtaskCount->setAccessibleName(m_subtaskCount->text());

    // Rows are reused by position; only missing ones are created.
    while (m_subtaskRows.size() < subtasks.size()) {
        m_subtaskRows.append(makeSubtaskRow());
    }
    // Rows beyond the list go once control is back in the event loop: one of their buttons may
    // be the sender of the change that removed them.
    while (m_subtaskRows.size() > subtasks.size()) {
        const SubtaskRow row = m_subtaskRows.takeLast();
        m_subtaskLayout->removeWidget(row.row);
        row.row->hide();
        row.row->deleteLater();
    }
    const QColor accent = ThemeColors::current().accent;
    for (qsizetype i = 0; i < subtasks.size(); ++i) {
        const TaskItem &subtask = subtasks.at(i);
        const SubtaskRow &row = m_subtaskRows.at(i);
        // The id is rewritten on every refresh, so a reused row acts on the subtask it shows now.
        row.row->setProperty(kTaskIDProperty, subtask.id);
        row.toggle->setSymbol(subtask.isCompleted() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        row.toggle->setColor(accent);
        row.toggle->setAccessibleDescription(subtask.title);
        row.title->setText(subtask.title);
        row.title->setColor(ThemeColors::current().text);
        row.title->setAccessibleName(subtask.title);
        row.title->setStrikeOut(subtask.isCompleted());
        row.title->updateGeometry();
        row.trash->setColor(ThemeColors::current().tertiaryText);
    }
}

TaskDetail::SubtaskRow TaskDetail::makeSubtaskRow()
{
    SubtaskRow row;
    row.row = new QWidget(m_subtaskSection);
    row.row->setObjectName(QStringLiteral("subtaskRow"));
    auto *layout = new QHBoxLayout(row.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kSubtaskRowSpacing);

    row.toggle = makePanelButton(QStringLiteral("circle"), row.row);
    row.toggle->setObjectName(QStringLiteral("subtaskToggle"));
    row.toggle->setAccessibleName(QStringLiteral("切换完成状态"));
    row.toggle->setSymbolSize(15);
    row.toggle->setBoxSide(16);
    layout->addWidget(row.toggle, 0, Qt::AlignTop);

    row.title = makePanelButton(QString(), row.row);
    row.title->setObjectName(QStringLiteral("subtaskTitle"));
    row.title->setTextSize(12);
    row.title->setWrapping(true);
    layout->addWidget(row.title, 1, Qt::AlignTop);

    row.trash = makePanelButton(QStringLiteral("minus.circle"), row.row);
    row.trash->setObjectName(QStringLiteral("subtaskTrash"));
    row.trash->setAccessibleName(QStringLiteral("删除子任务"));
    row.trash->setToolTip(QStringLiteral("删除子任务"));
    row.trash->setSymbolSize(12);
    row.trash->setBoxSide(16);
    layout->addWidget(row.trash, 0, Qt::AlignTop);

    // Each button reads the id its row shows at the moment of the click.
    QWidget *rowWidget = row.row;
    // rowWidget is the connections' context, so they end when the row is deleted.
    connect(row.toggle, &SymbolButton::clicked, rowWidget, [this, rowWidget] { m_store.toggleCompletion(rowWidget->property(kTaskIDProperty).toString()); });
    // Clicking a subtask's title selects it, which moves the panel to that subtask.
    connect(row.title, &SymbolButton::clicked, rowWidget, [this, rowWidget] { m_store.setSelection(rowWidget->property(kTaskIDProperty).toString()); });
    connect(row.trash, &SymbolButton::clicked, rowWidget, [this, rowWidget] { m_store.moveToTrash(rowWidget->property(kTaskIDProperty).toString()); });

    m_subtaskLayout->addWidget(row.row);
    return row;
}

void TaskDetail::writeTitle(const QString &title)
{
    const TaskItem *live = m_store.data().task(m_taskID);
    // No update for a task that is gone or an unchanged title.
    if (!live || live->title == title) {
        return;
    }
    // The refresh that follows shows the stored title whether or not the store accepted this one.
    m_store.updateTask(false, m_taskID, [title](TaskItem &task) { task.title = title; });
    // A refused edit shows the stored value again.
    refresh();
}

void TaskDetail::writeNotes(const QString &notes)
{
    const TaskItem *live = m_store.data().task(m_taskID);
    if (!live || live->notes == notes) {
        return;
    }
    m_store.updateTask(false, m_taskID, [notes](TaskItem &task) { task.notes = notes; });
    refresh();
}

void TaskDetail::writeFolder(int index)
{
    const TaskItem *live = m_store.data().task(m_taskID);
    if (!live || index < 0 || index >= m_folderPicker->count()) {
        return;
    }
    const QString id = m_folderPicker->itemData(index).toString();
    // The empty data of "无文件夹" means no folder.
    const std::optional<QString> folderID = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    // Compared by Text::equivalent, so an equivalent id writes nothing.
    if (Text::equivalent(live->folderID, folderID)) {
        return;
    }
    m_store.updateTask(false, m_taskID, [folderID](TaskItem &task) { task.folderID = folderID; });
    refresh();
}

void TaskDetail::writePriority(int index)
{
    const TaskItem *live = m_store.data().task(m_taskID);
    if (!live || index < 0 || index >= m_priorityPicker->count()) {
        return;
    }
    // The value comes from the item data, not from the index.
    const qint64 priority = m_priorityPicker->itemData(index).toLongLong();
    if (live->priority == priority) {
        return;
    }
    m_store.updateTask(false, m_taskID, [priority](TaskItem &task) { task.priority = priority; });
    refresh();
}

void TaskDetail::onCompletionClicked()
{
    const TaskItem *task = m_store.data().task(m_taskID);
    if (!task) {
        return;
    }
    // The same button restores a trashed task and toggles completion otherwise.
    if (task->isTrashed()) {
        m_store.restoreFromTrash(m_taskID);
    } else {
        m_store.toggleCompletion(m_taskID);
    }
}

void TaskDetail::onParentLinkClicked()
{
    if (m_parentID) {
        m_store.setSelection(*m_parentID);
    }
}

void TaskDetail::onMenuButtonClicked()
{
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    m_menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
}

void TaskDetail::duplicate()
{
    if (!m_taskID.isEmpty()) {
        m_store.duplicateTask(m_taskID);
    }
}

void TaskDetail::moveToTrash()
{
    if (!m_taskID.isEmpty()) {
        m_store.moveToTrash(m_taskID);
    }
}

void TaskDetail::restore()
{
    if (!m_taskID.isEmpty()) {
        m_store.restoreFromTrash(m_taskID);
    }
}

void TaskDetail::requestDeletion()
{
    if (!m_taskID.isEmpty()) {
        m_store.requestPermanentDeletion(m_taskID);
    }
}

void TaskDetail::tint(QWidget *widget, Tint tint)
{
    // Recorded so changeEvent can reapply the colour when the palette changes.
    m_tints.append({ widget, tint });
    applyTint(widget, tint);
}

void TaskDetail::applyTint(QWidget *widget, Tint tint)
{
    const ThemeColors &colors = ThemeColors::current();
    switch (tint) {
    case Tint::Secondary:
        setTextColor(widget, colors.secondaryText);
        break;
    case Tint::Tertiary:
        setTextColor(widget, colors.tertiaryText);
        break;
    case Tint::Red:
        setTextColor(widget, colors.red);
        break;
    }
}

void TaskDetail::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change of look: the fixed tints and the task's own colours follow it.
    if (event->type() == QEvent::PaletteChange && m_page) {
        for (const auto &[widget, tint] : std::as_const(m_tints)) {
            applyTint(widget, tint);
        }
        // The task's own colours, such as the priority and accent tints, come from refreshTask, so
        // a shown task is refreshed too.
        if (isPresent()) {
            refresh();
        }
    }
}

void TaskDetail::paintEvent(QPaintEvent *)
{
    // The panel fills itself with the theme's text background; the scroll content does not fill.
    QPainter painter(this);
    painter.fillRect(rect(), ThemeColors::current().textBackground);
}
