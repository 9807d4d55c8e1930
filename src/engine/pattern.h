#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringView>

#include <vector>

class CellStore;

// A Life pattern: a box of cells, each live or dead, as other Life programs exchange them in text.
// The box may be as large as the 32-bit coordinates allow; only its live cells are kept.
//
// read() takes the common formats, told apart by their content:
// - RLE: "#" lines, then the header "x = W, y = H" (", rule = ..." optional, any rule, "rule" in
//   any case), then runs with optional counts: "b" or "." dead, "o" and the other state letters
//   ("A".."X", optionally after one of "p".."y") live, "$" ends rows, "!" ends the pattern (the
//   end of the text does too). Line breaks may stand anywhere in the runs, spaces and tabs
//   between them, "#" lines between them. The box is W x H, made larger where live runs reach
//   past it.
// - plaintext (.cells): "!" lines are comments, then rows of "." or " " dead and "O" or "*" live.
//   The box is the longest row by the rows from the first to the last that is not blank.
// - Life 1.05: "#Life 1.05", "#" lines ("#D", "#N", "#R" ...), and blocks: "#P x y", then rows of
//   "." dead and "*" live from (x, y) down (a block without "#P", or after "#P" alone, starts at
//   0 0).
// - Life 1.06: "#Life 1.06", then one "x y" line per live cell ("#" lines are comments).
// In both Life 1.0x formats the box is the live cells' bounding box, its smallest x and y the
// top-left.
//
// Every count and header size is at most MaxCount, a coordinate of Life 1.0x is a signed 32-bit
// number, and the box is at most MaxCount wide and high. Beyond those, with more than
// MaxLiveCells live cells, or a text of more than MaxTextBytes bytes (UTF-8) there is no pattern.
class Pattern
{
    Q_GADGET

public:
    static constexpr qsizetype MaxTextBytes = qsizetype(1024) * 1024;
    static constexpr qint64 MaxLiveCells = 1000000;
    static constexpr qint64 MaxCount = 2147483647; // 2^31 - 1

    // Why a text holds no pattern.
    enum class Reason
    {
        None,
        Blank,            // nothing but blanks
        NoRleHeader,      // RLE: "#" lines and then no "x = ..." line
        BadRleHeader,     // RLE: a header line that is not "x = W, y = H[, rule = R]"
        LeadingZero,      // RLE: a run count starting with 0
        DetachedCount,    // RLE: a space or tab between a count and what it counts
        DanglingCount,    // RLE: a count at the end with nothing to count
        UnknownRunLetter, // RLE: a character that is no run, no state and no blank
        UnknownCellMark,  // plaintext or Life 1.05: a cell neither dead nor live
        BadBlockPosition, // Life 1.05: a "#P" line that is not "#P x y"
        BadCoordinates,   // Life 1.06: a line that is not two whole numbers
        CountOverflow,    // a count past MaxCount, a coordinate past 32 bits, a box past MaxCount
        TooManyLiveCells, // more than MaxLiveCells live cells
        TextTooLong       // more than MaxTextBytes of text
    };
    Q_ENUM(Reason)

    // A reason and the offset in the text (in UTF-16 units, as QString counts) where it was
    // found: the first character of what is wrong (of the count or number for DanglingCount and
    // CountOverflow, the live cell past the limit or the box for TooManyLiveCells and a box too
    // large), the character whose UTF-8 bytes pass the limit for TextTooLong, and the text's end
    // for Blank, NoRleHeader and the too many live cells of Life 1.0x (they may repeat, so they
    // are counted at the end).
    struct Refusal
    {
        Reason reason = Reason::None;
        qsizetype offset = 0;
        bool operator==(const Refusal &other) const = default;
    };

    // A live cell, x across and y down from the box's top-left.
    struct Cell
    {
        int y = 0;
        int x = 0;
        auto operator<=>(const Cell &other) const = default;
    };

    Pattern() = default;
    Pattern(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }
    bool live(int x, int y) const;
    void setLive(int x, int y, bool live);
    // The live cells, row by row, each row from the left.
    const std::vector<Cell> &liveCells() const { return m_live; }
    bool operator==(const Pattern &other) const = default;

    // The pattern in the text, or an empty pattern and why there is none in `refusal` (reason
    // None when the text holds a pattern).
    static Pattern read(QStringView text, Refusal *refusal = nullptr);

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
    friend class PatternBuilder;

    int m_width = 0;
    int m_height = 0;
    std::vector<Cell> m_live; // sorted, no cell twice
};
