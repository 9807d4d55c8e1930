#pragma once

#include <QRect>
#include <QString>
#include <QStringView>

#include <vector>

class CellStore;

// A Life pattern: a box of cells, each live or dead, as other Life programs exchange them in text.
//
// read() takes the three common formats, told apart by their content:
// - RLE: "#" lines, then the header "x = W, y = H" (", rule = ..." optional, any rule), then runs
//   with optional counts: "b" or "." dead, "o" and the other state letters ("A".."X", optionally
//   after one of "p".."y") live, "$" ends rows, "!" ends the pattern (the end of the text does
//   too). Line breaks may stand anywhere in the runs, spaces and tabs between them. The box is
//   W x H; a live cell outside it is an error, dead runs past it are not.
// - plaintext (.cells): "!" lines are comments, then rows of "." dead and "O" or "*" live. The box
//   is the longest row by the rows from the first to the last that is not blank.
// - Life 1.06: "#Life 1.06", then one "x y" line per live cell ("#" lines are comments); the box
//   is the cells' bounding box, its smallest x and y the top-left.
//
// Text that is none of these, a box of more than MaxCells cells, a count or coordinate beyond
// 32 bits and a text of more than MaxTextBytes bytes (UTF-8) give no pattern.
class Pattern
{
public:
    static constexpr qsizetype MaxTextBytes = qsizetype(1024) * 1024;
    static constexpr qint64 MaxCells = 1000000;

    enum class Error
    {
        None,
        NoPattern,      // none of the formats, or a broken one
        HeaderMismatch, // an RLE header that its runs do not fit in
        CountOverflow,  // a run count, header size or coordinate beyond 32 bits
        TooManyCells,   // a box of more than MaxCells cells
        TextTooLong     // more than MaxTextBytes of text
    };

    Pattern() = default;
    Pattern(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }
    bool live(int x, int y) const { return m_cells[index(x, y)] != 0; }
    void setLive(int x, int y, bool live) { m_cells[index(x, y)] = live ? 1 : 0; }
    bool operator==(const Pattern &other) const = default;

    // The pattern in the text, or an empty pattern and why there is none in `error` (None when
    // the text holds a pattern).
    static Pattern read(QStringView text, Error *error = nullptr);

    // RLE: the header "x = W, y = H, rule = B3/S23", the runs in lines of at most 70 characters
    // (no run split) and "!". Dead cells at the end of a row and empty rows at the end are left
    // out, as every RLE writer does; the header keeps the box.
    QString toRle() const;

    // The bounding box of the live cells ("X" or "M") of the store within `area`.
    static Pattern fromCells(const CellStore &store, const QRect &area);

    // Writes "X" for each live cell and " " for each dead one with the box's top-left at (col,
    // row), leaving out the cells beyond `limit`'s right or bottom edge. False when some were left
    // out.
    bool writeCells(CellStore &store, int col, int row, const QRect &limit) const;

private:
    std::size_t index(int x, int y) const
    {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }

    int m_width = 0;
    int m_height = 0;
    std::vector<quint8> m_cells; // row by row, 1 for live
};
