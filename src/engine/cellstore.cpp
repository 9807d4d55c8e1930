/*
 * Keeps each cell's text in one of two forms: a code in the dense square as a bit in one of its
 * column's four planes, and every other non-empty text, far codes included, in a map keyed by
 * column and row. Reads of dense cells try the planes first and fall back to the map. Single-cell
 * writes pick the form, clear the other one and report a change only when the content differs.
 * Moving a line lifts the affected texts out and writes them back at their new places.
 */
#include "engine/cellstore.h"

#include <algorithm>
#include <climits>

namespace {
// Where a row or column at `index` ends up when the one at `from` moves to `to`.
int movedIndex(int index, int from, int to)
{
    if (index == from)
        return to;
    // The lines between close the gap: moving 2 to 5 sends 3, 4 and 5 to 2, 3 and 4, and moving 5
    // to 2 sends 2, 3 and 4 to 3, 4 and 5.
    if (from < to && index > from && index <= to)
        return index - 1;
    if (from > to && index >= to && index < from)
        return index + 1;
    return index;
}
} // namespace

CellStore::CellStore() : m_columns(DenseSize) {}

QString CellStore::text(int col, int row) const
{
    if (col < 0 || row < 0)
        return QString();
    if (inDense(col, row)) {
        const CellCode c = code(col, row);
        // No plane bit means either a text that is no code or a cell without text; the map tells
        // them apart, giving the empty text for a missing key.
        if (c != CellOther)
            return cellText(c);
    }
    return m_texts.value(key(col, row));
}

CellCode CellStore::farCode(int col, int row) const
{
    if (col < 0 || row < 0)
        return CellOther;
    const auto it = m_texts.constFind(key(col, row));
    return it == m_texts.cend() ? CellOther : cellCode(*it);
}

void CellStore::setText(int col, int row, const QString &text)
{
    if (col < 0 || row < 0)
        return;
    if (!inDense(col, row)) {
        const quint64 k = key(col, row);
        // An empty text is stored as no entry at all, so erasing a cell that has none changes
        // nothing.
        if (text.isEmpty()) {
            if (m_texts.remove(k) == 0)
                return;
        } else {
            auto it = m_texts.find(k);
            if (it != m_texts.end() && *it == text)
                return;
            m_texts.insert(k, text);
        }
        changed(col, row);
        return;
    }
    const CellCode c = cellCode(text);
    if (c != CellOther)
        setDenseCode(col, row, c);
    else
        setOtherText(col, row, text);
}

void CellStore::setCode(int col, int row, CellCode code)
{
    if (code == CellOther)
        setText(col, row, QString());
    else if (inDense(col, row))
        setDenseCode(col, row, code);
    else
        setText(col, row, cellText(code));
}

void CellStore::setDenseCode(int col, int row, CellCode code)
{
    Q_ASSERT(inDense(col, row));
    Column &k = m_columns[static_cast<std::size_t>(col)];
    const RowBits bit = RowBits(1) << row;
    // The parameter hides the member function of the same name, hence the explicit this.
    const CellCode old = this->code(col, row);
    if (old == code)
        return;
    // Only a cell without a code can have a map entry; left there, it would be a second, stale
    // content beside the new bit.
    if (old == CellOther)
        m_texts.remove(key(col, row));
    // All four planes are cleared before one is set, so that a cell never has two codes.
    k.live &= ~bit;
    k.empty &= ~bit;
    k.birth &= ~bit;
    k.death &= ~bit;
    switch (code) {
    case CellLive:
        k.live |= bit;
        break;
    case CellEmpty:
        k.empty |= bit;
        break;
    case CellBirth:
        k.birth |= bit;
        break;
    case CellDeath:
        k.death |= bit;
        break;
    case CellOther:
        break;
    }
    changed(col, row);
}

void CellStore::setOtherText(int col, int row, const QString &text)
{
    Q_ASSERT(inDense(col, row) && cellCode(text) == CellOther);
    const quint64 k = key(col, row);
    if (code(col, row) == CellOther) {
        const auto it = m_texts.find(k);
        // A missing entry counts as the empty text, so writing empty over empty returns here; past
        // this line, an empty text implies a valid iterator to erase.
        if (it == m_texts.end() ? text.isEmpty() : *it == text)
            return;
        if (text.isEmpty())
            m_texts.erase(it);
        else if (it == m_texts.end())
            m_texts.insert(k, text);
        else
            *it = text;
    } else {
        // The cell had a code and therefore no map entry: clearing its bits and inserting the text
        // is enough.
        Column &column = m_columns[static_cast<std::size_t>(col)];
        const RowBits keep = ~(RowBits(1) << row);
        column.live &= keep;
        column.empty &= keep;
        column.birth &= keep;
        column.death &= keep;
        if (!text.isEmpty())
            m_texts.insert(k, text);
    }
    changed(col, row);
}

bool CellStore::checkInvariants(QString *broken) const
{
    const auto fail = [broken](const QString &why) {
        if (broken)
            *broken = why;
        return false;
    };
    const auto cell = [](int col, int row) { return QStringLiteral("(%1, %2)").arg(col).arg(row); };
    if (m_columns.size() != static_cast<std::size_t>(DenseSize))
        return fail(QStringLiteral("%1 dense columns").arg(m_columns.size()));
    for (int c = 0; c < DenseSize; ++c) {
        if (const RowBits clashes = m_columns[static_cast<std::size_t>(c)].clashes())
            return fail(
                QStringLiteral("cell %1 has more than one code").arg(cell(c, lowestRow(clashes))));
    }
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const quint64 k = it.key();
        // A key holds the column in its upper 32 bits and the row in its lower 32; a negative
        // index stored there would read as more than INT_MAX, and the casts below need both halves
        // in range.
        if ((k >> 32) > quint64(INT_MAX) || (k & 0xffffffffu) > quint64(INT_MAX))
            return fail(QStringLiteral("a text is kept under the negative index %1").arg(k, 0, 16));
        const int col = static_cast<int>(k >> 32);
        const int row = static_cast<int>(k & 0xffffffffu);
        if (it->isEmpty())
            return fail(QStringLiteral("the empty text is kept for cell %1").arg(cell(col, row)));
        if (!inDense(col, row))
            continue;
        if (code(col, row) != CellOther)
            return fail(
                QStringLiteral("cell %1 has a code and the text \"%2\"").arg(cell(col, row), *it));
        if (cellCode(*it) != CellOther)
            return fail(
                QStringLiteral("cell %1 keeps its code \"%2\" as a text").arg(cell(col, row), *it));
    }
    const QRect bounds = m_changes.bounds();
    for (int c = 0; c < DenseSize; ++c) {
        const RowBits rows = m_changes.rows(c);
        // CellChanges::clear() and merge() visit only the columns within the bounds, so a bit
        // outside them would survive a clear or be lost in a merge.
        if (rows && (c < bounds.left() || c > bounds.right() || lowestRow(rows) < bounds.top() ||
                     highestRow(rows) > bounds.bottom()))
            return fail(QStringLiteral("changed cell %1 lies outside the changes' bounds")
                            .arg(cell(c, lowestRow(rows))));
    }
    if (!m_changes.farBounds().isEmpty() && !bounds.contains(m_changes.farBounds()))
        return fail(QStringLiteral("the changed far cells lie outside the changes' bounds"));
    return true;
}

void CellStore::moveRow(int from, int to)
{
    moveLine(true, from, to);
}

void CellStore::moveColumn(int from, int to)
{
    moveLine(false, from, to);
}

// `from` and `to` index the lines across: rows for a row move, columns for a column move.
void CellStore::moveLine(bool rows, int from, int to)
{
    // A move to a negative index is refused outright, since setText() ignores such cells and the
    // lifted texts would be lost.
    if (from < 0 || to < 0 || from == to)
        return;
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    struct Moved
    {
        int col, row;
        QString text;
    };
    // Only lines between the two ends shift. Their texts are copied first, because the writes
    // below change the map being iterated and overwrite cells still to be read.
    std::vector<Moved> moved;
    for (int a = lo; a <= std::min(hi, DenseSize - 1); ++a) {
        for (int b = 0; b < DenseSize; ++b) {
            const int col = rows ? b : a;
            const int row = rows ? a : b;
            QString t = text(col, row);
            if (!t.isEmpty())
                moved.push_back({col, row, std::move(t)});
        }
    }
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it) {
        const int col = static_cast<int>(it.key() >> 32);
        const int row = static_cast<int>(it.key() & 0xffffffffu);
        const int index = rows ? row : col;
        // Dense cells in the range were taken above.
        if (!inDense(col, row) && index >= lo && index <= hi)
            moved.push_back({col, row, it.value()});
    }
    // Every source is emptied before anything is written back: clearing and writing cell by cell
    // would let a later clear wipe a text that had just arrived at its new place.
    for (const Moved &m : moved)
        setText(m.col, m.row, QString());
    // setText() chooses the form again from the new position, so a code that crosses the edge of
    // the dense square changes between plane bit and map entry.
    for (const Moved &m : moved) {
        if (rows)
            setText(m.col, movedIndex(m.row, from, to), m.text);
        else
            setText(movedIndex(m.col, from, to), m.row, m.text);
    }
}
