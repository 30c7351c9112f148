#include "tasklistview.h"

#include "data/store.h"
#include "taskdragpreview.h"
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

TaskListView::TaskListView(Store &store, TaskListModel &model, QWidget *parent)
    : QListView(parent)
    , m_store(store)
    , m_model(model)
    , m_delegate(new TaskRowDelegate(this))
{
    setObjectName(QStringLiteral("taskList"));
    setAccessibleName(QStringLiteral("任务列表"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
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

    // After any refresh the row under the pointer may be another task.
    connect(&m_model, &TaskListModel::refreshed, this, &TaskListView::updateHover);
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
    event->accept();
}

void TaskListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    setHovered(indexAt(point).data(TaskListModel::TaskIDRole).toString());
    if ((event->buttons() & Qt::LeftButton) && !m_pressedTaskID.isEmpty() && (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        const QString taskID = m_pressedTaskID;
        m_pressedTaskID.clear();
        // Manual order moves rows by its own drag.
        if (m_store.taskSort() != QLatin1String("manual")) {
            startTaskDrag(taskID);
        }
    }
    event->accept();
}

void TaskListView::mouseReleaseEvent(QMouseEvent *event)
{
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
    showMenuAt(event->pos());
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

void TaskListView::resizeEvent(QResizeEvent *event)
{
    m_delegate->setRowWidth(viewport()->width());
    QListView::resizeEvent(event);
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
