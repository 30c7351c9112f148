/*
 * Builds the task module's left pane and routes its input to the Store. A brand, the module
 * switch, the list view, and the footer are laid out inside a material widget. Clicks, Return, and
 * assistive-technology selections on list rows end in select() or newFolder(), which change the
 * Store; SelectionFollower then keeps the view's selection on the Store's current view. Two
 * buttons float over the folder-header and new-folder rows as children of the material. Any
 * scroll, viewport resize, or model change repositions them, and schedulePlacement() folds bursts
 * of such changes into one queued placeRowButtons(). Only one folder editor is open at a time.
 */
#include "sidebar.h"

#include "data/store/store.h"
#include "foldereditor.h"
#include "selectionfollower.h"
#include "sidebarlistmodel.h"
#include "sidebarlistview.h"
#include "sidebarmaterial.h"
#include "sidebarrowdelegate.h"
#include "symbolbutton.h"
#include "workspacebrand.h"
#include "workspacefooter.h"
#include "workspacemodules.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

// The list view, modules, and footer get no parent here; adding them to the layouts below parents
// them to the material.
Sidebar::Sidebar(Store &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_model(new SidebarListModel(store, this))
    , m_list(new SidebarListView(store))
    , m_modules(new WorkspaceModules(store))
    , m_footer(new WorkspaceFooter(store))
{
    setObjectName(QStringLiteral("sidebar"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything is laid out inside the material, and the row buttons are its children too, so
    // button geometry is worked out in its coordinates.
    auto *material = new SidebarMaterial(this);
    outer->addWidget(material);

    auto *layout = new QVBoxLayout(material);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new WorkspaceBrand(material));
    layout->addWidget(m_modules);

    m_list->setObjectName(QStringLiteral("sidebarList"));
    m_list->setAccessibleName(QStringLiteral("列表"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Tab reaches the list without a click taking the focus from an editor; arrows move, Return
    // opens.
    m_list->setFocusPolicy(Qt::TabFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The viewport and the view both skip filling their background, so the material behind them
    // shows through the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setItemDelegate(new SidebarRowDelegate(m_list));
    m_list->setModel(m_model);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_footer);

    // The view emits clicked only for valid indexes. Header and new-folder rows do nothing here;
    // their actions sit on the buttons placed over them.
    connect(m_list, &SidebarListView::clicked, this, [this](const QModelIndex &index) {
        if (index.data(SidebarListModel::KindRole).value<SidebarListModel::Kind>() == SidebarListModel::Kind::List) {
            select(index.data(SidebarListModel::IdentifierRole).toString());
        }
    });
    connect(m_list, &SidebarListView::activated, this, &Sidebar::onActivated);
    connect(m_list, &SidebarListView::customContextMenuRequested, this, &Sidebar::onContextMenu);

    // The screen reader hears the current list as the selected row; one it selects opens.
    m_selection = new SelectionFollower(
        *m_list, [this] { return m_model->index(m_model->rowOf(m_store.view())); },
        [this](const QModelIndex &index) {
            // Read before queuing: a rebuild may invalidate the index before the queued call runs.
            const QString identifier = index.data(SidebarListModel::IdentifierRole).toString();
            const bool newFolderRow = index.data(SidebarListModel::KindRole).value<SidebarListModel::Kind>() == SidebarListModel::Kind::NewFolder;
            // Queued so that select() or newFolder(), which change the Store and so rebuild the
            // model, run after the selection change has returned, as Choose asks.
            QMetaObject::invokeMethod(
                this,
                [this, identifier, newFolderRow] {
                    if (newFolderRow) {
                        newFolder();
                    } else if (!identifier.isEmpty()) {
                        select(identifier);
                    }
                },
                Qt::QueuedConnection);
        });
    // The model connected its refresh to viewChanged in its constructor, before this line, so it
    // refreshes first and follow() finds the new list's row.
    connect(&m_store, &Store::viewChanged, m_selection, &SelectionFollower::follow);

    // Both buttons stay hidden until the first placement. The filter passes wheel events from them
    // to the list.
    m_headerButton = makeHeaderButton(material);
    m_newFolderButton = makeNewFolderButton(material);
    for (QWidget *button : { static_cast<QWidget *>(m_headerButton), static_cast<QWidget *>(m_newFolderButton) }) {
        button->hide();
        button->installEventFilter(this);
    }
    // Tab goes from the list to the buttons over it, then on to the footer.
    setTabOrder(m_list, m_headerButton);
    setTabOrder(m_headerButton, m_newFolderButton);
    setTabOrder(m_newFolderButton, m_footer->settingsButton());
    // A resize, show, or hide of the viewport moves every row's visual rect, so the buttons are
    // placed again.
    m_list->viewport()->installEventFilter(this);
    // Scrolling places the buttons at once, not queued, so they move together with the rows they
    // cover.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &Sidebar::placeRowButtons);
    // Any of these may add, drop, or move the header or new-folder row; placement waits for the
    // view to lay its rows out again.
    connect(m_model, &SidebarListModel::modelReset, this, &Sidebar::schedulePlacement);
    connect(m_model, &SidebarListModel::layoutChanged, this, &Sidebar::schedulePlacement);
    connect(m_model, &SidebarListModel::rowsInserted, this, &Sidebar::schedulePlacement);
    connect(m_model, &SidebarListModel::rowsRemoved, this, &Sidebar::schedulePlacement);
    connect(m_model, &SidebarListModel::dataChanged, this, &Sidebar::schedulePlacement);
    // Queued, and it hides the buttons while the list is not yet visible; the viewport's Show
    // event places them again.
    schedulePlacement();
}

void Sidebar::select(const QString &identifier)
{
    // The view is set before the task is cleared; both run even when the identifier is already the
    // view.
    m_store.setView(identifier);
    m_store.setSelection(QString());
}

void Sidebar::newFolder()
{
    openEditor(std::nullopt);
}

void Sidebar::editFolder(const QString &folderID)
{
    // An unknown id gives no folder, so no editor opens.
    if (const auto folder = m_store.folder(folderID)) {
        openEditor(folder);
    }
}

QMenu *Sidebar::folderMenu(const QString &folderID, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("folderMenu"));
    // Both lambdas capture the id by value, not a row or index, so a rebuilt model cannot make
    // them act on another row.
    menu->addAction(QStringLiteral("编辑文件夹"), this, [this, folderID] { editFolder(folderID); });
    menu->addAction(QStringLiteral("删除文件夹（保留任务）"), this, [this, folderID] { m_store.deleteFolder(folderID); });
    return menu;
}

void Sidebar::openEditor(const std::optional<TaskFolder> &folder)
{
    // A previous editor is closed first; WA_DeleteOnClose deletes it, and the QPointer then reads
    // null.
    if (m_editor) {
        m_editor->close();
    }
    m_editor = new FolderEditor(m_store, folder, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

void Sidebar::onContextMenu(const QPoint &point)
{
    // Empty for non-folder rows and for points outside a row's item area, since the view's
    // indexAt() rejects those.
    const QString folderID = m_list->folderAt(point);
    if (folderID.isEmpty()) {
        return;
    }
    QMenu *menu = folderMenu(folderID, this);
    // The menu is deleted once it closes, so each request makes a fresh one.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The requested point is in viewport coordinates, so it is mapped from the viewport, not from
    // the view.
    menu->popup(m_list->viewport()->mapToGlobal(point));
}

SymbolButton *Sidebar::makeHeaderButton(QWidget *parent)
{
    // The button has no text, so its accessible name is given explicitly for screen readers.
    auto *plus = new SymbolButton(QStringLiteral("plus"), QString(), parent);
    plus->setObjectName(QStringLiteral("newFolderButton"));
    plus->setPixelSizes(12, 12);
    plus->setFixedSize(24, 24);
    plus->setToolTip(QStringLiteral("新建文件夹"));
    plus->setAccessibleName(QStringLiteral("新建文件夹"));
    connect(plus, &SymbolButton::clicked, this, &Sidebar::newFolder);
    return plus;
}

SymbolButton *Sidebar::makeNewFolderButton(QWidget *parent)
{
    auto *button = new SymbolButton(QStringLiteral("folder.badge.plus"), QStringLiteral("新建文件夹"), parent);
    button->setObjectName(QStringLiteral("emptyNewFolderButton"));
    button->setToolTip(QStringLiteral("新建文件夹"));
    button->setPixelSizes(12, 12);
    button->setCentred(false);
    button->setPadding(QMargins(12, 12, 12, 12));
    button->setBackgroundOpacity(0.025, 8);
    connect(button, &SymbolButton::clicked, this, &Sidebar::newFolder);
    return button;
}

void Sidebar::placeRowButtons()
{
    QWidget *viewport = m_list->viewport();
    // The viewport's rectangle in the material's coordinates, which are the buttons' parent
    // coordinates; used both to offset and to clip the frames.
    const QRect visible(viewport->mapTo(m_headerButton->parentWidget(), QPoint(0, 0)), viewport->size());
    const auto place = [&](QWidget *button, SidebarListModel::Kind kind, QRect (*area)(const QRect &)) {
        // Gives -1 when the row is absent, for example the new-folder row once any folder exists;
        // an empty rect then hides the button.
        const int row = m_model->rowOfKind(kind);
        const QRect item = row >= 0 ? m_list->visualRect(m_model->index(row)) : QRect();
        // area() maps the row's viewport rect to the button's rect, and the translation moves it
        // into the material's coordinates.
        const QRect frame = item.isValid() ? area(item).translated(visible.topLeft()) : QRect();
        const QRect shown = frame.intersected(visible);
        if (shown.isEmpty() || !m_list->isVisible()) {
            button->hide();
            return;
        }
        button->setGeometry(frame);
        // A row half scrolled out shows, and takes clicks on, its visible part only.
        if (shown == frame) {
            button->clearMask();
        } else {
            // The mask is in button coordinates: with a 24-pixel frame starting 6 pixels above the
            // viewport, shown.translated(-frame.topLeft()) gives a rect at y 6, 18 pixels high.
            button->setMask(QRegion(shown.translated(-frame.topLeft())));
        }
        // Raised so the button stays above the list, which is also a child of the material.
        button->raise();
        button->show();
    };
    place(m_headerButton, SidebarListModel::Kind::FolderHeader, &SidebarRowDelegate::headerButtonRect);
    place(m_newFolderButton, SidebarListModel::Kind::NewFolder, &SidebarRowDelegate::newFolderButtonRect);
}

bool Sidebar::eventFilter(QObject *watched, QEvent *event)
{
    // Only the viewport's events come here with this watched object; the other filtered objects
    // are the two buttons.
    if (watched == m_list->viewport()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            schedulePlacement();
        }
    } else if (event->type() == QEvent::Wheel) {
        // The buttons lie over the list: the wheel scrolls it as over any other row.
        QCoreApplication::sendEvent(m_list->viewport(), event);
        // Consumed after forwarding, so the button does not handle the wheel as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void Sidebar::schedulePlacement()
{
    // Once, after the view has laid its rows out again.
    if (m_placementPending) {
        // One Store change can emit several of the connected signals (rows removed, inserted, data
        // changed); they share one queued placement.
        return;
    }
    m_placementPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before placing, so a change during placement queues another one.
            m_placementPending = false;
            placeRowButtons();
        },
        Qt::QueuedConnection);
}

void Sidebar::onActivated(const QModelIndex &index)
{
    switch (index.data(SidebarListModel::KindRole).value<SidebarListModel::Kind>()) {
    case SidebarListModel::Kind::List:
        select(index.data(SidebarListModel::IdentifierRole).toString());
        return;
    case SidebarListModel::Kind::NewFolder:
        newFolder();
        return;
    // The folder header has no action of its own on Return; its plus button is reached by Tab
    // instead.
    case SidebarListModel::Kind::FolderHeader:
        return;
    }
}
