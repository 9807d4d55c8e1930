#pragma once

#include "engine/cellchanges.h"
#include "engine/cellcode.h"
#include "engine/rowbits.h"

#include <QHash>
#include <QRect>
#include <QString>

#include <functional>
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
        const Column &k = m_columns[static_cast<std::size_t>(col)];
        if (hasRow(k.live, row))
            return CellLive;
        if (hasRow(k.empty, row))
            return CellEmpty;
        if (hasRow(k.birth, row))
            return CellBirth;
        if (hasRow(k.death, row))
            return CellDeath;
        return CellOther;
    }
    // Writes the code's text; CellOther writes the empty text.
    void setCode(int col, int row, CellCode code);

    // The row (column) at `from` moves to `to` with all its stored texts, wherever they are
    // stored; the ones in between shift by one towards `from`; every other text stays.
    void moveRow(int from, int to);
    void moveColumn(int from, int to);

    // Whether any cell holds a text that is no code (or any text beyond the dense part).
    bool holdsTexts() const { return !m_texts.isEmpty(); }

    void setChangeHandler(ChangeHandler handler) { m_handler = std::move(handler); }
    const CellChanges &changes() const { return m_changes; }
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
    };
    const Column &column(int col) const { return m_columns[static_cast<std::size_t>(col)]; }

private:
    // The board routines write the code words directly.
    friend class Board;

    static quint64 key(int col, int row)
    {
        return (static_cast<quint64>(static_cast<quint32>(col)) << 32) | static_cast<quint32>(row);
    }
    CellCode farCode(int col, int row) const;
    void setDenseCode(int col, int row, CellCode code);
    void setOtherText(int col, int row, const QString &text);
    void moveLine(bool rows, int from, int to);
    void changed(int col, int row)
    {
        m_changes.add(col, row);
        if (m_handler)
            m_handler(QRect(QPoint(col, row), QPoint(col, row)));
    }
    // A board routine's pass over dense cells: each column's changed rows, then one report.
    void changedRows(int col, RowBits rows) { m_changes.addRows(col, rows); }
    void reportChanged(const QRect &cells)
    {
        if (m_handler && !cells.isEmpty())
            m_handler(cells);
    }

    std::vector<Column> m_columns;
    QHash<quint64, QString> m_texts;
    CellChanges m_changes;
    ChangeHandler m_handler;
};
