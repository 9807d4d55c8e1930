#pragma once

#include "engine/rowbits.h"

#include <QRect>

#include <array>

// A set of changed cells: one bit per cell of columns and rows 0..DenseSize-1, and for the cells
// beyond them only their bounding rectangle. Rectangles are in cell coordinates: x is the
// column, y the row.
class CellChanges
{
public:
    bool isEmpty() const { return m_bounds.isEmpty(); }
    // Every changed cell, wherever it is.
    QRect bounds() const { return m_bounds; }
    // The changed cells outside columns and rows 0..DenseSize-1.
    QRect farBounds() const { return m_far; }
    // The changed rows of a column below DenseSize.
    RowBits rows(int col) const { return m_rows[static_cast<std::size_t>(col)]; }
    // Whether the cell at non-negative indexes changed: exactly so in columns and rows
    // 0..DenseSize-1; beyond them, whether it lies within the bounds of the changes there, all
    // that is kept of them.
    bool contains(int col, int row) const
    {
        if (static_cast<unsigned>(col | row) < static_cast<unsigned>(DenseSize))
            return hasRow(rows(col), row);
        return m_far.contains(col, row);
    }

    void add(int col, int row);
    // Rows of a column below DenseSize; `rows` may be 0.
    void addRows(int col, RowBits rows)
    {
        if (!rows)
            return;
        m_rows[static_cast<std::size_t>(col)] |= rows;
        const int lo = lowestRow(rows);
        m_bounds |= QRect(col, lo, 1, highestRow(rows) - lo + 1);
    }
    // A pass over many columns: their rows one by one, then the rectangle that holds them all
    // once (widening the bounds column by column costs more than the pass itself).
    void addRowsUnbounded(int col, RowBits rows) { m_rows[static_cast<std::size_t>(col)] |= rows; }
    void addBounds(const QRect &cells) { m_bounds |= cells; }
    void merge(const CellChanges &other);
    void clear();

private:
    std::array<RowBits, DenseSize> m_rows{};
    QRect m_bounds;
    QRect m_far;
};
