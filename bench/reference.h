#pragma once

#include "cache.h"
#include "toolkit/random.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A random board: each cell of 1..extent x 1..extent is live with the given probability, drawn
// from a fixed seed so that every run and every board built from it sees the same cells.
class Soup
{
public:
    // The soup the benchmarks measure on: 30 % live, from one seed.
    static constexpr double Density = 0.3;
    static constexpr unsigned Seed = 20240501;

    Soup(int extent, double density = Density, unsigned seed = Seed);

    int extent() const { return m_extent; }
    bool alive(int col, int row) const { return m_live[(col - 1) * m_extent + (row - 1)] != 0; }

private:
    int m_extent;
    std::vector<std::uint8_t> m_live;
};

// The step references compute the next generation of the live cells into a second buffer with
// the program's rules (births decided in 1..last-1, deaths in 1..last, everything beyond dead),
// leaving the current generation as it is; last is at most 126.

// The floor: one bit per cell, a column of up to 128 rows in one 128-bit word. The step keeps
// each column in an SSE2 register as two 64-bit lanes (rows 0..63, rows 64..127) and adds the
// three columns' planes with whole-register logic, about thirty instructions a column; elsewhere
// than x86-64 it runs the same logic on the 128-bit integers.
class BitBoard
{
public:
    __extension__ typedef unsigned __int128 Column; // bit r for row r

    BitBoard(const Soup &soup, int last);

    void step();
    // The next generation becomes the current one.
    void advance() { m_cur.swap(m_next); }
    bool alive(int col, int row) const { return bit(m_cur, col, row); }
    bool nextAlive(int col, int row) const { return bit(m_next, col, row); }
    Column column(int col) const { return m_cur[static_cast<std::size_t>(col)]; }
    Column nextColumn(int col) const { return m_next[static_cast<std::size_t>(col)]; }
    // The memory the step reads and writes, for evicting it from the caches.
    std::vector<MemoryRange> memory() const
    {
        return {{m_cur.data(), m_cur.size() * sizeof(Column)},
                {m_next.data(), m_next.size() * sizeof(Column)}};
    }

private:
    static bool bit(const std::vector<Column> &v, int col, int row)
    {
        return ((v[static_cast<std::size_t>(col)] >> row) & 1) != 0;
    }

    int m_last;
    std::vector<Column> m_cur; // columns 0..last+1, 16-byte aligned as the type is
    std::vector<Column> m_next;
};

// One byte per cell, compared rather than looked up: the nine-cell sum of each cell from three
// column sums, then "3, or 4 and alive" with byte compares, masked where no birth may happen.
// Every column is 128 bytes and every loop runs over all of them, so at -O3 the compiler turns
// each into eight 16-byte vector passes (paddb, pcmpeqb, pand, por) with no scalar tail.
class ByteBoard
{
public:
    static constexpr int Rows = 128;

    ByteBoard(const Soup &soup, int last);

    void step();
    bool alive(int col, int row) const { return m_cur[index(col, row)] != 0; }
    bool nextAlive(int col, int row) const { return m_next[index(col, row)] != 0; }
    std::vector<MemoryRange> memory() const
    {
        return {{m_cur.data(), m_cur.size()},
                {m_next.data(), m_next.size()},
                {m_sums.data(), m_sums.size()},
                {m_birthRows.data(), m_birthRows.size()}};
    }

private:
    // A guard of zero bytes before column 0 and after the last column, so that a column's sum
    // may read one row beyond either end of it.
    static constexpr int Guard = 16;
    static std::size_t index(int col, int row)
    {
        return static_cast<std::size_t>(Guard) + static_cast<std::size_t>(col) * Rows +
               static_cast<std::size_t>(row);
    }

    int m_last;
    std::vector<std::uint8_t> m_cur; // columns 0..last+1, rows 0..127; 0 beyond 1..last
    std::vector<std::uint8_t> m_next;
    std::vector<std::uint8_t> m_sums;      // three columns of three-cell sums used in turn
    std::vector<std::uint8_t> m_birthRows; // 1 in rows 1..last-1; then a column of zeros
};

// The naive reference: the program's three sweeps with the marks "L" and "M", run over a plain
// array of 101 x 101 texts, every read a QString copied out and compared with a literal, every
// write a QString assigned.
class NaiveBoard
{
public:
    static constexpr int Size = 101;

    NaiveBoard(const Soup &soup, int last);

    QString cell(int col, int row) const { return m_cells[col * Size + row]; }
    void setCell(int col, int row, const QString &text) { m_cells[col * Size + row] = text; }

    void markBirths();
    void markDeaths();
    void commitMarks();
    void step()
    {
        markBirths();
        markDeaths();
        commitMarks();
    }

    // The texts held now become the ones that reset() brings back; reset() leaves the cells
    // unshared, so that no copy-on-write copy falls into a timed sweep.
    void save() { m_saved = m_cells; }
    void reset();

private:
    int m_last;
    QList<QString> m_cells;
    QList<QString> m_saved;
};

// The mutation's draws with the program's generator and rate, written into a plain byte array.
class ByteMutation
{
public:
    explicit ByteMutation(int last);
    void run(int rate);

    // Seeds 0, 1, 2 ... spread over the 32 bits: the mutation draws the same counts and cells in
    // every run, where the time of day would not.
    static std::function<quint32()> countingSeeds();

private:
    int m_last;
    std::vector<std::uint8_t> m_cells;
    Random m_random;
    std::function<quint32()> m_seeds = countingSeeds();
};

// The floor of the memory's copies: the same QStrings copied between two plain arrays of the
// memory's shape (100 x 100, cell (c, r) at [c - 1][r - 1]).
class StringCopy
{
public:
    StringCopy(const Soup &soup, int last);
    void run();

private:
    static constexpr int Size = 100;
    int m_last;
    std::vector<QString> m_src;
    std::vector<QString> m_dst;
};
