#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

class Store;

// The rows of the sidebar's scrolling part: "全部任务", "今天", the folder header, one row per
// folder (or the new-folder button when there is none), "已完成" below a divider, and "垃圾桶".
// The divider is painted above its row rather than being a row: a screen reader would read it
// as an unnamed item.
// Counts come from one pass over the tasks per refresh. A refresh that keeps the row structure
// only updates the rows whose values changed, so the view keeps its scroll position and hover.
class SidebarListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind {
        List,
        FolderHeader,
        NewFolder,
    };
    Q_ENUM(Kind)

    enum Role {
        KindRole = Qt::UserRole + 1,
        // The list key: "all", "today", "completed", "trash", "folder:<id>"; empty for other rows.
        IdentifierRole,
        SymbolRole,
        // "secondary", or a colour key read through folderColor() at paint time.
        TintRole,
        CountRole,
        SelectedRole,
        FolderIDRole,
        // Whether the divider lies above the row.
        DividerAboveRole,
    };

    explicit SidebarListModel(Store &store, QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex &index) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The row of a list key, -1 when none shows it.
    [[nodiscard]] int rowOf(const QString &identifier) const;
    [[nodiscard]] int rowOfKind(Kind kind) const;

    void refresh();

private:
    struct Row
    {
        Kind kind = Kind::List;
        QString identifier;
        QString title;
        QString symbol;
        QString tint;
        qsizetype count = 0;
        bool selected = false;
        QString folderID;
        bool dividerAbove = false;

        friend bool operator==(const Row &a, const Row &b) = default;
    };

    [[nodiscard]] QList<Row> buildRows() const;

    Store &m_store;
    QList<Row> m_rows;

    friend struct RowChange; // refreshes m_rows through the model's protected row signals
};
