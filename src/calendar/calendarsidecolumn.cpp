/*
 * Builds the calendar's left column and its two custom row buttons. CalendarSideColumn lays out
 * its fixed widgets once and wires them to CalendarState; refresh() then re-reads the state, sets
 * the filter checks with signals blocked, and rebuilds folder rows and undated rows only when
 * their key lists change, releasing old rows through deleteLater. Undated rows are made kRowChunk
 * at a time as the scroll area reaches its end. UnscheduledRow turns a press into either a click
 * that queues selection or a drag whose release point goes out through dropped, which the column
 * forwards to CalendarState::dropUnscheduled.
 */
#include "calendarsidecolumn.h"

#include "calendarstate.h"
#include "minicalendar.h"

#include "data/store/store.h"
#include "shell/sidebarmaterial.h"
#include "shell/symbolfont.h"
#include "shell/textbutton.h"
#include "shell/themecolors.h"
#include "shell/tonelabel.h"
#include "shell/viewcolors.h"
#include "shell/workspacebrand.h"
#include "shell/workspacefooter.h"
#include "shell/workspacemodules.h"
#include "tasks/separatorline.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Side margin of the mini calendar holder and margin of the scrolled content.
constexpr int kInset = 18;
// Geometry of an UnscheduledRow card: padding on every side, the priority circle's diameter and
// the gap before the title; lines(), heightForWidth() and paintEvent() all use the same sums, so
// measured and painted text agree.
constexpr int kRowPadding = 9;
constexpr int kCircleSide = 12;
constexpr int kRowSpacing = 7;

} // namespace

FolderFilterRow::FolderFilterRow(const QString &entry, const QString &name, QWidget *parent)
    : QAbstractButton(parent)
    , m_entry(entry)
{
    setObjectName(QStringLiteral("folderFilterRow"));
    // Checkable, so a click flips the checked state and emits toggled, which the column turns into
    // CalendarState::toggleFolder.
    setCheckable(true);
    // Tab focus only: a mouse click does not take focus, so the focus frame appears only when
    // reached by keyboard.
    setFocusPolicy(Qt::TabFocus);
    setName(name);
}

void FolderFilterRow::setName(const QString &name)
{
    setText(name);
    setAccessibleName(name);
    // sizeHint's width follows the text, so the layout must measure again after a rename.
    updateGeometry();
    update();
}

QSize FolderFilterRow::sizeHint() const
{
    QFont font = this->font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    // Width is the symbol slot plus a gap plus the name's advance at 12 px; e.g. a name advancing
    // 48 px gives a width of 66. Height is at least 16.
    return { 12 + 6 + metrics.horizontalAdvance(text()), qMax(16, metrics.height()) };
}

void FolderFilterRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemeColors &colors = ThemeColors::current();
    // A tinted row draws its symbol in the folder's colour; an untinted row uses the secondary
    // text colour for both symbol and name.
    painter.setPen(m_tint.isEmpty() ? colors.secondaryText : folderColor(m_tint));
    const QString symbol = isChecked() ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square");
    SymbolFont::shared().paint(painter, QRectF(0, 0, 14, height()), symbol, 14);
    QFont font = this->font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(m_tint.isEmpty() ? colors.secondaryText : colors.text);
    // The name starts 20 px in, past the 14 px symbol slot, and is elided to what remains.
    const QRect area = rect().adjusted(20, 0, 0, 0);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QFontMetrics(font).elidedText(text(), Qt::ElideRight, area.width()));
    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, 1));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

UnscheduledRow::UnscheduledRow(CalendarState &state, const TaskItem &task, QWidget *parent)
    : QAbstractButton(parent)
    , m_taskID(task.id)
    , m_title(task.title)
    , m_priority(task.priority)
{
    setObjectName(QStringLiteral("unscheduledRow"));
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(task.title);
    setAccessibleDescription(QStringLiteral("未排期"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The lambda captures the id by value and never touches the row, so it does not depend on the
    // row once the click has been delivered.
    connect(this, &QAbstractButton::clicked, &state, [&state, id = m_taskID] { state.queueSelect(id); });
}

UnscheduledRow::~UnscheduledRow()
{
    // A row destroyed mid-drag removes its application-wide filter too.
    if (m_moving) {
        qApp->removeEventFilter(this);
    }
}

void UnscheduledRow::setMoving(bool moving)
{
    // Keeps filter installation, removal and cursor changes paired with real state changes.
    if (moving == m_moving) {
        return;
    }
    m_moving = moving;
    // Escape during the drag belongs to the drag, not to the window's shortcuts.
    if (moving) {
        // An application-wide filter sees key events before the focused widget and the window's
        // shortcuts.
        qApp->installEventFilter(this);
        setCursor(Qt::ClosedHandCursor);
    } else {
        qApp->removeEventFilter(this);
        unsetCursor();
    }
    update();
}

void UnscheduledRow::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored so they reach the parent.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressed = true;
    // Window coordinates, used for the drag threshold; dropped() reports the release in the same
    // coordinates.
    m_pressPoint = event->scenePosition();
    // Pressed look only; nothing is clicked until release.
    setDown(true);
}

void UnscheduledRow::mouseMoveEvent(QMouseEvent *event)
{
    // Movement matters only between the press and the threshold; once dragging, nothing is tracked
    // until release.
    if (!m_pressed || m_moving) {
        return;
    }
    const QPointF translation = event->scenePosition() - m_pressPoint;
    // Straight-line distance: a move of (4, 5) is about 6.4 and starts a drag, while (3, 4) is 5
    // and does not.
    if (std::hypot(translation.x(), translation.y()) >= kDragThreshold) {
        setDown(false);
        setMoving(true);
    }
}

void UnscheduledRow::mouseReleaseEvent(QMouseEvent *event)
{
    // A release without a tracked press is ignored, including the one after Escape cancelled a
    // drag.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        return;
    }
    m_pressed = false;
    setDown(false);
    // The moving state ends before the signal, so the handler sees an idle row, and a drag never
    // also clicks.
    if (m_moving) {
        setMoving(false);
        // The handler may rebuild the list; it queues what it changes, this row stays until then.
        Q_EMIT dropped(m_taskID, event->scenePosition());
        return;
    }
    // As with a normal button, releasing outside the row cancels the click.
    if (rect().contains(event->position().toPoint())) {
        click();
    }
}

bool UnscheduledRow::eventFilter(QObject *watched, QEvent *event)
{
    // Only while dragging. Accepting ShortcutOverride keeps window shortcuts from claiming Escape,
    // and the KeyPress itself ends the drag.
    if (m_moving && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (event->type() == QEvent::KeyPress) {
            // The release that follows is neither a drop nor a click.
            m_pressed = false;
            setMoving(false);
        }
        event->accept();
        return true;
    }
    return QAbstractButton::eventFilter(watched, event);
}

QFont UnscheduledRow::titleFont() const
{
    QFont font = this->font();
    // Titles are laid out and painted at 11 px.
    font.setPixelSize(11);
    return font;
}

QStringList UnscheduledRow::lines(int width) const
{
    // E.g. a width of 180 leaves 180 - 18 - 12 - 7 = 143 px for text.
    const int textWidth = width - 2 * kRowPadding - kCircleSide - kRowSpacing;
    QStringList result;
    // Too narrow for any text: no lines, though heightForWidth still reserves one line.
    if (textWidth <= 0) {
        return result;
    }
    const QFontMetrics metrics(titleFont());
    QTextLayout layout(m_title, titleFont());
    layout.beginLayout();
    // At most three lines are kept.
    while (result.size() < 3) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(textWidth);
        // The third line takes the rest of the title from its start, elided to the width, so
        // overflow ends in an ellipsis.
        if (result.size() == 2) {
            result.append(metrics.elidedText(m_title.mid(line.textStart()), Qt::ElideRight, textWidth));
            break;
        }
        // The first two lines are the exact wrap segments QTextLayout chose.
        result.append(m_title.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    return result;
}

int UnscheduledRow::heightForWidth(int width) const
{
    // At least one line of height. E.g. two lines at a font height of 14 give 18 + max(12, 28) =
    // 46.
    const int lineCount = qMax(1, int(lines(width).size()));
    return 2 * kRowPadding + qMax(kCircleSide, lineCount * QFontMetrics(titleFont()).height());
}

QSize UnscheduledRow::sizeHint() const
{
    // Height is measured at the current width but never below 180, so before layout gives a width
    // the hint is the height at 180.
    return { 180, heightForWidth(qMax(width(), 180)) };
}

void UnscheduledRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeColors &colors = ThemeColors::current();
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // While dragging, the card turns accent at 12 % opacity instead of the text background.
    QColor fill = m_moving ? colors.accent : colors.textBackground;
    if (m_moving) {
        fill.setAlphaF(0.12f);
    }
    painter.fillPath(shape, fill);
    const QFontMetrics metrics(titleFont());
    // The circle is centred vertically on the first text line.
    const double circleTop = kRowPadding + (metrics.height() - kCircleSide) / 2.0;
    painter.setPen(QPen(priorityColor(m_priority), 1));
    // The half-pixel offset and one-pixel shrink keep the 1 px stroke inside the 12 px box.
    painter.drawEllipse(QRectF(kRowPadding + 0.5, circleTop + 0.5, kCircleSide - 1, kCircleSide - 1));
    painter.setFont(titleFont());
    painter.setPen(colors.text);
    int y = kRowPadding;
    const int left = kRowPadding + kCircleSide + kRowSpacing;
    // Lines are recomputed at the painted width, the same width the layout passed to
    // heightForWidth.
    for (const QString &line : lines(width())) {
        painter.drawText(QRect(left, y, width() - left - kRowPadding, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.height();
    }
    if (hasFocus()) {
        painter.setPen(QPen(colors.accent, 1));
        painter.drawPath(shape);
    }
}

CalendarSideColumn::CalendarSideColumn(CalendarState &state, CalendarViews::Row unscheduledRow, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_rowFactory(std::move(unscheduledRow))
{
    setObjectName(QStringLiteral("calendarSideColumn"));
    // The same store feeds the module switch, the mini calendar and the footer.
    Store &store = state.store();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *material = new SidebarMaterial(this);
    outer->addWidget(material);

    auto *column = new QVBoxLayout(material);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new WorkspaceBrand(material));
    m_modules = new WorkspaceModules(store, material);
    column->addWidget(m_modules);

    m_mini = new MiniCalendar(store, material);
    m_mini->setDate(state.anchor());
    auto *miniHolder = new QWidget(material);
    auto *miniLayout = new QVBoxLayout(miniHolder);
    miniLayout->setContentsMargins(kInset, 0, kInset, 20);
    miniLayout->addWidget(m_mini);
    column->addWidget(miniHolder);
    // Choosing a date sets the anchor, and each anchorChanged pushes the anchor back into the mini
    // calendar, so both follow whichever side changes it.
    connect(m_mini, &MiniCalendar::dateChosen, &state, &CalendarState::setAnchor);
    connect(&state, &CalendarState::anchorChanged, m_mini, [this] { m_mini->setDate(m_state.anchor()); });

    column->addWidget(new SeparatorLine(0, material));

    auto *scroll = new QScrollArea(material);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("calendarSideScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Content follows the viewport width, and with no horizontal scrolling the rows wrap through
    // heightForWidth.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent so the sidebar material shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto *content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(kInset, kInset, kInset, 20);
    stack->setSpacing(12);

    auto *heading = new QHBoxLayout();
    heading->setSpacing(6);
    heading->addWidget(new ToneLabel(QStringLiteral("显示文件夹"), 11, QFont::Medium, ToneLabel::Tone::Secondary, content));
    heading->addStretch();
    m_showAll = new TextButton(QStringLiteral("全部"), content);
    m_showAll->setObjectName(QStringLiteral("showAllFoldersButton"));
    m_showAll->setPixelSize(10);
    m_showAll->setColor(&ThemeColors::accent);
    connect(m_showAll, &QAbstractButton::clicked, &state, &CalendarState::showAllFolders);
    heading->addWidget(m_showAll);
    stack->addLayout(heading);

    // The unfiled row keys on CalendarState::unfiledEntry and has no tint, so it draws in the
    // secondary text colour.
    m_unfiled = new FolderFilterRow(CalendarState::unfiledEntry, QStringLiteral("无文件夹"), content);
    m_unfiled->setObjectName(QStringLiteral("unfiledFilterRow"));
    // The handler ignores the new checked value and toggles the entry; refresh() later sets the
    // check from the state with signals blocked.
    connect(m_unfiled, &QAbstractButton::toggled, &state, [&state] { state.toggleFolder(CalendarState::unfiledEntry); });
    stack->addWidget(m_unfiled);

    auto *folders = new QWidget(content);
    m_folderLayout = new QVBoxLayout(folders);
    m_folderLayout->setContentsMargins(0, 0, 0, 0);
    m_folderLayout->setSpacing(12);
    stack->addWidget(folders);

    m_completed = new QCheckBox(QStringLiteral("显示已完成"), content);
    m_completed->setObjectName(QStringLiteral("showCompletedToggle"));
    QFont toggleFont = m_completed->font();
    toggleFont.setPixelSize(11);
    m_completed->setFont(toggleFont);
    connect(m_completed, &QCheckBox::toggled, &state, &CalendarState::setIncludeCompleted);
    stack->addWidget(m_completed);

    auto *divider = new QWidget(content);
    auto *dividerLayout = new QVBoxLayout(divider);
    dividerLayout->setContentsMargins(0, 8, 0, 8);
    dividerLayout->addWidget(new SeparatorLine(0, divider));
    stack->addWidget(divider);

    auto *undated = new QHBoxLayout();
    undated->addWidget(new ToneLabel(QStringLiteral("未排期"), 11, QFont::Medium, ToneLabel::Tone::Secondary, content));
    undated->addStretch();
    m_count = new ToneLabel(QStringLiteral("0"), 10, QFont::Normal, ToneLabel::Tone::Tertiary, content);
    m_count->setObjectName(QStringLiteral("unscheduledCount"));
    undated->addWidget(m_count);
    stack->addLayout(undated);

    m_hint = new ToneLabel(QString(), 10, QFont::Normal, ToneLabel::Tone::Secondary, content);
    m_hint->setObjectName(QStringLiteral("unscheduledHint"));
    m_hint->setWordWrap(true);
    stack->addWidget(m_hint);

    // Container for the undated rows; new rows are parented to it through the layout's
    // parentWidget.
    auto *rows = new QWidget(content);
    m_rowLayout = new QVBoxLayout(rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(12);
    stack->addWidget(rows);
    stack->addStretch();

    scroll->setWidget(content);
    // Scrolling drives the chunked creation of undated rows.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &CalendarSideColumn::onScrolled);
    // Stretch 1: the scroll area takes all the height left between the separator and the footer.
    column->addWidget(scroll, 1);

    m_footer = new WorkspaceFooter(store, material);
    column->addWidget(m_footer);
    // The first refresh makes the rows and sets every check from the state.
    refresh();
}

QList<FolderFilterRow *> CalendarSideColumn::filterRows() const
{
    // The unfiled row first, then the folder rows in store order.
    QList<FolderFilterRow *> rows { m_unfiled };
    rows.append(m_folderRows);
    return rows;
}

void CalendarSideColumn::refresh()
{
    // Folder rows are rebuilt first so the loop below also sets the checks of new rows.
    rebuildFolderRows();
    for (FolderFilterRow *row : filterRows()) {
        // setChecked from the state must not emit toggled, which would toggle the entry again.
        const QSignalBlocker blocker(row);
        row->setChecked(m_state.isEntryTicked(row->entry()));
    }
    {
        const QSignalBlocker blocker(m_completed);
        m_completed->setChecked(m_state.includeCompleted());
    }
    const QList<TaskItem> &list = m_state.unscheduledList();
    m_count->setText(QString::number(list.size()));
    m_hint->setText(list.isEmpty() ? QStringLiteral("所有任务都已安排日期") : QStringLiteral("拖入日历，安排日期与时间"));
    rebuildUnscheduledRows();
}

void CalendarSideColumn::rebuildFolderRows()
{
    QList<QPair<QString, QString>> keys;
    const QList<TaskFolder> &folders = m_state.store().data().folders;
    for (const TaskFolder &folder : folders) {
        // Name and colour are joined into the key, so a rename or recolour rebuilds the rows; an
        // unchanged list keeps them as they are.
        keys.append({ folder.id, folder.name + QLatin1Char('\n') + folder.color });
    }
    if (keys == m_folderKeys) {
        return;
    }
    m_folderKeys = keys;
    // A row whose toggle led here is released once its handler has returned.
    for (FolderFilterRow *row : std::as_const(m_folderRows)) {
        // Hidden now, so the row leaves the layout before its deferred deletion.
        row->hide();
        row->deleteLater();
    }
    m_folderRows.clear();
    for (const TaskFolder &folder : folders) {
        auto *row = new FolderFilterRow(folder.id, folder.name, m_folderLayout->parentWidget());
        row->setTint(folder.color);
        const QString id = folder.id;
        // The state pointer and id are captured by value; the lambda never reads the row.
        connect(row, &QAbstractButton::toggled, &m_state, [state = &m_state, id] { state->toggleFolder(id); });
        m_folderLayout->addWidget(row);
        m_folderRows.append(row);
    }
}

void CalendarSideColumn::rebuildUnscheduledRows()
{
    const QList<TaskItem> &list = m_state.unscheduledList();
    QStringList keys;
    keys.reserve(list.size());
    for (const TaskItem &task : list) {
        // Id, priority and title make the key; a change to any of them, or to the order, rebuilds
        // every row.
        keys.append(task.id + QLatin1Char('\n') + QString::number(task.priority) + QLatin1Char('\n') + task.title);
    }
    if (keys == m_rowKeys) {
        return;
    }
    m_rowKeys = keys;
    for (QWidget *row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    // A rebuild starts again at one chunk, however far the old list had been scrolled.
    m_rowLimit = kRowChunk;
    appendUnscheduledRows();
}

void CalendarSideColumn::appendUnscheduledRows()
{
    const QList<TaskItem> &list = m_state.unscheduledList();
    QWidget *parent = m_rowLayout->parentWidget();
    // Continues from the rows already made up to the limit; e.g. with 250 tasks, a limit of 200
    // and 100 rows made, it makes rows 100 to 199.
    for (qsizetype i = m_rows.size(); i < qMin(list.size(), m_rowLimit); ++i) {
        const TaskItem &task = list.at(i);
        // A factory from CalendarViews replaces the default row; only rows that are UnscheduledRow
        // get the drop connection.
        QWidget *row = m_rowFactory ? m_rowFactory(m_state, task, parent) : new UnscheduledRow(m_state, task, parent);
        if (auto *undated = qobject_cast<UnscheduledRow *>(row)) {
            connect(undated, &UnscheduledRow::dropped, &m_state, &CalendarState::dropUnscheduled);
        }
        m_rowLayout->addWidget(row);
        m_rows.append(row);
    }
}

void CalendarSideColumn::onScrolled(int value)
{
    // Rows are made a chunk at a time as the list scrolls into view: a workspace can hold tens
    // of thousands of undated tasks, and a widget for each would stall every refresh.
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // More rows are made only once the bar is within one page of its end and rows remain. E.g.
    // with a maximum of 2000 and a page step of 400, values from 1600 load the next chunk.
    if (value < bar->maximum() - bar->pageStep() || m_rows.size() >= m_state.unscheduledList().size()) {
        return;
    }
    m_rowLimit += kRowChunk;
    appendUnscheduledRows();
}
