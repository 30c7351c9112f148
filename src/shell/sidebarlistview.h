#pragma once

#include <QListView>

class Store;

// The sidebar's rows. Folder rows take dropped task ids (plain text) and move the task into
// the folder; they show no highlight while a drag hovers. The selection shows the current list
// and is set by the sidebar alone: clicks and keys only move the current row.
class SidebarListView : public QListView
{
    Q_OBJECT

public:
    explicit SidebarListView(Store &store, QWidget *parent = nullptr);

    // The folder id of the row at a viewport point; empty off folder rows.
    [[nodiscard]] QString folderAt(const QPoint &point) const;
    // No row under the divider painted above a row.
    [[nodiscard]] QModelIndex indexAt(const QPoint &point) const override;

protected:
    [[nodiscard]] QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index, const QEvent *event = nullptr) const override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Store &m_store;
};
