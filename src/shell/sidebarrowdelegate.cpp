/*
 * Sizes and paints sidebar rows by the kind in KindRole. List rows get a symbol, an elided title,
 * an optional count badge, a selection fill and an optional divider above. Folder headers get only
 * their title, and new-folder rows get only a focus ring. The static rectangle helpers are public
 * so the sidebar can place its real buttons exactly where this delegate leaves room. sizeHint and
 * paint must agree: a list row with DividerAboveRole is taller by dividerSpace(), and paint moves
 * the row down by the same amount through itemArea().
 */
#include "sidebarrowdelegate.h"

#include "focusring.h"
#include "sidebarlistmodel.h"
#include "symbolfont.h"
#include "themecolors.h"
#include "viewcolors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kRowHeight = 38;
constexpr int kRowPadding = 10;
constexpr int kSymbolFrame = 20;
constexpr int kSymbolSize = 14;
constexpr int kSymbolGap = 11;
constexpr int kTitleSize = 13;
constexpr int kBadgeSize = 11;
// These sums give 49 and 43 pixels; sizeHint adds kRowSpacing to each.
constexpr int kHeaderHeight = 22 + 24 + 3;
constexpr int kNewFolderHeight = 3 + 40;
constexpr int kDividerMargin = 18;
// The divider with its margins, where a divider row used to be.
constexpr int kDividerSpace = 2 * kDividerMargin + 1 + SidebarRowDelegate::kRowSpacing;
constexpr int kHeaderTop = 22;
constexpr int kHeaderPadding = 10;
constexpr int kHeaderButtonSide = 24;

QColor withAlpha(QColor colour, double alpha)
{
    // Scales the colour's own alpha instead of replacing it: a colour already at alpha 0.5 given
    // 0.09 ends at 0.045.
    colour.setAlphaF(static_cast<float>(alpha * colour.alphaF()));
    return colour;
}

QColor tintColor(const QString &tint)
{
    // Only the exact string "secondary" maps to a theme colour; every other tint, empty included,
    // goes to folderColor.
    if (tint == QLatin1String("secondary")) {
        return ThemeColors::current().secondaryText;
    }
    return folderColor(tint);
}

QFont pixelFont(const QFont &base, int size, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(size);
    font.setWeight(weight);
    return font;
}

} // namespace

int SidebarRowDelegate::dividerSpace(const QModelIndex &index)
{
    return index.data(SidebarListModel::DividerAboveRole).toBool() ? kDividerSpace : 0;
}

QRect SidebarRowDelegate::itemArea(const QRect &itemRect, const QModelIndex &index)
{
    return itemRect.adjusted(0, dividerSpace(index), 0, 0);
}

QRect SidebarRowDelegate::rowRect(const QRect &itemRect)
{
    // Half the spacing comes off the top and half off the bottom. A plain 42-pixel list item
    // becomes a 38-pixel row inset 12 pixels on each side.
    return itemRect.adjusted(kSideInset, kRowSpacing / 2, -kSideInset, -kRowSpacing / 2);
}

QRect SidebarRowDelegate::headerButtonRect(const QRect &itemRect)
{
    // The top is 2 + 22 = 24 pixels below the item's top. right() + 1 turns QRect's inclusive
    // right edge into the exclusive one, so the button ends 22 pixels inside it.
    const int top = itemRect.top() + kRowSpacing / 2 + kHeaderTop;
    return QRect(itemRect.right() + 1 - kSideInset - kHeaderPadding - kHeaderButtonSide, top, kHeaderButtonSide, kHeaderButtonSide);
}

QRect SidebarRowDelegate::newFolderButtonRect(const QRect &itemRect)
{
    // In a 47-pixel item, 5 pixels off the top and 2 off the bottom leave a 40-pixel button.
    return itemRect.adjusted(kSideInset, kRowSpacing / 2 + 3, -kSideInset, -kRowSpacing / 2);
}

QSize SidebarRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // option.rect can still be empty before the view lays out, and then 200 stands in so the hint
    // keeps a positive width.
    const int width = option.rect.width() > 0 ? option.rect.width() : 200;
    // Only list rows fall through to the final return, so only they ever get divider space.
    switch (index.data(SidebarListModel::KindRole).value<SidebarListModel::Kind>()) {
    case SidebarListModel::Kind::FolderHeader:
        return QSize(width, kHeaderHeight + kRowSpacing);
    case SidebarListModel::Kind::NewFolder:
        return QSize(width, kNewFolderHeight + kRowSpacing);
    case SidebarListModel::Kind::List:
        break;
    }
    return QSize(width, kRowHeight + kRowSpacing + dividerSpace(index));
}

void SidebarRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (index.data(SidebarListModel::KindRole).value<SidebarListModel::Kind>()) {
    case SidebarListModel::Kind::List: {
        // The 1-pixel line sits 2 + 18 pixels into the item, inset by kSideInset + kRowPadding on
        // both sides. The row itself is then painted in the area below the divider space.
        if (dividerSpace(index) > 0) {
            const int y = option.rect.top() + kRowSpacing / 2 + kDividerMargin;
            painter->fillRect(QRect(option.rect.left() + kSideInset + kRowPadding, y, option.rect.width() - 2 * (kSideInset + kRowPadding), 1),
                              ThemeColors::current().separator);
        }
        QStyleOptionViewItem row = option;
        row.rect = itemArea(option.rect, index);
        paintListRow(painter, row, index);
        // The ring uses the shifted area, so it wraps the rounded row and never the divider.
        if (FocusRing::hasFocus(option)) {
            FocusRing::paint(*painter, QRectF(rowRect(row.rect)), 8);
        }
        return;
    }
    case SidebarListModel::Kind::FolderHeader: {
        // The title only; the plus button is a real button the sidebar places over the row.
        const int left = option.rect.left() + kSideInset + kHeaderPadding;
        const QRect button = headerButtonRect(option.rect);
        painter->save();
        painter->setFont(pixelFont(option.font, 11, QFont::DemiBold));
        painter->setPen(ThemeColors::current().secondaryText);
        // The title is centred on the button's height and spans from the padded left to the
        // button's left edge. qMax gives an empty rectangle when the item is too narrow.
        painter->drawText(QRect(left, button.top(), qMax(0, button.left() - left), button.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }
    case SidebarListModel::Kind::NewFolder:
        // Drawn by the real button the sidebar places over the row.
        if (FocusRing::hasFocus(option)) {
            FocusRing::paint(*painter, QRectF(newFolderButtonRect(option.rect)), 8);
        }
        return;
    }
}

void SidebarRowDelegate::paintListRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &colors = ThemeColors::current();
    // The highlight comes from the model's SelectedRole and not from option.state, because the
    // sidebar alone decides which list is selected.
    const bool selected = index.data(SidebarListModel::SelectedRole).toBool();
    const QRect row = rowRect(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (selected) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(row), 8, 8);
        painter->fillPath(shape, withAlpha(accentBlue(), 0.09));
    }

    // The symbol is centred in a 20-pixel frame, and the title starts 20 + 11 = 31 pixels after
    // the padded left.
    int x = row.left() + kRowPadding;
    painter->setPen(tintColor(index.data(SidebarListModel::TintRole).toString()));
    SymbolFont::shared().paint(*painter, QRectF(x, row.top(), kSymbolFrame, row.height()), index.data(SidebarListModel::SymbolRole).toString(), kSymbolSize);
    x += kSymbolFrame + kSymbolGap;

    // This is the exclusive right edge inside the padding. A badge sits flush against it, and the
    // title's right edge then moves to 2 pixels left of the badge.
    int right = row.right() - kRowPadding + 1;
    // A missing count converts to 0, so like any count below 1 it draws no badge.
    const qsizetype count = index.data(SidebarListModel::CountRole).toLongLong();
    if (count >= 1) {
        const QFont badgeFont = pixelFont(option.font, kBadgeSize, QFont::Medium);
        const QString text = QString::number(count);
        const QFontMetrics metrics(badgeFont);
        // The badge is the text advance plus 6 pixels on each side, and the font height plus 2
        // above and below. A radius of half the height makes both ends fully round.
        const int badgeWidth = metrics.horizontalAdvance(text) + 12;
        const int badgeHeight = metrics.height() + 4;
        const QRectF badge(right - badgeWidth, row.center().y() - badgeHeight / 2.0 + 0.5, badgeWidth, badgeHeight);
        QPainterPath capsule;
        capsule.addRoundedRect(badge, badgeHeight / 2.0, badgeHeight / 2.0);
        painter->fillPath(capsule, selected ? withAlpha(accentBlue(), 0.1) : withAlpha(colors.text, 0.035));
        painter->setFont(badgeFont);
        painter->setPen(selected ? accentBlue() : colors.secondaryText);
        painter->drawText(badge, Qt::AlignCenter, text);
        right = static_cast<int>(badge.left()) - 2;
    }

    // The metrics use the same weight as the drawn title, so a bold selected title elides at the
    // right place.
    const QFont titleFont = pixelFont(option.font, kTitleSize, selected ? QFont::DemiBold : QFont::Normal);
    const QFontMetrics titleMetrics(titleFont);
    const QRect titleRect(x, row.top(), qMax(0, right - x), row.height());
    painter->setFont(titleFont);
    painter->setPen(colors.text);
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, titleRect.width()));
    painter->restore();
}
