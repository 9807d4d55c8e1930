#pragma once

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
    Soup(int extent, double density, unsigned seed);

    int extent() const { return m_extent; }
    bool alive(int col, int row) const { return m_live[(col - 1) * m_extent + (row - 1)] != 0; }

private:
    int m_extent;
    std::vector<std::uint8_t> m_live;
};

// The plain reference: one byte per cell, the next generation computed into a second buffer with
// the program's rules (births decided in 1..last-1, deaths in 1..last, everything beyond dead).
class ByteBoard
{
public:
    ByteBoard(const Soup &soup, int last);

    void step(); // computes the next generation from the current one, which stays as it is
    bool alive(int col, int row) const { return m_cur[index(col, row)] != 0; }
    bool nextAlive(int col, int row) const { return m_next[index(col, row)] != 0; }

private:
    int index(int col, int row) const { return col * m_stride + row; }

    int m_last;
    int m_stride;
    std::vector<std::uint8_t> m_cur;
    std::vector<std::uint8_t> m_next;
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
