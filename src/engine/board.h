#pragma once

#include <cstdint>

class CellStore;

// The board routines on a cell store: the birth, death and commit sweeps of a generation, the full
// step, the clear and the mutation's rewrite. They write only cells of columns 1..lastCol and
// rows 1..lastRow, and a bound of 0 or less makes a sweep visit nothing.
//
// Each sweep's decisions do not depend on the order in which it visits the cells: the birth
// sweep counts only "X" and writes only "L" over " ", so the set of "X" cells stays as it was;
// the death sweep counts "X" and "M" and only turns "X" into "M", so that set stays as it was
// too; the commit reads no neighbours. So every routine here decides whole columns at once,
// bit-parallel, from the cells as they were when it started, and gives exactly what a sweep in
// columns-outer, rows-inner order gives. Neighbours are read wherever they are stored: the header
// column and row, column lastCol + 1, row lastRow + 1, texts left beyond a shrunk board.
class Board
{
public:
    explicit Board(CellStore &store) : m_store(store) {}

    // In columns 1..lastCol-1, rows 1..lastRow-1: " " with exactly three "X" neighbours
    // becomes "L".
    void markBirths(std::int8_t lastCol, std::int8_t lastRow);
    // In 1..lastCol x 1..lastRow: "X" with fewer than two or more than three neighbours that
    // are "X" or "M" becomes "M".
    void markDeaths(std::int8_t lastCol, std::int8_t lastRow);
    // In 1..lastCol x 1..lastRow: "L" becomes "X" and "M" becomes " ".
    void commitMarks(std::int8_t lastCol, std::int8_t lastRow);
    // The three sweeps above in that order, in one pass. In 1..lastCol x 1..lastRow: "L" becomes
    // "X", "M" becomes " ", "X" stays "X" with two or three neighbours that are "X" or "M" and
    // becomes " " otherwise, " " becomes "X" with exactly three "X" neighbours when it lies in
    // 1..lastCol-1 x 1..lastRow-1; every other text stays. A column that no write touched since
    // the previous step with the same bounds began, nor either neighbour, is left unvisited: that
    // step gave it from the same cells, so this one would keep it as it is.
    void step(std::int8_t lastCol, std::int8_t lastRow);
    // Writes " " into 1..lastCol x 1..lastRow.
    void clear(std::int8_t lastCol, std::int8_t lastRow);
    // One rewrite of the mutation: "X" or " ".
    void rewrite(int col, int row, bool live);

private:
    CellStore &m_store;
};
