#pragma once

#include <QtGlobal>

// One bit per row of a board column: bit r stands for row r. Columns and rows 0..DenseSize-1 of
// a cell store are kept as such words, one word per column and code.
__extension__ typedef unsigned __int128 RowBits;

constexpr int DenseSize = 128;
static_assert(sizeof(RowBits) * 8 == DenseSize);

// Rows 1..n (none for n below 1; at most 1..DenseSize-1).
constexpr RowBits rowsThrough(int n)
{
    if (n < 1)
        return 0;
    if (n >= DenseSize - 1)
        return ~RowBits(1);
    return ((RowBits(1) << (n + 1)) - 1) & ~RowBits(1);
}

constexpr bool hasRow(RowBits rows, int row)
{
    return ((rows >> row) & 1) != 0;
}

inline int lowestRow(RowBits rows) // rows must not be 0
{
    const auto low = static_cast<quint64>(rows);
    return low ? __builtin_ctzll(low) : 64 + __builtin_ctzll(static_cast<quint64>(rows >> 64));
}

inline int highestRow(RowBits rows) // rows must not be 0
{
    const auto high = static_cast<quint64>(rows >> 64);
    return high ? 127 - __builtin_clzll(high) : 63 - __builtin_clzll(static_cast<quint64>(rows));
}

inline int rowCount(RowBits rows)
{
    return __builtin_popcountll(static_cast<quint64>(rows)) +
           __builtin_popcountll(static_cast<quint64>(rows >> 64));
}

// Calls visit(row) for every row in `rows`, lowest first; a half at a time, as 128-bit
// arithmetic costs several instructions where 64-bit costs one.
template <class Visit> void forEachRow(RowBits rows, Visit visit)
{
    for (int half = 0; half < 2; ++half) {
        auto bits = static_cast<quint64>(rows >> (64 * half));
        while (bits) {
            visit(64 * half + __builtin_ctzll(bits));
            bits &= bits - 1;
        }
    }
}
