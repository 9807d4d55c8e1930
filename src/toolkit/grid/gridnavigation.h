#pragma once

#include <QPoint>

#include <optional>

class QKeyEvent;

// Where a key moves the current cell (x the column, y the row) of a grid of `cols` x `rows`
// cells that shows `page` whole rows: the arrows by one cell, Page Up and Page Down by a page,
// Home and End to the first and last column (with Control, the first and last cell). Nothing
// for any other key. The target may lie outside the playing field; the grid brings it in.
std::optional<QPoint> navigationTarget(const QKeyEvent *key, QPoint current, int cols, int rows,
                                       int page);
