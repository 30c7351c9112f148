/*
 * Serves the sidebar rows from a list rebuilt from the Store. buildRows() computes every row,
 * including counts and the selected flag. refresh() hands the new list to RowChange with identity
 * by kind and identifier. Rows between an unchanged head and tail are removed and inserted, and
 * kept rows whose values differ emit dataChanged. Store data, view, and date-reference changes all
 * trigger a refresh. rowOf() and rowOfKind() let the sidebar and the selection follower find rows
 * by key.
 */
#include "sidebarlistmodel.h"

#include "data/store/store.h"
#include "rowchange.h"

namespace {

// Folder list keys carry this prefix, so none equals a fixed key such as "all" or "trash", which
// do not start with it.
const QString kFolderPrefix = QStringLiteral("folder:");

} // namespace

SidebarListModel::SidebarListModel(Store &store, QObject *parent)
    : QAbstractListModel(parent)
    , m_store(store)
{
    // Built directly: no view is attached yet, so no row signals are needed.
    m_rows = buildRows();
    connect(&m_store, &Store::dataChanged, this, &SidebarListModel::refresh);
    connect(&m_store, &Store::viewChanged, this, &SidebarListModel::refresh);
    connect(&m_store, &Store::dateReferenceChanged, this, &SidebarListModel::refresh);
}

int SidebarListModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant SidebarListModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and indexes with a parent, so the row number is within m_rows.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.title;
    case Qt::AccessibleDescriptionRole:
        // A count of 0 gives an empty description, so a screen reader hears no number for an empty
        // list.
        return row.count >= 1 ? QString::number(row.count) : QString();
    case KindRole:
        return QVariant::fromValue(row.kind);
    case IdentifierRole:
        return row.identifier;
    case SymbolRole:
        return row.symbol;
    case TintRole:
        return row.tint;
    case CountRole:
        return row.count;
    case SelectedRole:
        return row.selected;
    case FolderIDRole:
        return row.folderID;
    case DividerAboveRole:
        return row.dividerAbove;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarListModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return Qt::NoItemFlags;
    }
    const Row &row = m_rows.at(index.row());
    // The new-folder row is also a real button; selecting the row (a screen reader's only
    // action on a list item) opens the editor too.
    if (row.kind == Kind::NewFolder) {
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // The folder header is enabled but not selectable, so the selection never lands on it.
    if (row.kind != Kind::List) {
        return Qt::ItemIsEnabled;
    }
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only folder rows accept drops; every other List row has an empty folder id.
    if (!row.folderID.isEmpty()) {
        result |= Qt::ItemIsDropEnabled;
    }
    return result;
}

QHash<int, QByteArray> SidebarListModel::roleNames() const
{
    // Only these four custom roles get names; the others are reached by role number.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(KindRole, "kind");
    names.insert(IdentifierRole, "identifier");
    names.insert(CountRole, "count");
    names.insert(SelectedRole, "selected");
    return names;
}

int SidebarListModel::rowOf(const QString &identifier) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The kind check matters for empty keys: the header and new-folder rows have empty
        // identifiers, so rowOf("") skips them and gives -1.
        if (m_rows.at(i).kind == Kind::List && m_rows.at(i).identifier == identifier) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SidebarListModel::rowOfKind(Kind kind) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).kind == kind) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void SidebarListModel::refresh()
{
    const QList<Row> rows = buildRows();
    // A renamed folder keeps its identifier, so only dataChanged fires. Adding the first folder
    // turns [all, today, header, new-folder, completed, trash] into [all, today, header, folder:x,
    // completed, trash]: prefix 3 and suffix 2, so one row is removed and one inserted.
    RowChange::apply(*this, m_rows, rows, [](const Row &a, const Row &b) { return a.kind == b.kind && a.identifier == b.identifier; });
}

QList<SidebarListModel::Row> SidebarListModel::buildRows() const
{
    // Counts for every list come from one call per rebuild, for the Store's date reference.
    const ListCounts counts = m_store.listCounts(m_store.dateReference());
    const QString &view = m_store.view();
    auto listRow = [&view](const QString &identifier, const QString &title, const QString &symbol, const QString &tint, qsizetype count) {
        Row row;
        row.identifier = identifier;
        row.title = title;
        row.symbol = symbol;
        row.tint = tint;
        row.count = count;
        // Derived from the view, so a view change alters two rows' selected flags, and refresh()
        // reports those rows as changed.
        row.selected = view == identifier;
        return row;
    };

    const QList<TaskFolder> &folders = m_store.data().folders;
    QList<Row> rows;
    // The 6 covers the most non-folder rows: all, today, header, new-folder, completed and trash.
    rows.reserve(folders.size() + 6);
    rows.append(listRow(QStringLiteral("all"), QStringLiteral("全部任务"), QStringLiteral("tray.full.fill"), QStringLiteral("blue"), counts.all));
    rows.append(listRow(QStringLiteral("today"), QStringLiteral("今天"), QStringLiteral("sun.max.fill"), QStringLiteral("orange"), counts.today));
    Row header;
    header.kind = Kind::FolderHeader;
    header.title = QStringLiteral("文件夹");
    rows.append(header);
    for (const TaskFolder &folder : folders) {
        Row row = listRow(kFolderPrefix + folder.id, folder.name, QStringLiteral("folder.fill"), folder.color, counts.folder(folder.id));
        row.folderID = folder.id;
        rows.append(row);
    }
    // The new-folder row exists only while there are no folders; otherwise it is absent, and
    // placeRowButtons() hides its button.
    if (folders.isEmpty()) {
        Row button;
        button.kind = Kind::NewFolder;
        button.title = QStringLiteral("新建文件夹");
        button.symbol = QStringLiteral("folder.badge.plus");
        rows.append(button);
    }
    Row completed
        = listRow(QStringLiteral("completed"), QStringLiteral("已完成"), QStringLiteral("checkmark.circle.fill"), QStringLiteral("green"), counts.completed);
    // The divider is a flag on the completed row, painted above it, not a row of its own.
    completed.dividerAbove = true;
    rows.append(completed);
    rows.append(listRow(QStringLiteral("trash"), QStringLiteral("垃圾桶"), QStringLiteral("trash"), QStringLiteral("secondary"), counts.trash));
    return rows;
}
