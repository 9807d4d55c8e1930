#include "reference.h"

#include <random>

Soup::Soup(int extent, double density, unsigned seed)
    : m_extent(extent), m_live(static_cast<std::size_t>(extent) * extent)
{
    std::mt19937 gen(seed);
    std::bernoulli_distribution live(density);
    for (std::uint8_t &cell : m_live)
        cell = live(gen) ? 1 : 0;
}

ByteBoard::ByteBoard(const Soup &soup, int last)
    : m_last(last), m_stride(last + 2), m_cur(static_cast<std::size_t>(m_stride) * m_stride, 0),
      m_next(m_cur)
{
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            m_cur[index(c, r)] = soup.alive(c, r) ? 1 : 0;
}

void ByteBoard::step()
{
    const int s = m_stride;
    for (int c = 1; c <= m_last; ++c) {
        const std::uint8_t *p = &m_cur[index(c, 1)];
        std::uint8_t *out = &m_next[index(c, 1)];
        for (int r = 1; r <= m_last; ++r, ++p, ++out) {
            const int n = p[-s - 1] + p[-s] + p[-s + 1] + p[-1] + p[1] + p[s - 1] + p[s] + p[s + 1];
            if (*p)
                *out = n == 2 || n == 3;
            else
                *out = n == 3 && c < m_last && r < m_last;
        }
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
