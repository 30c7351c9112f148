/*
 * Turns the grid's size into row heights, column widths and whole-pixel cell rectangles. It also
 * turns measured card heights into a count of visible cards, and a drag offset into days moved.
 * cellRect builds on columnWidth and rowHeight, and the other two take the cell size the caller
 * already has.
 */
#include "monthgridgeometry.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace MonthGridGeometry {

double rowHeight(double gridHeight)
{
    // A grid 510 tall gives (510 − 30) / 6 = 80 per row; a grid 390 tall gives 60, which is raised
    // to 80, so the rows then run past the grid's bottom.
    return std::max((gridHeight - kHeaderHeight) / kRows, kMinimumRowHeight);
}

double columnWidth(double gridWidth)
{
    return gridWidth / kColumns;
}

QRect cellRect(int index, QSizeF gridSize)
{
    const int row = index / kColumns;
    const int column = index % kColumns;
    const double width = columnWidth(gridSize.width());
    const double height = rowHeight(gridSize.height());
    // Both edges round up from the same multiples, so one cell's right edge is the next cell's
    // left edge: with W = 100, column 2 covers ceil(28.57) = 29 to ceil(42.86) = 43.
    const int left = int(std::ceil(column * width));
    const int right = int(std::ceil((column + 1) * width));
    const int top = int(std::ceil(kHeaderHeight + row * height));
    const int bottom = int(std::ceil(kHeaderHeight + (row + 1) * height));
    return QRect(left, top, right - left, bottom - top);
}

int eventRows(double cellHeight, int cardHeight, int overflowHeight, qsizetype count)
{
    if (!std::isfinite(cellHeight) || count <= 0) {
        return 0;
    }
    const double pitch = std::max(1, cardHeight + kCardSpacing);
    const double room = std::min(cellHeight, 1.0e6) - kCardsTop - kBottomMargin;
    // Without a line below them, the last card needs no spacing after it.
    const double all = std::floor((room + kCardSpacing) / pitch);
    if (all >= double(count)) {
        return int(count);
    }
    const double aboveLine = std::floor((room - overflowHeight) / pitch);
    return int(std::clamp(aboveLine, 0.0, double(count)));
}

int dragDays(QPointF translation, double cellWidth, double cellHeight)
{
    if (!(cellWidth > 0) || !(cellHeight > 0)) {
        return 0;
    }
    const double columns = std::round(translation.x() / cellWidth);
    const double rows = std::round(translation.y() / cellHeight);
    if (!std::isfinite(columns) || !std::isfinite(rows)) {
        return 0;
    }
    // A drag stays inside the window, so the result is small; clamp anyway before the cast.
    return int(std::clamp(columns + 7 * rows, -100000.0, 100000.0));
}

} // namespace MonthGridGeometry
