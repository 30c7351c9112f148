#include "tasklistview.h"

#include "data/store/store.h"
#include "shell/selectionfollower.h"
#include "taskdragpreview.h"
#include "taskdragstate.h"
#include "tasklistmodel.h"
#include "taskrowdelegate.h"
#include "taskrowmenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <cmath>
#include <utility>

TaskListView::TaskListView(Store &store, TaskListModel &model, TaskDragState &drag, QWidget *parent)
    : QListView(parent)
    , m_store(store)
    , m_model(model)
    , m_delegate(new TaskRowDelegate(this))
    , m_drag(drag)
{
    setObjectName(QStringLiteral("taskList"));
    setAccessibleName(QStringLiteral("任务列表"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Word wrap makes the list lay its rows out again when its width changes: a title's line
    // count depends on it.
    setWordWrap(true);
    setMouseTracking(true);
    setItemDelegate(m_delegate);
    setModel(&m_model);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);

    m_selection = new SelectionFollower(
        *this, [this] { return m_model.index(m_model.rowOf(m_store.selection())); }, [this](const QModelIndex &index) { open(index); });
    connect(&m_store, &Store::selectionChanged, m_selection, &SelectionFollower::follow);
    connect(this, &TaskListView::activated, this, &TaskListView::open);

    connect(&m_model, &TaskListModel::refreshed, this, &TaskListView::checkChangedHeights);
    // After any refresh the row under the pointer may be another task.
    connect(&m_model, &TaskListModel::refreshed, this, &TaskListView::updateHover);

    m_drag.setScrollView(this);
    // Scrolling and list changes move the rows under the pointer: report them again.
    connect(&m_model, &TaskListModel::refreshed, this, &TaskListView::publishFrames);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TaskListView::publishFrames);
    connect(&m_drag, &TaskDragState::sourceIDChanged, this, &TaskListView::onDragSourceChanged);
    connect(&m_drag, &TaskDragState::targetIDChanged, this, &TaskListView::onDragLookChanged);
    connect(&m_drag, &TaskDragState::afterChanged, this, &TaskListView::onDragLookChanged);
}

bool TaskListView::isManual() const
{
    return m_store.taskSort() == TaskList::Sort::Manual;
}

QPointF TaskListView::windowPoint(const QPointF &viewportPoint) const
{
    return viewport()->mapTo(window(), viewportPoint);
}

void TaskListView::publishFrames()
{
    // Frames matter only while the gesture runs; it publishes them once when it starts.
    if (!m_gestureActive) {
        return;
    }
    executeDelayedItemsLayout();
    QHash<QString, QRectF> frames;
    const QRect visible = viewport()->rect();
    const QPointF offset = windowPoint(QPointF(0, 0));
    QModelIndex first = indexAt(QPoint(visible.center().x(), visible.top()));
    for (int row = first.isValid() ? first.row() : 0; row < m_model.rowCount(); ++row) {
        const QModelIndex index = m_model.index(row);
        const QRect rect = visualRect(index);
        if (rect.top() > visible.bottom()) {
            break;
        }
        // Sub-task rows are neither source nor target.
        if (!rect.intersects(visible) || index.data(TaskListModel::KindRole).value<TaskListModel::Kind>() != TaskListModel::Kind::Task) {
            continue;
        }
        frames.insert(index.data(TaskListModel::TaskIDRole).toString(), QRectF(rect).translated(offset));
    }
    m_drag.setFrames(frames);
}

void TaskListView::moveGesture(const QPointF &point)
{
    if (!isManual() || m_gestureInert) {
        return;
    }
    QString taskID = m_drag.sourceID();
    if (taskID.isEmpty()) {
        taskID = m_drag.rowAt(m_pressWindowPoint);
    }
    if (taskID.isEmpty()) {
        return;
    }
    const QList<TaskItem> peers = m_model.sectionTasks(taskID);
    if (peers.isEmpty()) {
        return;
    }
    m_drag.beginDrag(taskID, peers, point);
}

void TaskListView::finishGesture(bool commit)
{
    m_finishing = true;
    if (commit && !m_drag.isCancelled() && isManual() && m_drag.isDragging() && !m_drag.targetID().isEmpty()) {
        const QString movingID = m_drag.sourceID();
        const QString targetID = m_drag.targetID();
        const bool after = m_drag.after();
        QMetaObject::invokeMethod(
            this, [this, movingID, targetID, after] { m_store.reorderTask(movingID, targetID, after); }, Qt::QueuedConnection);
    }
    m_drag.resetDrag();
    m_finishing = false;
    m_gestureActive = false;
    m_gestureInert = false;
    m_leftPressed = false;
}

void TaskListView::onDragSourceChanged()
{
    // A drag reset under the running gesture (the list, sort, grouping or filter changed, or
    // Escape) ends it for good: the rest of the gesture must not start another one.
    if (m_gestureActive && !m_finishing && !m_drag.isDragging()) {
        m_gestureInert = true;
    }
    onDragLookChanged();
}

void TaskListView::onDragLookChanged()
{
    m_delegate->setDragLook(m_drag.sourceID(), m_drag.targetID(), m_drag.after());
    viewport()->update();
}

QString TaskListView::hoveredTaskID() const
{
    return m_delegate->hoveredTaskID();
}

void TaskListView::setHovered(const QString &taskID)
{
    if (m_delegate->hoveredTaskID() == taskID) {
        return;
    }
    const int before = m_model.rowOf(m_delegate->hoveredTaskID());
    m_delegate->setHoveredTaskID(taskID);
    const int after = m_model.rowOf(taskID);
    for (const int row : { before, after }) {
        if (row >= 0) {
            viewport()->update(visualRect(m_model.index(row)));
        }
    }
}

void TaskListView::updateHover()
{
    const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
    if (!viewport()->underMouse() || !viewport()->rect().contains(point)) {
        setHovered(QString());
        return;
    }
    setHovered(indexAt(point).data(TaskListModel::TaskIDRole).toString());
}

void TaskListView::mousePressEvent(QMouseEvent *event)
{
    m_pressPoint = event->position().toPoint();
    m_pressedTaskID = event->button() == Qt::LeftButton ? indexAt(m_pressPoint).data(TaskListModel::TaskIDRole).toString() : QString();
    if (event->button() == Qt::LeftButton && !m_gestureActive) {
        m_leftPressed = true;
        m_pressWindowPoint = windowPoint(event->position());
    }
    event->accept();
}

void TaskListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    setHovered(indexAt(point).data(TaskListModel::TaskIDRole).toString());
    const bool leftHeld = (event->buttons() & Qt::LeftButton) != 0;
    if (m_gestureActive) {
        if (leftHeld) {
            moveGesture(windowPoint(event->position()));
        } else {
            // The release went elsewhere: the gesture is lost and moves nothing.
            finishGesture(false);
        }
        event->accept();
        return;
    }
    if (!leftHeld) {
        m_leftPressed = false;
    }
    if (isManual()) {
        const QPointF moved = windowPoint(event->position()) - m_pressWindowPoint;
        if (m_leftPressed && std::hypot(moved.x(), moved.y()) >= kReorderDistance) {
            // The gesture wins over the row's click.
            m_pressedTaskID.clear();
            m_gestureActive = true;
            m_gestureInert = false;
            publishFrames();
            moveGesture(windowPoint(event->position()));
        }
    } else if (leftHeld && !m_pressedTaskID.isEmpty() && (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        const QString taskID = m_pressedTaskID;
        m_pressedTaskID.clear();
        m_leftPressed = false;
        startTaskDrag(taskID);
    }
    event->accept();
}

void TaskListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_gestureActive && event->button() == Qt::LeftButton) {
        moveGesture(windowPoint(event->position()));
        finishGesture(true);
        m_pressedTaskID.clear();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_leftPressed = false;
    }
    const QPoint point = event->position().toPoint();
    const QString taskID = indexAt(point).data(TaskListModel::TaskIDRole).toString();
    if (event->button() == Qt::LeftButton && !taskID.isEmpty() && taskID == m_pressedTaskID) {
        activate(taskID, point);
    }
    m_pressedTaskID.clear();
    event->accept();
}

void TaskListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click is two clicks; the second press must not toggle anything on its own.
    mousePressEvent(event);
}

void TaskListView::activate(const QString &taskID, const QPoint &point)
{
    const QModelIndex index = indexAt(point);
    const TaskRowDelegate::Geometry parts = m_delegate->geometry(visualRect(index), index);
    const bool trashed = index.data(TaskListModel::TrashedRole).toBool();
    if (parts.status.contains(point) && !trashed) {
        QMetaObject::invokeMethod(
            this, [this, taskID] { m_store.toggleCompletion(taskID); }, Qt::QueuedConnection);
    } else if (!parts.chevron.isNull() && parts.chevron.contains(point)) {
        QMetaObject::invokeMethod(
            this, [this, taskID] { m_model.toggleExpanded(taskID); }, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            this, [this, taskID] { m_store.setSelection(taskID); }, Qt::QueuedConnection);
    }
}

void TaskListView::open(const QModelIndex &index)
{
    const QString taskID = index.data(TaskListModel::TaskIDRole).toString();
    if (taskID.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, taskID] { m_store.setSelection(taskID); }, Qt::QueuedConnection);
}

QItemSelectionModel::SelectionFlags TaskListView::selectionCommand(const QModelIndex &, const QEvent *) const
{
    return QItemSelectionModel::NoUpdate;
}

void TaskListView::startTaskDrag(const QString &taskID)
{
    const TaskItem *task = m_store.data().task(taskID);
    if (task == nullptr) {
        return;
    }
    auto *mime = new QMimeData;
    mime->setText(taskID);
    // The drag is parented to the view; exec() runs a nested loop in which sync or day tracking
    // may rebuild the list, so nothing index-based is used after it.
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap preview = TaskDragPreview::render(task->title, font(), devicePixelRatioF());
    drag->setPixmap(preview);
    drag->setHotSpot(QPoint(24, preview.height() / qRound(qMax<qreal>(1, devicePixelRatioF())) / 2));
    QPointer<TaskListView> self(this);
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    if (self) {
        self->updateHover();
    }
}

void TaskListView::leaveEvent(QEvent *event)
{
    QListView::leaveEvent(event);
    setHovered(QString());
}

void TaskListView::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu would take the mouse from the running reorder gesture.
    if (m_gestureActive) {
        event->accept();
        return;
    }
    QPoint point = event->pos();
    // From the keyboard (the menu key, Shift+F10) the menu is the current row's.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
        point = visualRect(currentIndex()).center();
    }
    showMenuAt(point);
    event->accept();
}

void TaskListView::showMenuAt(const QPoint &point)
{
    const QString taskID = indexAt(point).data(TaskListModel::TaskIDRole).toString();
    if (taskID.isEmpty()) {
        return;
    }
    if (m_menu) {
        m_menu->close();
    }
    m_menu = TaskRowMenu::build(m_store, taskID, this);
    if (m_menu == nullptr) {
        return;
    }
    m_menu->setAttribute(Qt::WA_DeleteOnClose);
    m_menu->popup(viewport()->mapToGlobal(point));
}

void TaskListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // QListView lays every row out again when any row changes, as its height might have: at
    // 100,000 rows that is most of an edit. Here a few changed rows are repainted and checked
    // for a new height once the model is consistent again; only a new height lays out again.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    constexpr int kMostRowsChecked = 64;
    if (!topLeft.isValid() || !bottomRight.isValid() || bottomRight.row() - topLeft.row() >= kMostRowsChecked) {
        scheduleDelayedItemsLayout();
        return;
    }
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        m_changedRows.append(row);
    }
    if (!m_model.isRefreshing()) {
        checkChangedHeights();
    }
}

void TaskListView::checkChangedHeights()
{
    const QList<int> rows = std::exchange(m_changedRows, {});
    for (const int row : rows) {
        // A row's laid-out height is where the next one starts (visualRect runs a pending
        // layout first); the last row sets the list's height, so it always lays out again.
        if (row + 1 >= m_model.rowCount()
            || visualRect(m_model.index(row + 1)).top() - visualRect(m_model.index(row)).top() != sizeHintForIndex(m_model.index(row)).height()) {
            scheduleDelayedItemsLayout();
            return;
        }
    }
}

void TaskListView::doItemsLayout()
{
    // Called once from the constructor too, before the list has its model.
    if (model() != &m_model) {
        QListView::doItemsLayout();
        return;
    }
    // A layout asks every row for its height, and that needs the title's width: a long list
    // not measured yet (the launch) is measured here first, on a few threads at once.
    m_delegate->takePrefetchedTitles();
    if (m_model.rowCount() - m_delegate->measuredTitleCount() >= TaskRowDelegate::kParallelTitles) {
        m_delegate->measureTitles(m_model.taskRowTitles());
    }
    // Rows that surely overflow the viewport will show the scroll bar, which narrows the rows and
    // lays them all out again. Shown first, it lets them be laid out once, at their final width.
    QScrollBar *bar = verticalScrollBar();
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded && bar->maximum() <= bar->minimum()
        && qint64(m_model.rowCount()) * m_delegate->minimumRowHeight() > viewport()->height()) {
        bar->setRange(0, 1);
        // The scroll area places its bars again on a policy change; its range slot is queued.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    QListView::doItemsLayout();
}

void TaskListView::resizeEvent(QResizeEvent *event)
{
    m_delegate->setRowWidth(viewport()->width());
    QListView::resizeEvent(event);
    publishFrames();
}

void TaskListView::hideEvent(QHideEvent *event)
{
    if (m_gestureActive || m_leftPressed) {
        finishGesture(false);
    }
    QListView::hideEvent(event);
}

bool TaskListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        QString text;
        if (index.isValid() && index.data(TaskListModel::KindRole).value<TaskListModel::Kind>() != TaskListModel::Kind::Section) {
            const TaskRowDelegate::Geometry parts = m_delegate->geometry(visualRect(index), index);
            if (parts.status.contains(help->pos()) && !index.data(TaskListModel::TrashedRole).toBool()) {
                text = index.data(TaskListModel::CompletedRole).toBool() ? QStringLiteral("重新打开任务") : QStringLiteral("完成任务");
            } else if (!parts.chevron.isNull() && parts.chevron.contains(help->pos())) {
                text = QStringLiteral("展开已有子任务");
            } else if (parts.time.contains(help->pos())) {
                text = index.data(TaskListModel::TimeToolTipRole).toString();
            }
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, viewport());
        }
        return true;
    }
    return QListView::viewportEvent(event);
}
