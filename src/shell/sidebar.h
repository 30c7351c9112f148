#pragma once

#include "data/model/taskfolder.h"
#include "foldereditor.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QMenu;
class QModelIndex;
class SelectionFollower;
class SidebarListModel;
class SidebarListView;
class Store;
class SymbolButton;
class WorkspaceFooter;
class WorkspaceModules;

// The task module's left pane: brand, module switch, the lists with their counts, the folders
// (created, edited and deleted here) and the status footer, on the sidebar background.
class Sidebar : public QWidget
{
    Q_OBJECT

public:
    explicit Sidebar(Store &store, QWidget *parent = nullptr);

    // Shows a list: sets the view and clears the selected task, even for the list shown.
    void select(const QString &identifier);
    // Opens the folder editor for a new folder.
    void newFolder();
    // Opens the folder editor for an existing folder; nothing for an unknown id.
    void editFolder(const QString &folderID);
    // The folder menu of a row: "编辑文件夹" and "删除文件夹（保留任务）". The actions carry the
    // folder id, so a menu that outlives its row does nothing harmful.
    [[nodiscard]] QMenu *folderMenu(const QString &folderID, QWidget *parent);

    [[nodiscard]] SidebarListView *listView() const { return m_list; }
    [[nodiscard]] SidebarListModel *listModel() const { return m_model; }
    [[nodiscard]] WorkspaceModules *modules() const { return m_modules; }
    [[nodiscard]] WorkspaceFooter *footer() const { return m_footer; }
    // The editor while it is open.
    [[nodiscard]] FolderEditor *folderEditor() const { return m_editor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditor(const std::optional<TaskFolder> &folder);
    [[nodiscard]] SymbolButton *makeHeaderButton(QWidget *parent);
    [[nodiscard]] SymbolButton *makeNewFolderButton(QWidget *parent);
    // Puts the header's plus button and the new-folder button over their rows, clipped to the
    // list; hidden while their row is scrolled out or absent.
    void placeRowButtons();
    void schedulePlacement();
    void onActivated(const QModelIndex &index);
    void onContextMenu(const QPoint &point);

    Store &m_store;
    SidebarListModel *m_model;
    SidebarListView *m_list;
    WorkspaceModules *m_modules;
    WorkspaceFooter *m_footer;
    SelectionFollower *m_selection = nullptr;
    SymbolButton *m_headerButton = nullptr;
    SymbolButton *m_newFolderButton = nullptr;
    bool m_placementPending = false;
    QPointer<FolderEditor> m_editor;
};
