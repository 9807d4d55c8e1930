#include "reference.h"

#include <random>

#ifdef __SSE2__
#include <immintrin.h>
#endif

Soup::Soup(int extent, double density, unsigned seed)
    : m_extent(extent), m_live(static_cast<std::size_t>(extent) * extent)
{
    std::mt19937 gen(seed);
    std::bernoulli_distribution live(density);
    for (std::uint8_t &cell : m_live)
        cell = live(gen) ? 1 : 0;
}

namespace {
#ifdef __SSE2__
// A column in an SSE2 register: lane 0 holds rows 0..63, lane 1 rows 64..127 (the 128-bit
// word's halves, little-endian). GCC and Clang give the register type the bitwise operators.
using Lanes = __m128i;

Lanes load(const BitBoard::Column &c)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(&c));
}

void store(BitBoard::Column &c, Lanes v)
{
    _mm_store_si128(reinterpret_cast<__m128i *>(&c), v);
}

Lanes lanes(BitBoard::Column c)
{
    return _mm_set_epi64x(static_cast<long long>(c >> 64), static_cast<long long>(c));
}

// Row r takes row r - 1's bit: each lane shifted, lane 0's top bit carried into lane 1.
Lanes fromRowAbove(Lanes v)
{
    return _mm_slli_epi64(v, 1) | _mm_srli_epi64(_mm_slli_si128(v, 8), 63);
}

// Row r takes row r + 1's bit: lane 1's bottom bit carried into lane 0's top.
Lanes fromRowBelow(Lanes v)
{
    return _mm_srli_epi64(v, 1) | _mm_slli_epi64(_mm_srli_si128(v, 8), 63);
}

// Code elsewhere in the process that used 256-bit AVX registers and returned without vzeroupper
// leaves their upper halves dirty; every legacy-encoded SSE instruction then pays a state
// transition (older Intel cores) or merges with the upper half, a false dependency that
// serialises the whole step (newer ones), and the step's time swings with whatever ran before.
// vzeroupper on entry clears that state; it costs a cycle and does nothing where it was clean.
__attribute__((target("avx"))) void clearUpperHalves()
{
    _mm256_zeroupper();
}

void enterSse()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        clearUpperHalves();
}
#else
using Lanes = BitBoard::Column;

Lanes load(const BitBoard::Column &c)
{
    return c;
}

void store(BitBoard::Column &c, Lanes v)
{
    c = v;
}

Lanes lanes(BitBoard::Column c)
{
    return c;
}

Lanes fromRowAbove(Lanes v)
{
    return v << 1;
}

Lanes fromRowBelow(Lanes v)
{
    return v >> 1;
}

void enterSse() {}
#endif
} // namespace

BitBoard::BitBoard(const Soup &soup, int last)
    : m_last(last), m_cur(static_cast<std::size_t>(last) + 2, 0), m_next(m_cur)
{
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            if (soup.alive(c, r))
                m_cur[static_cast<std::size_t>(c)] |= Column(1) << r;
}

void BitBoard::step()
{
    enterSse();
    struct Sum
    {
        Lanes lo, hi; // each row's sum of itself and the rows above and below, 0..3
    };
    const auto columnSum = [](Lanes v) {
        const Lanes up = fromRowAbove(v);
        const Lanes down = fromRowBelow(v);
        const Lanes x = up ^ v;
        return Sum{x ^ down, (up & v) | (x & down)};
    };
    const int last = m_last;
    const Lanes birthRows = lanes(((Column(1) << last) - 1) & ~Column(1)); // 1..last-1
    const Column *cur = m_cur.data();
    Column *next = m_next.data();
    Sum left = columnSum(load(cur[0]));
    Sum mid = columnSum(load(cur[1]));
    for (int c = 1; c <= last; ++c) {
        const Sum right = columnSum(load(cur[c + 1]));
        // Nine-cell sum l0 + 2 t0 + 4 (t1 + h1) of each row; a cell lives on with 3 or 4 (itself
        // included) and is born with 3.
        const Lanes loX = left.lo ^ mid.lo;
        const Lanes l0 = loX ^ right.lo;
        const Lanes l1 = (left.lo & mid.lo) | (loX & right.lo);
        const Lanes hiX = left.hi ^ mid.hi;
        const Lanes h0 = hiX ^ right.hi;
        const Lanes h1 = (left.hi & mid.hi) | (hiX & right.hi);
        const Lanes t0 = l1 ^ h0;
        const Lanes t1 = l1 & h0;
        const Lanes three = l0 & t0 & ~(t1 | h1);
        const Lanes four = ~(l0 | t0) & (t1 ^ h1);
        const Lanes live = load(cur[c]);
        // Live cells lie in rows 1..last only, so what lives on stays there too.
        const Lanes born = ~live & three & (c < last ? birthRows : Lanes{});
        store(next[c], (live & (three | four)) | born);
        left = mid;
        mid = right;
    }
}

ByteBoard::ByteBoard(const Soup &soup, int last)
    : m_last(last), m_cur(static_cast<std::size_t>(2 * Guard + (last + 2) * Rows), 0),
      m_next(m_cur), m_sums(static_cast<std::size_t>(3 * Rows), 0),
      m_birthRows(static_cast<std::size_t>(2 * Rows), 0)
{
    for (int r = 1; r < last; ++r)
        m_birthRows[static_cast<std::size_t>(r)] = 1;
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            m_cur[index(c, r)] = soup.alive(c, r) ? 1 : 0;
}

namespace {
// The three-cell sums of one column, rows 0..127 (p[-1] and p[128] are zeros).
void columnSums(const std::uint8_t *__restrict p, std::uint8_t *__restrict out)
{
    for (int r = 0; r < ByteBoard::Rows; ++r)
        out[r] = std::uint8_t(p[r - 1] + p[r] + p[r + 1]);
}

// One column's next generation from the sums of its left neighbour and itself and the next
// column's cells, whose sums it leaves in `right`. A cell's nine-cell sum (itself included) is
// 3 or 4 where it lives on, 3 where it is born.
void nextColumn(const std::uint8_t *__restrict alive, const std::uint8_t *__restrict left,
                const std::uint8_t *__restrict mid, const std::uint8_t *__restrict p,
                const std::uint8_t *__restrict birth, std::uint8_t *__restrict right,
                std::uint8_t *__restrict out)
{
    for (int r = 0; r < ByteBoard::Rows; ++r) {
        const auto sum = std::uint8_t(p[r - 1] + p[r] + p[r + 1]);
        right[r] = sum;
        const auto nine = std::uint8_t(left[r] + mid[r] + sum);
        const auto three = std::uint8_t(nine == 3);
        const auto four = std::uint8_t(nine == 4);
        out[r] = std::uint8_t((three & (alive[r] | birth[r])) | (four & alive[r]));
    }
}
} // namespace

void ByteBoard::step()
{
    std::uint8_t *sums[3] = {&m_sums[0], &m_sums[Rows], &m_sums[std::size_t(2) * Rows]};
    columnSums(&m_cur[index(0, 0)], sums[0]);
    columnSums(&m_cur[index(1, 0)], sums[1]);
    for (int c = 1; c <= m_last; ++c) {
        // No birth in the last column: its rows of zeros follow the birth rows.
        const std::uint8_t *birth = &m_birthRows[c < m_last ? 0 : Rows];
        nextColumn(&m_cur[index(c, 0)], sums[0], sums[1], &m_cur[index(c + 1, 0)], birth, sums[2],
                   &m_next[index(c, 0)]);
        std::uint8_t *oldest = sums[0];
        sums[0] = sums[1];
        sums[1] = sums[2];
        sums[2] = oldest;
    }
}

NaiveBoard::NaiveBoard(const Soup &soup, int last) : m_last(last), m_cells(std::size_t(Size) * Size)
{
    for (int c = 1; c <= last; ++c)
        for (int r = 1; r <= last; ++r)
            setCell(c, r, QStringLiteral(" "));
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            setCell(c, r, soup.alive(c, r) ? QStringLiteral("X") : QStringLiteral(" "));
    save();
}

void NaiveBoard::reset()
{
    m_cells = m_saved;
    m_cells.detach();
}

void NaiveBoard::markBirths()
{
    for (int c = 1; c <= m_last - 1; ++c) {
        for (int r = 1; r <= m_last - 1; ++r) {
            if (cell(c, r) != QStringLiteral(" "))
                continue;
            int n = 0;
            const auto live = [&](int col, int row) {
                return cell(col, row) == QStringLiteral("X") ? 1 : 0;
            };
            n += live(c - 1, r - 1) + live(c, r - 1) + live(c + 1, r - 1) + live(c - 1, r) +
                 live(c + 1, r) + live(c - 1, r + 1) + live(c, r + 1) + live(c + 1, r + 1);
            if (n == 3)
                setCell(c, r, QStringLiteral("L"));
        }
    }
}

void NaiveBoard::markDeaths()
{
    for (int c = 1; c <= m_last; ++c) {
        for (int r = 1; r <= m_last; ++r) {
            if (cell(c, r) != QStringLiteral("X"))
                continue;
            int n = 0;
            const auto live = [&](int col, int row) {
                const QString text = cell(col, row);
                return text == QStringLiteral("X") || text == QStringLiteral("M") ? 1 : 0;
            };
            n += live(c - 1, r - 1) + live(c, r - 1) + live(c + 1, r - 1) + live(c - 1, r) +
                 live(c + 1, r) + live(c - 1, r + 1) + live(c, r + 1) + live(c + 1, r + 1);
            if (n < 2 || n > 3)
                setCell(c, r, QStringLiteral("M"));
        }
    }
}

void NaiveBoard::commitMarks()
{
    for (int c = 1; c <= m_last; ++c) {
        for (int r = 1; r <= m_last; ++r) {
            if (cell(c, r) == QStringLiteral("L"))
                setCell(c, r, QStringLiteral("X"));
            if (cell(c, r) == QStringLiteral("M"))
                setCell(c, r, QStringLiteral(" "));
        }
    }
}

ByteMutation::ByteMutation(int last)
    : m_last(last), m_cells(static_cast<std::size_t>(last + 1) * (last + 1))
{
}

void ByteMutation::run(int rate)
{
    m_random.seed(m_seeds());
    for (int n = static_cast<int>(m_random.below(static_cast<quint32>(rate))); n > 0; --n) {
        const int col = 1 + static_cast<int>(m_random.below(static_cast<quint32>(m_last - 1)));
        const int row = 1 + static_cast<int>(m_random.below(static_cast<quint32>(m_last - 1)));
        m_cells[col * (m_last + 1) + row] = m_random.below(4) > 2 ? 1 : 0;
    }
}

std::function<quint32()> ByteMutation::countingSeeds()
{
    return [n = 0u]() mutable { return (n++) * 2654435761u; };
}

StringCopy::StringCopy(const Soup &soup, int last)
    : m_last(last), m_src(std::size_t(Size) * Size), m_dst(std::size_t(Size) * Size)
{
    for (int c = 1; c <= last; ++c)
        for (int r = 1; r <= last; ++r)
            m_src[(c - 1) * Size + (r - 1)] =
                c <= soup.extent() && r <= soup.extent() && soup.alive(c, r) ? QStringLiteral("X")
                                                                             : QStringLiteral(" ");
}

void StringCopy::run()
{
    for (int c = 1; c <= m_last; ++c)
        for (int r = 1; r <= m_last; ++r)
            m_dst[(c - 1) * Size + (r - 1)] = m_src[(c - 1) * Size + (r - 1)];
}
