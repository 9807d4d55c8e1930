#pragma once

#include "reference.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>

#include <vector>

// The floor of the paint after a step: a QPainter on an image that holds the board as the grid
// draws it (cell colour, header strips, grid lines, a glyph per live cell), drawing the cells
// that one step of the board changes and nothing else: the cached glyph for a cell born, a blank
// image of the cell colour for a cell that died (on the raster engine a small opaque image is
// copied three times as fast as a rectangle is filled). The board given is the generation before
// the step; the reference steps a copy of it. The image has the grid's geometry (a header column
// and row, then one cell per pitch) and the backing store's pixel format.
class ChangedCellsPaint
{
public:
    ChangedCellsPaint(BitBoard board, int last, int cellSize, const QFont &font,
                      const QColor &cellColor, const QColor &textColor);

    void paint();

    struct Cell
    {
        int col, row;
        bool born;
        QPoint at; // the cell's top left in the image
    };
    const std::vector<Cell> &changed() const { return m_changed; }
    int changedCells() const { return static_cast<int>(m_changed.size()); }
    const QImage &image() const { return m_image; }
    // Whether the image shows cell (col, row) as live (its glyph) or dead (blank), exactly.
    bool showsLive(int col, int row) const;
    bool showsDead(int col, int row) const;

private:
    QPoint origin(int col, int row) const { return QPoint(m_pitch * col, m_pitch * row); }
    bool shows(int col, int row, const QImage &cell) const;

    int m_pitch;
    QImage m_image;
    QPixmap m_glyph;
    QPixmap m_blank;
    QImage m_glyphImage; // the two, as the image holds them, for showsLive() and showsDead()
    QImage m_blankImage;
    std::vector<Cell> m_changed;
};
