#pragma once

#include "engine/cellchanges.h"
#include "engine/cellcode.h"
#include "engine/cellstore.h"

#include <QRect>

#include <algorithm>

// What a view of the board learns of a set of changed cells: column by column, the changed rows
// of one column, each with the code its cell holds now. A view repaints or announces from it and
// from nothing of how the store keeps its cells.
class ChangedRows
{
public:
    int col() const { return m_col; }
    // A visitor hands out only columns with a changed row: these are never called on none.
    int count() const { return rowCount(m_rows); }
    int firstRow() const { return lowestRow(m_rows); }
    int lastRow() const { return highestRow(m_rows); }

    // Calls visit(row) for every changed row, lowest first.
    template <class Visit> void forEachRow(Visit visit) const { ::forEachRow(m_rows, visit); }
    // Calls visit(row, code) for every changed row, lowest first, with the code of its cell:
    // CellOther for a text that is no code.
    template <class Visit> void forEachCell(Visit visit) const
    {
        for (int half = 0; half < 2; ++half) {
            const int shift = 64 * half;
            auto bits = static_cast<quint64>(m_rows >> shift);
            if (!bits)
                continue;
            // A cell holds at most one code: bit k of its number is in plane k.
            const auto plane0 = static_cast<quint64>((m_codes->live | m_codes->birth) >> shift);
            const auto plane1 = static_cast<quint64>((m_codes->empty | m_codes->birth) >> shift);
            const auto plane2 = static_cast<quint64>(m_codes->death >> shift);
            static_assert(CellLive == 1 && CellEmpty == 2 && CellBirth == 3 && CellDeath == 4);
            while (bits) {
                const int r = __builtin_ctzll(bits);
                const auto code = static_cast<quint8>(
                    ((plane0 >> r) & 1) | (((plane1 >> r) & 1) << 1) | (((plane2 >> r) & 1) << 2));
                visit(shift + r, static_cast<CellCode>(code));
                bits &= bits - 1;
            }
        }
    }

private:
    template <class Visit>
    friend void forEachChanged(const CellStore &, const CellChanges &, const QRect &, Visit);
    ChangedRows(int col, RowBits rows, const CellStore::Column &codes)
        : m_col(col), m_rows(rows), m_codes(&codes)
    {
    }

    int m_col;
    RowBits m_rows;
    const CellStore::Column *m_codes;
};

// Calls visit(const ChangedRows &) for each column that has changed cells among `changes`
// within `area`'s columns and rows, the fixed column 0 and row 0 always with them (they stay in
// view however the board scrolls): column 0 first, then left to right, codes as `store` holds
// them now. Only the cells of the store's dense part are visited; of the changed cells beyond
// it only their bounds are known (changes.farBounds()).
template <class Visit>
void forEachChanged(const CellStore &store, const CellChanges &changes, const QRect &area,
                    Visit visit)
{
    const QRect bounds = changes.bounds();
    if (bounds.isEmpty())
        return;
    const RowBits rows = 1 | (rowsThrough(area.bottom()) & ~rowsThrough(area.top() - 1));
    const auto column = [&](int c) {
        if (const RowBits changed = changes.rows(c) & rows)
            visit(ChangedRows(c, changed, store.column(c)));
    };
    if (bounds.left() == 0)
        column(0);
    const int lastCol = std::min({area.right(), bounds.right(), DenseSize - 1});
    for (int c = std::max({1, area.left(), bounds.left()}); c <= lastCol; ++c)
        column(c);
}
