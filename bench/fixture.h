#pragma once

#include "game.h"
#include "toolkit/stringgrid.h"

#include <QObject>
#include <QSize>

#include <initializer_list>
#include <utility>
#include <vector>

class Soup;

// The codes of cells 1..last x 1..last of a board, to put it back between iterations.
class GridState
{
public:
    GridState() = default;
    GridState(const StringGrid &grid, int last);
    // The soup's live cells as "X", every other cell up to `last` as " ".
    GridState(const Soup &soup, int last);
    // Only " ", with "X" in the given cells.
    static GridState blank(int last, std::initializer_list<std::pair<int, int>> live = {});

    void restore(StringGrid &grid) const;
    CellCode code(int col, int row) const { return m_codes[(col - 1) * m_last + (row - 1)]; }

private:
    int m_last = 0;
    std::vector<CellCode> m_codes;
};

// Counts the paint events of the widget it watches and the area their regions cover.
class PaintMeter : public QObject
{
public:
    int paints = 0;
    qint64 area = 0;
    void reset()
    {
        paints = 0;
        area = 0;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A main window shown on the (offscreen) screen and past its first activation. With `size` 100
// the grid has 100 columns and rows and the bounds are 99, as the Parameters dialog leaves them,
// and the board is cleared; with 25 it keeps the start state. A non-zero `cell` sets the cell
// size and the font height; a valid `viewport` resizes the window until the grid's viewport has
// that size.
class Window
{
public:
    Window(int size, int cell = 0, int fontHeight = 0, QSize viewport = QSize());

    // Runs the event loop once over.
    static void processEvents();
    // Processes events until the grid's viewport has been painted; false when no paint came.
    bool pumpUntilPainted();

    int last() const { return form.LastCol; }
    qint64 viewportArea() const;

    PaintMeter meter;
    TForm1 form;
    StringGrid &grid;
};
