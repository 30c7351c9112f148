#pragma once

#include <QListView>
#include <QMenu>
#include <QPointer>

class SelectionFollower;
class Store;
class TaskDragState;
class TaskListModel;
class TaskRowDelegate;

// The task list: rows painted by TaskRowDelegate over TaskListModel. A click selects the task,
// the status control completes or reopens it, the chevron expands it; a secondary click opens
// the row's menu; outside manual order a drag offers the task id as plain text. In manual order
// a press and a move of 6 px start the reorder gesture instead: it drives the TaskDragState
// with window coordinates (the rows' frames and the pointer) and commits on release. Store
// calls are queued: they rebuild this list, which must not happen under its own event handler.
// The open task is the selected row for screen readers; clicks and keys only move the current
// row, and Return opens it.
class TaskListView : public QListView
{
    Q_OBJECT

public:
    // The distance a press must move before the reorder gesture starts.
    static constexpr double kReorderDistance = 6;

    TaskListView(Store &store, TaskListModel &model, TaskDragState &drag, QWidget *parent = nullptr);

    [[nodiscard]] TaskRowDelegate *rowDelegate() const { return m_delegate; }
    [[nodiscard]] QString hoveredTaskID() const;
    // The open row menu, while there is one.
    [[nodiscard]] QMenu *openMenu() const { return m_menu; }
    // The menu for the row at a viewport point; what a secondary click shows.
    void showMenuAt(const QPoint &point);
    void doItemsLayout() override;

protected:
    [[nodiscard]] QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event = nullptr) const override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles = QList<int>()) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateHover();
    void setHovered(const QString &taskID);
    void startTaskDrag(const QString &taskID);
    void activate(const QString &taskID, const QPoint &point);
    // Opens the task of a row in the detail panel, from the event loop.
    void open(const QModelIndex &index);
    [[nodiscard]] bool isManual() const;
    [[nodiscard]] QPointF windowPoint(const QPointF &viewportPoint) const;
    // Tells the drag state where the visible top-level rows are.
    void publishFrames();
    // One change of the reorder gesture: finds the dragged row and begins or continues its drag.
    void moveGesture(const QPointF &windowPoint);
    // Commits the drag when it has a target, then returns to idle.
    void finishGesture(bool commit);
    void onDragLookChanged();
    void onDragSourceChanged();
    // Lays the list out again when a changed row's height is no longer the one laid out.
    void checkChangedHeights();

    Store &m_store;
    TaskListModel &m_model;
    TaskRowDelegate *m_delegate;
    QString m_pressedTaskID;
    QPoint m_pressPoint;
    TaskDragState &m_drag;
    // The reorder gesture: a left press, and whether it has moved far enough to be a drag.
    bool m_leftPressed = false;
    bool m_gestureActive = false;
    // Set when the drag ended under the gesture (a list change): the rest of it does nothing.
    bool m_gestureInert = false;
    bool m_finishing = false;
    QPointF m_pressWindowPoint;
    QPointer<QMenu> m_menu;
    SelectionFollower *m_selection = nullptr;
    // Rows reported changed during the model's refresh, checked once it is consistent.
    QList<int> m_changedRows;
};
