#pragma once

#include <QListView>

class Store;

// The sidebar's rows. Folder rows take dropped task ids (plain text) and move the task into
// the folder; they show no highlight while a drag hovers.
class SidebarListView : public QListView
{
    Q_OBJECT

public:
    explicit SidebarListView(Store &store, QWidget *parent = nullptr);

    // The folder id of the row at a viewport point; empty off folder rows.
    [[nodiscard]] QString folderAt(const QPoint &point) const;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Store &m_store;
};
