#pragma once

#include <QStyledItemDelegate>

// Paints the sidebar's list rows (symbol, title, count badge, selection), the divider above a
// row that asks for it and the folder header's title. The header's plus button and the
// new-folder button are real buttons the sidebar places over their rows: widgets inside the view
// would be invisible to screen readers.
class SidebarRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Left and right padding of the rows inside the sidebar.
    static constexpr int kSideInset = 12;
    // Space between rows, split above and below each.
    static constexpr int kRowSpacing = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The rounded area of a list row inside its item rectangle (below any divider).
    [[nodiscard]] static QRect rowRect(const QRect &itemRect);
    // The item rectangle without the divider space above it.
    [[nodiscard]] static QRect itemArea(const QRect &itemRect, const QModelIndex &index);
    // The height of the divider and its margins above a row; 0 for none.
    [[nodiscard]] static int dividerSpace(const QModelIndex &index);
    // Where the real buttons go inside the folder header's and the new-folder row's rectangles.
    [[nodiscard]] static QRect headerButtonRect(const QRect &itemRect);
    [[nodiscard]] static QRect newFolderButtonRect(const QRect &itemRect);

private:
    void paintListRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};
