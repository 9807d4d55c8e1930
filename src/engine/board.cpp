#include "engine/board.h"

#include "engine/cellstore.h"

#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// A column's rows as one value, in two kinds. Wide: a 128-bit integer, which lives in two
// general-purpose registers, so that a column's dozen live words spill to memory. Lanes: on
// x86-64, an SSE2 register holding rows 0..63 in its low lane and 64..127 in its high lane,
// sixteen of which fit; only the shifts by one row need their carry moved between the lanes.
struct Wide
{
    using Word = RowBits;
    static Word load(const RowBits &w) { return w; }
    static void store(RowBits &to, Word v) { to = v; }
    static RowBits rows(Word v) { return v; }
    static Word up(Word v) { return v << 1; }   // bit r: row r - 1
    static Word down(Word v) { return v >> 1; } // bit r: row r + 1
};

#ifdef __SSE2__
struct Lanes
{
    using Word = __m128i;
    static Word load(const RowBits &w)
    {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(&w));
    }
    static void store(RowBits &to, Word v) { _mm_store_si128(reinterpret_cast<__m128i *>(&to), v); }
    static RowBits rows(Word v)
    {
        RowBits r;
        std::memcpy(&r, &v, sizeof r);
        return r;
    }
    static Word up(Word v)
    {
        return _mm_slli_epi64(v, 1) | _mm_srli_epi64(_mm_slli_si128(v, 8), 63);
    }
    static Word down(Word v)
    {
        return _mm_srli_epi64(v, 1) | _mm_slli_epi64(_mm_srli_si128(v, 8), 63);
    }
};
#else
using Lanes = Wide;
#endif

// The sum of a column's rows r - 1, r and r + 1, for every row r at once, in two bit planes.
template <class Ops> struct ColumnSum
{
    typename Ops::Word lo, hi;
};

// `below` is the word with row DenseSize's bit at row DenseSize - 1: the row under the dense
// part. Inlined, as blockSums(): a call passes its words through memory and costs as much as the
// sum itself.
template <class Ops>
[[gnu::always_inline]] inline ColumnSum<Ops> columnSum(typename Ops::Word v,
                                                       typename Ops::Word below)
{
    const auto up = Ops::up(v);
    const auto down = Ops::down(v) | below;
    const auto x = up ^ v;
    return {x ^ down, (up & v) | (x & down)};
}

// The rows of the centre column whose 3 x 3 block, the cell itself included, holds 3, or 3 or
// 4, counted cells.
template <class Ops> struct BlockSums
{
    typename Ops::Word three, threeOrFour;
};

template <class Ops>
[[gnu::always_inline]] inline BlockSums<Ops>
blockSums(const ColumnSum<Ops> &a, const ColumnSum<Ops> &b, const ColumnSum<Ops> &c)
{
    // sum = l0 + 2 (l1 + h0) + 4 h1 = l0 + 2 t0 + 4 (t1 + h1), at most 9
    const auto loX = a.lo ^ b.lo;
    const auto l0 = loX ^ c.lo;
    const auto l1 = (a.lo & b.lo) | (loX & c.lo);
    const auto hiX = a.hi ^ b.hi;
    const auto h0 = hiX ^ c.hi;
    const auto h1 = (a.hi & b.hi) | (hiX & c.hi);
    const auto t0 = l1 ^ h0;
    const auto t1 = l1 & h0;
    const auto three = l0 & t0 & ~(t1 | h1);
    const auto four = ~(l0 | t0) & (t1 ^ h1);
    return {three, three | four};
}

// What the two marking sweeps count: "X" for births; "X" or "M" for deaths. A sweep that reads
// no "M" and no cell beyond the dense part (Marked false) counts the same cells for both, and
// sums them once.
// The marked sweeps read cells beyond the dense part and work on Wide words, the others on Lanes.
template <bool Marked> struct Counted
{
    using Ops = Wide;
    ColumnSum<Ops> live, alive;
};
template <> struct Counted<false>
{
    using Ops = Lanes;
    ColumnSum<Ops> live;
};

// The column sums left of a sweep's centre column, at it and right of it. A column is read
// as the right neighbour before anything in it is written, and after a skip of centres the two
// columns reloaded lie beyond every centre visited so far: every decision sees the cells as they
// were when the sweep began.
template <bool Marked> class Neighbourhood
{
public:
    using Ops = typename Counted<Marked>::Ops;

    Neighbourhood(const CellStore &store, int lastRow)
        : m_store(store), m_rowBelow(lastRow + 1 >= DenseSize)
    {
        Q_ASSERT(Marked || !m_rowBelow);
    }

    struct Sums
    {
        BlockSums<Ops> live, alive;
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
            return {columnSum<Ops>(Ops::load(m_store.column(col).live), typename Ops::Word{})};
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
            return {columnSum<Ops>(live, liveBelow << (DenseSize - 1)),
                    columnSum<Ops>(alive, aliveBelow << (DenseSize - 1))};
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
            using Ops = typename std::decay_t<decltype(hood)>::Ops;
            const RowBits born = k.empty & rows & Ops::rows(hood.next(c).live.three);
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
            using Ops = typename std::decay_t<decltype(hood)>::Ops;
            const RowBits dies = k.live & rows & ~Ops::rows(hood.next(c).alive.threeOrFour);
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
        using Ops = typename std::decay_t<decltype(hood)>::Ops;
        using Word = typename Ops::Word;
        const Word rowsWord = Ops::load(rows);
        const Word birthRowsWord = Ops::load(birthRows);
        // Only the columns whose neighbourhood changed since the previous step: the rule below
        // reads a column's own cells and its neighbours' alone.
        m_store.updateStepColumns(lastCol, lastRow, [&](int c, CellStore::Column &k) {
            const auto sums = hood.next(c);
            const Word live = Ops::load(k.live);
            const Word empty = Ops::load(k.empty);
            const Word birth = Ops::load(k.birth);
            const Word death = Ops::load(k.death);
            // Births are decided on the live cells alone, deaths with the cells marked "M" too.
            Word born = empty & birthRowsWord & sums.live.three;
            if (c == lastCol)
                born = Word{};
            const Word dies = live & rowsWord & ~sums.alive.threeOrFour;
            const Word births = birth & rowsWord;
            const Word deaths = death & rowsWord;
            Ops::store(k.live, (live & ~dies) | born | births);
            Ops::store(k.empty, (empty & ~born) | dies | deaths);
            Ops::store(k.birth, birth & ~rowsWord);
            Ops::store(k.death, death & ~rowsWord);
            return Ops::rows(born | dies | births | deaths);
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
