#include "engine/board.h"

#include "engine/cellstore.h"

namespace {
// The sum of a column's rows r - 1, r and r + 1, for every row r at once, in two bit planes.
struct ColumnSum
{
    RowBits lo, hi;
};

// `below` is the bit of row DenseSize, the row under the dense part. Inlined, as blockSums(): a
// call passes its 128-bit words through memory and costs as much as the sum itself.
[[gnu::always_inline]] inline ColumnSum columnSum(RowBits v, bool below)
{
    const RowBits up = v << 1; // bit r: row r - 1
    const RowBits down = (v >> 1) | (RowBits(below) << (DenseSize - 1));
    const RowBits x = up ^ v;
    return {x ^ down, (up & v) | (x & down)};
}

// The rows of the centre column whose 3 x 3 block, the cell itself included, holds 3, or 3 or
// 4, counted cells.
struct BlockSums
{
    RowBits three, threeOrFour;
};

[[gnu::always_inline]] inline BlockSums blockSums(const ColumnSum &a, const ColumnSum &b,
                                                  const ColumnSum &c)
{
    // sum = l0 + 2 (l1 + h0) + 4 h1 = l0 + 2 t0 + 4 (t1 + h1), at most 9
    const RowBits loX = a.lo ^ b.lo;
    const RowBits l0 = loX ^ c.lo;
    const RowBits l1 = (a.lo & b.lo) | (loX & c.lo);
    const RowBits hiX = a.hi ^ b.hi;
    const RowBits h0 = hiX ^ c.hi;
    const RowBits h1 = (a.hi & b.hi) | (hiX & c.hi);
    const RowBits t0 = l1 ^ h0;
    const RowBits t1 = l1 & h0;
    const RowBits three = l0 & t0 & ~(t1 | h1);
    const RowBits four = ~(l0 | t0) & (t1 ^ h1);
    return {three, three | four};
}

// What the two marking sweeps count: "X" for births; "X" or "M" for deaths. A sweep that reads
// no "M" and no cell beyond the dense part (Marked false) counts the same cells for both, and
// sums them once.
template <bool Marked> struct Counted
{
    ColumnSum live, alive;
};
template <> struct Counted<false>
{
    ColumnSum live;
};

// The column sums left of a sweep's centre column, at it and right of it. A column is read
// as the right neighbour before anything in it is written, and after a skip of centres the two
// columns reloaded lie beyond every centre visited so far: every decision sees the cells as they
// were when the sweep began.
template <bool Marked> class Neighbourhood
{
public:
    Neighbourhood(const CellStore &store, int lastRow)
        : m_store(store), m_rowBelow(lastRow + 1 >= DenseSize)
    {
        Q_ASSERT(Marked || !m_rowBelow);
    }

    struct Sums
    {
        BlockSums live, alive;
    };
    // The sums centred on `centre`; call for rising centres from 1.
    [[gnu::always_inline]] Sums next(int centre)
    {
        if (centre != m_centre + 1) {
            m_cols[0] = load(centre - 1);
            m_cols[1] = load(centre);
        }
        m_centre = centre;
        m_cols[2] = load(centre + 1);
        Sums sums;
        sums.live = blockSums(m_cols[0].live, m_cols[1].live, m_cols[2].live);
        if constexpr (Marked)
            sums.alive = blockSums(m_cols[0].alive, m_cols[1].alive, m_cols[2].alive);
        else
            sums.alive = sums.live;
        m_cols[0] = m_cols[1];
        m_cols[1] = m_cols[2];
        return sums;
    }

private:
    // Column DenseSize and row DenseSize lie beyond the dense part and are read cell by cell;
    // only bounds of 127 reach them.
    static void count(CellCode code, RowBits bit, RowBits &live, RowBits &alive)
    {
        if (code == CellLive)
            live |= bit;
        if (code == CellLive || code == CellDeath)
            alive |= bit;
    }
    [[gnu::always_inline]] Counted<Marked> load(int col) const
    {
        if constexpr (!Marked) {
            return {columnSum(m_store.column(col).live, false)};
        } else {
            RowBits live = 0;
            RowBits alive = 0;
            if (col < DenseSize) {
                const CellStore::Column &k = m_store.column(col);
                live = k.live;
                alive = k.live | k.death;
            } else {
                for (int r = 0; r < DenseSize; ++r)
                    count(m_store.code(col, r), RowBits(1) << r, live, alive);
            }
            RowBits liveBelow = 0;
            RowBits aliveBelow = 0;
            if (m_rowBelow)
                count(m_store.code(col, DenseSize), 1, liveBelow, aliveBelow);
            return {columnSum(live, liveBelow != 0), columnSum(alive, aliveBelow != 0)};
        }
    }

    const CellStore &m_store;
    const bool m_rowBelow;
    int m_centre = -2;
    Counted<Marked> m_cols[3];
};

// Whether a sweep with these bounds reads only dense cells, none of them "M": columns
// 0..lastCol + 1 and rows 0..lastRow + 1 all lie in the dense part.
bool unmarked(const CellStore &store, int lastCol, int lastRow)
{
    if (lastCol + 1 >= DenseSize || lastRow + 1 >= DenseSize)
        return false;
    RowBits deaths = 0;
    for (int c = 0; c <= lastCol + 1; ++c)
        deaths |= store.column(c).death;
    return !deaths;
}

// Runs sweep(hood) with the neighbourhood that fits the board.
template <class Sweep>
void withNeighbourhood(const CellStore &store, int lastCol, int lastRow, Sweep sweep)
{
    if (unmarked(store, lastCol, lastRow)) {
        Neighbourhood<false> hood(store, lastRow);
        sweep(hood);
    } else {
        Neighbourhood<true> hood(store, lastRow);
        sweep(hood);
    }
}

} // namespace

void Board::markBirths(std::int8_t lastCol, std::int8_t lastRow)
{
    if (lastCol - 1 < 1 || lastRow - 1 < 1)
        return;
    const RowBits rows = rowsThrough(lastRow - 1);
    withNeighbourhood(m_store, lastCol, lastRow, [&](auto &hood) {
        m_store.updateColumns(lastCol - 1, [&](int c, CellStore::Column &k) {
            const RowBits born = k.empty & rows & hood.next(c).live.three;
            k.empty &= ~born;
            k.birth |= born;
            return born;
        });
    });
}

void Board::markDeaths(std::int8_t lastCol, std::int8_t lastRow)
{
    if (lastCol < 1 || lastRow < 1)
        return;
    const RowBits rows = rowsThrough(lastRow);
    withNeighbourhood(m_store, lastCol, lastRow, [&](auto &hood) {
        m_store.updateColumns(lastCol, [&](int c, CellStore::Column &k) {
            // The cell itself is one of the nine counted: two or three neighbours make 3 or 4.
            const RowBits dies = k.live & rows & ~hood.next(c).alive.threeOrFour;
            k.live &= ~dies;
            k.death |= dies;
            return dies;
        });
    });
}

void Board::commitMarks(std::int8_t lastCol, std::int8_t lastRow)
{
    if (lastCol < 1 || lastRow < 1)
        return;
    const RowBits rows = rowsThrough(lastRow);
    m_store.updateColumns(lastCol, [&](int, CellStore::Column &k) {
        const RowBits births = k.birth & rows;
        const RowBits deaths = k.death & rows;
        k.live |= births;
        k.empty |= deaths;
        k.birth &= ~rows;
        k.death &= ~rows;
        return births | deaths;
    });
}

void Board::step(std::int8_t lastCol, std::int8_t lastRow)
{
    if (lastCol < 1 || lastRow < 1)
        return;
    const RowBits rows = rowsThrough(lastRow);
    const RowBits birthRows = rowsThrough(lastRow - 1);
    withNeighbourhood(m_store, lastCol, lastRow, [&](auto &hood) {
        // Only the columns whose neighbourhood changed since the previous step: the rule below
        // reads a column's own cells and its neighbours' alone.
        m_store.updateStepColumns(lastCol, lastRow, [&](int c, CellStore::Column &k) {
            const auto sums = hood.next(c);
            // Births are decided on the live cells alone, deaths with the cells marked "M" too.
            const RowBits born = c < lastCol ? k.empty & birthRows & sums.live.three : 0;
            const RowBits dies = k.live & rows & ~sums.alive.threeOrFour;
            const RowBits births = k.birth & rows;
            const RowBits deaths = k.death & rows;
            k.live = (k.live & ~dies) | born | births;
            k.empty = (k.empty & ~born) | dies | deaths;
            k.birth &= ~rows;
            k.death &= ~rows;
            return born | dies | births | deaths;
        });
    });
}

void Board::clear(std::int8_t lastCol, std::int8_t lastRow)
{
    if (lastCol < 1 || lastRow < 1)
        return;
    const RowBits rows = rowsThrough(lastRow);
    // The store drops the texts that were no code.
    m_store.updateColumns(lastCol, [&](int, CellStore::Column &k) {
        const RowBits changed = rows & ~k.empty;
        k.live &= ~rows;
        k.birth &= ~rows;
        k.death &= ~rows;
        k.empty |= rows;
        return changed;
    });
}

void Board::rewrite(int col, int row, bool live)
{
    m_store.setCode(col, row, live ? CellLive : CellEmpty);
}
