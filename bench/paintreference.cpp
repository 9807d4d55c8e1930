/*
 * Draws the old generation and lists the cells that differ in the next up front, leaving paint()
 * only pixmap draws. The show tests compare image pixels with the cached cells. They answer for
 * the old generation until paint() runs, then for the new.
 */
#include "paintreference.h"

#include <QPainter>

ChangedCellsPaint::ChangedCellsPaint(BitBoard board, int last, int cellSize, const QFont &font,
                                     const QColor &cellColor, const QColor &textColor)
    : m_pitch(cellSize + 1),
      m_image(QSize(m_pitch * (last + 1), m_pitch * (last + 1)), QImage::Format_RGB32),
      m_glyph(cellSize, cellSize), m_blank(cellSize, cellSize)
{
    m_blank.fill(cellColor);
    m_glyph.fill(cellColor);
    {
        // The inner scope ends this painter before toImage() reads the pixmap.
        QPainter p(&m_glyph);
        p.setFont(font);
        p.setPen(textColor);
        p.drawText(QRect(2, 2, cellSize, cellSize), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("X"));
    }
    // QImage's == also compares formats, so shows() could never match without this conversion.
    m_glyphImage = m_glyph.toImage().convertToFormat(m_image.format());
    m_blankImage = m_blank.toImage().convertToFormat(m_image.format());
    // Must precede the loop, which reads both generations: alive() still gives the old one.
    board.step();
    m_image.fill(QColor(192, 192, 192));
    QPainter p(&m_image);
    p.fillRect(QRect(0, 0, m_pitch, m_image.height()), QColor(240, 240, 240));
    p.fillRect(QRect(0, 0, m_image.width(), m_pitch), QColor(240, 240, 240));
    for (int c = 1; c <= last; ++c) {
        for (int r = 1; r <= last; ++r) {
            // With cellSize 20 the pitch is 21: column 2 covers x 42..61, and x 62 stays grey as
            // grid line.
            const QRect cell(origin(c, r), QSize(cellSize, cellSize));
            if (board.alive(c, r))
                p.drawPixmap(cell.topLeft(), m_glyph);
            else
                p.fillRect(cell, cellColor);
            if (board.alive(c, r) != board.nextAlive(c, r))
                m_changed.push_back({c, r, board.nextAlive(c, r), cell.topLeft()});
        }
    }
}

void ChangedCellsPaint::paint()
{
    QPainter p(&m_image);
    for (const Cell &cell : m_changed)
        p.drawPixmap(cell.at, cell.born ? m_glyph : m_blank);
}

bool ChangedCellsPaint::showsLive(int col, int row) const
{
    return shows(col, row, m_glyphImage);
}

bool ChangedCellsPaint::showsDead(int col, int row) const
{
    return shows(col, row, m_blankImage);
}

bool ChangedCellsPaint::shows(int col, int row, const QImage &cell) const
{
    return m_image.copy(QRect(origin(col, row), cell.size())) == cell;
}
