#pragma once

#include <QListView>
#include <QMenu>
#include <QPointer>

class Store;
class TaskListModel;
class TaskRowDelegate;

// The task list: rows painted by TaskRowDelegate over TaskListModel. A click selects the task,
// the status control completes or reopens it, the chevron expands it; a secondary click opens
// the row's menu; outside manual order a drag offers the task id as plain text. Store calls
// are queued: they rebuild this list, which must not happen under its own event handler.
class TaskListView : public QListView
{
    Q_OBJECT

public:
    TaskListView(Store &store, TaskListModel &model, QWidget *parent = nullptr);

    [[nodiscard]] TaskRowDelegate *rowDelegate() const { return m_delegate; }
    [[nodiscard]] QString hoveredTaskID() const;
    // The open row menu, while there is one.
    [[nodiscard]] QMenu *openMenu() const { return m_menu; }
    // The menu for the row at a viewport point; what a secondary click shows.
    void showMenuAt(const QPoint &point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void updateHover();
    void setHovered(const QString &taskID);
    void startTaskDrag(const QString &taskID);
    void activate(const QString &taskID, const QPoint &point);

    Store &m_store;
    TaskListModel &m_model;
    TaskRowDelegate *m_delegate;
    QString m_pressedTaskID;
    QPoint m_pressPoint;
    QPointer<QMenu> m_menu;
};
