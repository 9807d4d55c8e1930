#pragma once

#include "engine/cellchanges.h"
#include "engine/cellcode.h"
#include "engine/rowbits.h"

#include <QHash>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

// The texts of a board's cells, held per (column, row) for every non-negative index, and the
// code of each.
//
// Layout: columns and rows 0..DenseSize-1 are dense. There a cell's code is one bit in one of
// four words of its column (live, empty, birth, death; none set is CellOther), and a code cell's
// text is the code's literal, so writing a code writes no string. Only the texts that are no code
// are kept as strings, in a hash; the cells beyond the dense part keep their texts in the same
// hash and their codes follow from the texts. A cell never written reads as the empty text.
//
// Every write that changes a cell is recorded in changes() and reported to the change handler
// with the rectangle of cells it changed (one cell, or a board routine's whole pass).
//
// Invariants (checkInvariants() tests them all):
// - a dense cell has at most one code bit;
// - the hash holds no entry for a dense cell that has a code bit, and no code's text for a dense
//   cell: a dense code lives in its bit alone;
// - the hash holds no empty text (the empty text is "never written") and no negative index;
// - the record of changes has rows only inside its bounding rectangle, and its far cells inside
//   that rectangle too.
class CellStore
{
public:
    using ChangeHandler = std::function<void(const QRect &cells)>;

    CellStore();

    // Negative indexes read as the empty text and are never written.
    QString text(int col, int row) const;
    void setText(int col, int row, const QString &text);

    CellCode code(int col, int row) const
    {
        if (!inDense(col, row))
            return farCode(col, row);
        return m_columns[static_cast<std::size_t>(col)].code(row);
    }
    // Writes the code's text; CellOther writes the empty text.
    void setCode(int col, int row, CellCode code);
    // The codes of out.size() cells of a column, from row `firstRow` down: code() for each, a
    // column at a time, for a check that reads whole boards.
    void readCodes(int col, int firstRow, std::span<CellCode> out) const;

    // The row (column) at `from` moves to `to` with all its stored texts, wherever they are
    // stored; the ones in between shift by one towards `from`; every other text stays.
    void moveRow(int from, int to);
    void moveColumn(int from, int to);

    // Whether any cell holds a text that is no code (or any text beyond the dense part).
    bool holdsTexts() const { return !m_texts.isEmpty(); }

    // Whether every invariant above holds; if not, `broken` (when given) says which, and where.
    bool checkInvariants(QString *broken = nullptr) const;

    void setChangeHandler(ChangeHandler handler) { m_handler = std::move(handler); }
    const CellChanges &changes() const { return m_changes; }
    // Counts the writes that changed a cell (a pass counts at least one): equal counts, the
    // same cells.
    quint64 writes() const { return m_writes; }
    void clearChanges() { m_changes.clear(); }

    static bool inDense(int col, int row)
    {
        return static_cast<unsigned>(col | row) < static_cast<unsigned>(DenseSize);
    }

    // The codes of a dense column as one word per code, one cache line per column.
    struct alignas(64) Column
    {
        RowBits live = 0;
        RowBits empty = 0;
        RowBits birth = 0;
        RowBits death = 0;

        RowBits other() const { return ~(live | empty | birth | death); }
        CellCode code(int row) const
        {
            if (hasRow(live, row))
                return CellLive;
            if (hasRow(empty, row))
                return CellEmpty;
            if (hasRow(birth, row))
                return CellBirth;
            if (hasRow(death, row))
                return CellDeath;
            return CellOther;
        }
        // The rows that hold more than one code.
        RowBits clashes() const
        {
            return (live & (empty | birth | death)) | (empty & (birth | death)) | (birth & death);
        }
    };
    const Column &column(int col) const
    {
        Q_ASSERT(col >= 0 && col < DenseSize);
        return m_columns[static_cast<std::size_t>(col)];
    }

    // A board routine's pass over the dense columns 1..lastCol, in turn: update(col, words)
    // rewrites the column's code words in place, at most one code per row, and returns the rows
    // whose code it changed. A cell whose code changes holds that code's text from then on (a
    // text that was no code is gone; a cell left with no code holds the empty text). The changed
    // cells are recorded, and reported once for the whole pass.
    template <class Update> void updateColumns(int lastCol, Update update)
    {
        updateColumnSet(rowsThrough(lastCol), update);
    }
    // The same pass over the dense columns firstCol..lastCol, the header column 0 included.
    template <class Update> void updateColumns(int firstCol, int lastCol, Update update)
    {
        Q_ASSERT(firstCol >= 0 && lastCol < DenseSize);
        const RowBits through = rowsThrough(lastCol) | (lastCol >= 0 ? RowBits(1) : RowBits(0));
        updateColumnSet(through & ~(rowsThrough(firstCol - 1) | (firstCol > 0 ? 1 : 0)), update);
    }

    // The full step's pass, as updateColumns(), but over only the columns that the step could
    // change: a column whose own cells and both neighbours' cells (header column, column
    // lastCol + 1 and the rows beyond the bounds included) are as they were when the previous
    // full step began, with the same bounds, is as that step left it, and the step leaves it
    // so again. update(col, words) must depend on those three columns and the bounds alone.
    template <class Update> void updateStepColumns(int lastCol, int lastRow, Update update)
    {
        RowBits visit = rowsThrough(lastCol);
        if (lastCol == m_stepCols && lastRow == m_stepRows) {
            // Column DenseSize is column DenseSize - 1's right neighbour.
            const RowBits touched = (RowBits(m_touched[1]) << 64) | m_touched[0] |
                                    (m_touchedFar ? RowBits(1) << (DenseSize - 1) : RowBits(0));
            visit &= touched | (touched << 1) | (touched >> 1);
        }
        m_stepCols = lastCol;
        m_stepRows = lastRow;
        m_touched[0] = m_touched[1] = 0;
        m_touchedFar = false;
        updateColumnSet(visit, update);
    }

    // The memory that holds the codes of the dense part, for a benchmark that evicts what the
    // board routines read and write from the caches; what it holds is the store's own affair.
    std::span<const std::byte> codeMemory() const { return std::as_bytes(std::span(m_columns)); }

    // The texts kept as strings (see the layout above), keyed by key(col, row).
    using Texts = QHash<quint64, QString>;
    const Texts &texts() const { return m_texts; }
    static quint64 key(int col, int row)
    {
        Q_ASSERT(col >= 0 && row >= 0);
        return (static_cast<quint64>(static_cast<quint32>(col)) << 32) | static_cast<quint32>(row);
    }
    static int keyCol(quint64 key) { return static_cast<int>(key >> 32); }
    static int keyRow(quint64 key) { return static_cast<int>(key & 0xffffffffu); }

private:
    // Byte k of Spread[v] is bit k of v: eight rows of a code word as eight bytes, 0 or 1.
    static constexpr std::array<std::uint64_t, 256> Spread = [] {
        std::array<std::uint64_t, 256> t{};
        for (unsigned v = 0; v < 256; ++v)
            for (unsigned k = 0; k < 8; ++k)
                t[v] |= std::uint64_t((v >> k) & 1) << (8 * k);
        return t;
    }();

    CellCode farCode(int col, int row) const;
    void setDenseCode(int col, int row, CellCode code);
    void setOtherText(int col, int row, const QString &text);
    void moveLine(bool rows, int from, int to);

    // The pass of updateColumns() over the columns of `visit` (bit c: column c).
    template <class Update> void updateColumnSet(RowBits visit, Update update)
    {
        int firstChanged = -1;
        int lastChanged = -1;
        RowBits changedRows = 0;
        // A pass removes texts and adds none.
        const bool texts = !m_texts.isEmpty();
        forEachRow(visit, [&](int c) {
            Column &k = m_columns[static_cast<std::size_t>(c)];
            RowBits others = 0;
            if (texts) [[unlikely]]
                others = k.other();
#ifndef QT_NO_DEBUG
            const Column before = k;
#endif
            const RowBits changed = update(c, k);
            // Cells that held a text that is no code and now hold a code: the text goes.
            if (others)
                forEachRow(others & ~k.other(), [&](int r) { m_texts.remove(key(c, r)); });
            Q_ASSERT(!k.clashes());
#ifndef QT_NO_DEBUG
            // The record holds exactly the cells whose code changed.
            Q_ASSERT(changed == ((before.live ^ k.live) | (before.empty ^ k.empty) |
                                 (before.birth ^ k.birth) | (before.death ^ k.death)));
#endif
            if (!changed)
                return;
            m_changes.addRowsUnbounded(c, changed);
            m_touched[c >> 6] |= quint64(1) << (c & 63);
            ++m_writes;
            if (firstChanged < 0)
                firstChanged = c;
            lastChanged = c;
            changedRows |= changed;
        });
        if (!changedRows)
            return;
        const QRect cells(QPoint(firstChanged, lowestRow(changedRows)),
                          QPoint(lastChanged, highestRow(changedRows)));
        m_changes.addBounds(cells);
        if (m_handler)
            m_handler(cells);
    }
    void touch(int col)
    {
        if (col < DenseSize)
            m_touched[col >> 6] |= quint64(1) << (col & 63);
        else
            m_touchedFar = true;
    }
    void changed(int col, int row)
    {
        ++m_writes;
        touch(col);
        m_changes.add(col, row);
        if (m_handler)
            m_handler(QRect(QPoint(col, row), QPoint(col, row)));
    }

    std::vector<Column> m_columns;
    Texts m_texts;
    CellChanges m_changes;
    quint64 m_writes = 0;
    ChangeHandler m_handler;
    // The columns changed since the last full step began, that step's own changes included
    // (bit c: dense column c; m_touchedFar: any column beyond), and the bounds it ran with.
    // Every write path marks its columns here: a column left out would keep its old cells
    // through the next step.
    quint64 m_touched[2] = {~quint64(0), ~quint64(0)};
    bool m_touchedFar = true;
    int m_stepCols = -1;
    int m_stepRows = -1;
};

// Inline, as a check that reads whole boards calls it for every column.
inline void CellStore::readCodes(int col, int firstRow, std::span<CellCode> out) const
{
    const int end = firstRow + static_cast<int>(out.size());
    const auto at = [&](int row) -> CellCode & {
        return out[static_cast<std::size_t>(row - firstRow)];
    };
    int r = firstRow;
    // Rows above the dense part (and every row of a column beyond it), then the dense rows
    // eight at a time, then the rows below them.
    for (; r < end && !inDense(col, r); ++r)
        at(r) = farCode(col, r);
    if (r < end) {
        const int denseEnd = std::min(end, DenseSize);
        const Column &k = m_columns[static_cast<std::size_t>(col)];
        // A cell holds at most one code: bit b of its number is in plane b. The planes' bytes
        // from row r on, lowest first, are the rows eight at a time.
        static_assert(CellLive == 1 && CellEmpty == 2 && CellBirth == 3 && CellDeath == 4);
        static_assert(sizeof(CellCode) == 1 && Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        const RowBits planes[3] = {(k.live | k.birth) >> r, (k.empty | k.birth) >> r, k.death >> r};
        for (int shift = 0; r < denseEnd; r += 8, shift += 8) {
            const auto byte = [&](int p) { return static_cast<quint8>(planes[p] >> shift); };
            const std::uint64_t eight =
                Spread[byte(0)] | Spread[byte(1)] << 1 | Spread[byte(2)] << 2;
            if (denseEnd - r >= 8) {
                std::memcpy(&at(r), &eight, sizeof eight);
                continue;
            }
            for (int i = 0; i < denseEnd - r; ++i)
                at(r + i) = static_cast<CellCode>((eight >> (8 * i)) & 0xff);
        }
        r = denseEnd;
    }
    for (; r < end; ++r)
        at(r) = farCode(col, r);
}
