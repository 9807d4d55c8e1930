#pragma once

#include <QString>
#include <QtGlobal>

// The board's cell codes: the four one-character texts that the board routines compare with,
// exactly and case-sensitively. Every other text, the empty text of a cell never written
// included, is CellOther: a dead cell that is never born.
enum CellCode : quint8
{
    CellOther = 0,
    CellLive,  // "X"
    CellEmpty, // " "
    CellBirth, // "L", an empty cell marked to be born
    CellDeath  // "M", a live cell marked to die
};

CellCode cellCode(const QString &text);
// The text of a code; the empty text for CellOther. The texts are shared literals: copying one
// allocates nothing.
const QString &cellText(CellCode code);
