/*
 * Records changed cells as one bit each inside the dense square and as a growing rectangle outside
 * it, with one rectangle around both that lets merge and clear visit only touched columns.
 */
#include "engine/cellchanges.h"

// Rectangles are made from their corners: QRect(x, y, 1, 1) overflows at the largest index.
void CellChanges::add(int col, int row)
{
    // One test for both indexes: a negative one sets the sign bit, and 5 | 130 = 135 is far.
    if (static_cast<unsigned>(col | row) < static_cast<unsigned>(DenseSize))
        m_rows[static_cast<std::size_t>(col)] |= RowBits(1) << row;
    else
        m_far |= QRect(QPoint(col, row), QPoint(col, row));
    m_bounds |= QRect(QPoint(col, row), QPoint(col, row));
}

void CellChanges::merge(const CellChanges &other)
{
    if (other.isEmpty())
        return;
    for (int c = std::max(other.m_bounds.left(), 0);
         c <= std::min(other.m_bounds.right(), DenseSize - 1); ++c)
        m_rows[static_cast<std::size_t>(c)] |= other.m_rows[static_cast<std::size_t>(c)];
    m_bounds |= other.m_bounds;
    m_far |= other.m_far;
}

void CellChanges::clear()
{
    if (isEmpty())
        return;
    for (int c = std::max(m_bounds.left(), 0); c <= std::min(m_bounds.right(), DenseSize - 1); ++c)
        m_rows[static_cast<std::size_t>(c)] = 0;
    m_bounds = QRect();
    m_far = QRect();
}
