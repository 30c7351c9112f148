#include "sidebarlistview.h"

#include "data/store/store.h"
#include "sidebarlistmodel.h"
#include "sidebarrowdelegate.h"
#include "stringdrop.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

SidebarListView::SidebarListView(Store &store, QWidget *parent)
    : QListView(parent)
    , m_store(store)
{
    setAcceptDrops(true);
    // Drops are delivered to the viewport, which must take them itself.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QModelIndex SidebarListView::indexAt(const QPoint &point) const
{
    const QModelIndex index = QListView::indexAt(point);
    if (index.isValid() && !SidebarRowDelegate::itemArea(visualRect(index), index).contains(point)) {
        return QModelIndex();
    }
    return index;
}

QItemSelectionModel::SelectionFlags SidebarListView::selectionCommand(const QModelIndex &, const QEvent *) const
{
    return QItemSelectionModel::NoUpdate;
}

QString SidebarListView::folderAt(const QPoint &point) const
{
    return indexAt(point).data(SidebarListModel::FolderIDRole).toString();
}

void SidebarListView::dragEnterEvent(QDragEnterEvent *event)
{
    // Taken over the whole list so moves keep arriving; each move decides on its row.
    acceptTextDrag(event);
}

void SidebarListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasText() && !folderAt(event->position().toPoint()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void SidebarListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
}

void SidebarListView::dropEvent(QDropEvent *event)
{
    const QString folderID = folderAt(event->position().toPoint());
    if (folderID.isEmpty()) {
        event->ignore();
        return;
    }
    // The move runs from the event loop, after the drag has finished: it rebuilds this list.
    takeStringDrop(event, this, [this, folderID](const QString &taskID) { m_store.moveTaskToFolder(taskID, folderID); });
}
