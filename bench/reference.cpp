#include "reference.h"

#include <array>
#include <random>

Soup::Soup(int extent, double density, unsigned seed)
    : m_extent(extent), m_live(static_cast<std::size_t>(extent) * extent)
{
    std::mt19937 gen(seed);
    std::bernoulli_distribution live(density);
    for (std::uint8_t &cell : m_live)
        cell = live(gen) ? 1 : 0;
}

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
    struct Sum
    {
        Column lo, hi; // each row's sum of itself and the rows above and below, 0..3
    };
    const auto columnSum = [](Column v) {
        const Column up = v << 1;
        const Column down = v >> 1;
        const Column x = up ^ v;
        return Sum{x ^ down, (up & v) | (x & down)};
    };
    const auto rowsThrough = [](int n) { return ((Column(1) << (n + 1)) - 1) & ~Column(1); };
    const Column rows = rowsThrough(m_last);
    const Column birthRows = rowsThrough(m_last - 1);
    Sum left = columnSum(m_cur[0]);
    Sum mid = columnSum(m_cur[1]);
    for (int c = 1; c <= m_last; ++c) {
        const Sum right = columnSum(m_cur[static_cast<std::size_t>(c) + 1]);
        // Nine-cell sum l0 + 2 t0 + 4 (t1 + h1) of each row; a cell lives on with 3 or 4 (itself
        // included) and is born with 3.
        const Column loX = left.lo ^ mid.lo;
        const Column l0 = loX ^ right.lo;
        const Column l1 = (left.lo & mid.lo) | (loX & right.lo);
        const Column hiX = left.hi ^ mid.hi;
        const Column h0 = hiX ^ right.hi;
        const Column h1 = (left.hi & mid.hi) | (hiX & right.hi);
        const Column t0 = l1 ^ h0;
        const Column t1 = l1 & h0;
        const Column three = l0 & t0 & ~(t1 | h1);
        const Column four = ~(l0 | t0) & (t1 ^ h1);
        const Column live = m_cur[static_cast<std::size_t>(c)];
        const Column born = c < m_last ? ~live & three & birthRows : 0;
        m_next[static_cast<std::size_t>(c)] = ((live & (three | four)) | born) & rows;
        left = mid;
        mid = right;
    }
}

ByteTableBoard::ByteTableBoard(const Soup &soup, int last)
    : m_last(last), m_stride(last + 2), m_cur(static_cast<std::size_t>(m_stride) * m_stride, 0),
      m_next(m_cur), m_sums(static_cast<std::size_t>(4) * m_stride, 0),
      m_birthRows(static_cast<std::size_t>(m_stride), 0)
{
    for (int r = 1; r < last; ++r)
        m_birthRows[static_cast<std::size_t>(r)] = 1;
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            m_cur[index(c, r)] = soup.alive(c, r) ? 1 : 0;
}

void ByteTableBoard::step()
{
    // Indexed by 16 x alive + nine-cell sum: bit 0 the next state of a live cell, bit 1 that of
    // a dead cell where a birth may happen.
    static constexpr auto Rule = [] {
        std::array<std::uint8_t, 32> t{};
        t[16 + 3] = t[16 + 4] = 1;
        t[3] = 2;
        return t;
    }();
    const int s = m_stride;
    const auto columnSums = [this](int col, std::uint8_t *out) {
        const std::uint8_t *p = &m_cur[index(col, 0)];
        const int last = m_last;
        for (int r = 1; r <= last; ++r)
            out[r] = std::uint8_t(p[r - 1] + p[r] + p[r + 1]);
    };
    std::uint8_t *sums[3] = {&m_sums[0], &m_sums[s], &m_sums[2 * s]};
    std::uint8_t *keys = &m_sums[3 * s];
    columnSums(0, sums[0]);
    columnSums(1, sums[1]);
    for (int c = 1; c <= m_last; ++c) {
        columnSums(c + 1, sums[2]);
        const std::uint8_t *alive = &m_cur[index(c, 0)];
        std::uint8_t *out = &m_next[index(c, 0)];
        const std::uint8_t birthColumn = c < m_last ? 1 : 0;
        const std::uint8_t *birthRows = m_birthRows.data();
        const std::uint8_t *left = sums[0];
        const std::uint8_t *mid = sums[1];
        const std::uint8_t *right = sums[2];
        const int last = m_last;
        for (int r = 1; r <= last; ++r)
            keys[r] = std::uint8_t(left[r] + mid[r] + right[r] + (alive[r] << 4));
        for (int r = 1; r <= last; ++r) {
            const std::uint8_t rule = Rule[keys[r]];
            out[r] = std::uint8_t((rule & 1) | ((rule >> 1) & birthRows[r] & birthColumn));
        }
        std::uint8_t *oldest = sums[0];
        sums[0] = sums[1];
        sums[1] = sums[2];
        sums[2] = oldest;
    }
}

NaiveBoard::NaiveBoard(const Soup &soup, int last) : m_last(last), m_cells(Size * Size)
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
    : m_last(last), m_src(Size * Size), m_dst(Size * Size)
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
