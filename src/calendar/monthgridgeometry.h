#pragma once

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QtGlobal>

// Where the month grid puts its rows and cells, by the same formulas the drop geometry uses
// to find the cell under a point: a 30 px weekday header, six rows of max((H − 30) / 6, 80),
// seven columns of W / 7. Cells get whole-pixel edges: column c covers the pixels x with
// c ≤ x / (W / 7) < c + 1, so every pixel lies in the cell the drop geometry names for it.
namespace MonthGridGeometry {

constexpr double kHeaderHeight = 30;
constexpr double kMinimumRowHeight = 80;
constexpr int kColumns = 7;
constexpr int kRows = 6;

[[nodiscard]] double rowHeight(double gridHeight);
[[nodiscard]] double columnWidth(double gridWidth);
// The cell of index row × 7 + column in a grid of that size, in the grid's coordinates.
[[nodiscard]] QRect cellRect(int index, QSizeF gridSize);
// Cards start below the day number and stand 3 px apart; nothing is drawn in the last 2 px.
constexpr int kCardsTop = 31;
constexpr int kCardSpacing = 3;
constexpr int kBottomMargin = 2;
// How many of `count` events a cell of that height shows as whole cards `cardHeight` tall: all
// of them when they fit, otherwise as many as fit above the overflow line (`overflowHeight`),
// which may be none. The heights are measured from the font: a card never gets cut.
[[nodiscard]] int eventRows(double cellHeight, int cardHeight, int overflowHeight, qsizetype count);
// Whole days a month card moves for a drag translation: each axis divided by the cell size and
// rounded halves away from zero; a row is a week.
[[nodiscard]] int dragDays(QPointF translation, double cellWidth, double cellHeight);

} // namespace MonthGridGeometry
