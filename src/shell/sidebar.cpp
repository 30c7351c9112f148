#include "sidebar.h"

#include "data/store/store.h"
#include "foldereditor.h"
#include "sidebarlistmodel.h"
#include "sidebarlistview.h"
#include "sidebarmaterial.h"
#include "sidebarrowdelegate.h"
#include "symbolbutton.h"
#include "themecolors.h"
#include "workspacebrand.h"
#include "workspacefooter.h"
#include "workspacemodules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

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
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setItemDelegate(new SidebarRowDelegate(m_list));
    m_list->setModel(m_model);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_footer);

    connect(m_list, &SidebarListView::clicked, this, [this](const QModelIndex &index) {
        if (index.data(SidebarListModel::KindRole).value<SidebarListModel::Kind>() == SidebarListModel::Kind::List) {
            select(index.data(SidebarListModel::IdentifierRole).toString());
        }
    });
    connect(m_list, &SidebarListView::customContextMenuRequested, this, &Sidebar::onContextMenu);
    connect(m_model, &SidebarListModel::modelReset, this, &Sidebar::installRowWidgets);
    connect(m_model, &SidebarListModel::rowsInserted, this, &Sidebar::installRowWidgets);
    installRowWidgets();
}

void Sidebar::select(const QString &identifier)
{
    m_store.setView(identifier);
    m_store.setSelection(QString());
}

void Sidebar::newFolder()
{
    openEditor(std::nullopt);
}

void Sidebar::editFolder(const QString &folderID)
{
    if (const auto folder = m_store.folder(folderID)) {
        openEditor(folder);
    }
}

QMenu *Sidebar::folderMenu(const QString &folderID, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("folderMenu"));
    menu->addAction(QStringLiteral("编辑文件夹"), this, [this, folderID] { editFolder(folderID); });
    menu->addAction(QStringLiteral("删除文件夹（保留任务）"), this, [this, folderID] { m_store.deleteFolder(folderID); });
    return menu;
}

void Sidebar::openEditor(const std::optional<TaskFolder> &folder)
{
    if (m_editor) {
        m_editor->close();
    }
    m_editor = new FolderEditor(m_store, folder, this);
    m_editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor->open();
}

void Sidebar::onContextMenu(const QPoint &point)
{
    const QString folderID = m_list->folderAt(point);
    if (folderID.isEmpty()) {
        return;
    }
    QMenu *menu = folderMenu(folderID, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_list->viewport()->mapToGlobal(point));
}

void Sidebar::installRowWidgets()
{
    const int headerRow = m_model->rowOfKind(SidebarListModel::Kind::FolderHeader);
    if (headerRow >= 0 && m_list->indexWidget(m_model->index(headerRow)) == nullptr) {
        auto *header = new QWidget;
        header->setObjectName(QStringLiteral("folderHeader"));
        auto *row = new QHBoxLayout(header);
        row->setContentsMargins(SidebarRowDelegate::kSideInset + 10, SidebarRowDelegate::kRowSpacing / 2 + 22, SidebarRowDelegate::kSideInset + 10,
                                SidebarRowDelegate::kRowSpacing / 2 + 3);
        auto *label = new QLabel(QStringLiteral("文件夹"), header);
        label->setTextFormat(Qt::PlainText);
        QFont labelFont = label->font();
        labelFont.setPixelSize(11);
        labelFont.setWeight(QFont::DemiBold);
        label->setFont(labelFont);
        QPalette labelPalette = label->palette();
        labelPalette.setColor(QPalette::WindowText, ThemeColors::current().secondaryText);
        label->setPalette(labelPalette);
        row->addWidget(label);
        row->addStretch();
        auto *plus = new SymbolButton(QStringLiteral("plus"), QString(), header);
        plus->setObjectName(QStringLiteral("newFolderButton"));
        plus->setPixelSizes(12, 12);
        plus->setFixedSize(24, 24);
        plus->setToolTip(QStringLiteral("新建文件夹"));
        plus->setAccessibleName(QStringLiteral("新建文件夹"));
        connect(plus, &SymbolButton::clicked, this, &Sidebar::newFolder);
        row->addWidget(plus);
        m_list->setIndexWidget(m_model->index(headerRow), header);
    }

    const int newFolderRow = m_model->rowOfKind(SidebarListModel::Kind::NewFolder);
    if (newFolderRow >= 0 && m_list->indexWidget(m_model->index(newFolderRow)) == nullptr) {
        auto *holder = new QWidget;
        auto *row = new QHBoxLayout(holder);
        row->setContentsMargins(SidebarRowDelegate::kSideInset, SidebarRowDelegate::kRowSpacing / 2 + 3, SidebarRowDelegate::kSideInset,
                                SidebarRowDelegate::kRowSpacing / 2);
        auto *button = new SymbolButton(QStringLiteral("folder.badge.plus"), QStringLiteral("新建文件夹"), holder);
        button->setObjectName(QStringLiteral("emptyNewFolderButton"));
        button->setPixelSizes(12, 12);
        button->setCentred(false);
        button->setPadding(QMargins(12, 12, 12, 12));
        button->setBackgroundOpacity(0.025, 8);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &SymbolButton::clicked, this, &Sidebar::newFolder);
        row->addWidget(button);
        m_list->setIndexWidget(m_model->index(newFolderRow), holder);
    }
}
