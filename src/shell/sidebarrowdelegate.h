#pragma once

#include <QStyledItemDelegate>

// Paints the sidebar's list rows (symbol, title, count badge, selection) and its divider. The
// folder header and the new-folder button are real buttons placed over their rows by the view.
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

    // The rounded area of a list row inside its item rectangle.
    [[nodiscard]] static QRect rowRect(const QRect &itemRect);

private:
    void paintListRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
};
