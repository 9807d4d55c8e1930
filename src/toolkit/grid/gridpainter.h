#pragma once

#include "engine/cellchanges.h"
#include "engine/cellcode.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRegion>
#include <QString>

#include <array>
#include <optional>

class QPaintEvent;
class QPainter;
class StringGrid;

// Where the drop mark of a header drag goes: across the grid at viewport position `at`, along
// the rows' boundary (Horizontal, a row's drag) or the columns' (Vertical). `at` is negative
// while the place is out of view.
struct DropMark
{
    Qt::Orientation orientation = Qt::Horizontal;
    int at = -1;
};

// The grid's paint: what a paint event draws, the images it draws from, and the bookkeeping of
// which cells changed since the backing store last got them.
//
// It reads the grid only through its public face: the extent, cell size, scroll position, cells,
// current cell, focus, font and palette.
//
// The furniture (cell colour, header strips, grid lines) is one cached image of the viewport;
// over it go a cached glyph image for each cell whose text shows anything, the current cell's
// look and, while a header is dragged, the drop mark.
//
// Pixel ratios. A paint decides its geometry in the device pixels of what it paints into: every
// cell and grid line edge is the logical edge scaled and rounded to a device pixel, grid lines
// are a whole number of device pixels wide, the same all along, and a cell takes what is left
// between its left and top edges and the next lines. The images are device-sized (ratio 1) and
// are drawn with the painter's scale undone, so each lands on whole device pixels as a plain
// copy, and a cell a device pixel narrower than its image takes the image's left part. The
// edges round as Qt rounds a logical area into device pixels, so the device area of the logical
// area a paint is given is the area its geometry fills.
//
// Repaint bookkeeping. The store's changes move to m_unpainted when their area is handed to the
// paint system, which adds that area to m_cellsArea; a paint into the backing store draws only
// those cells there and keeps what it holds around them. Everything else it paints whole: areas
// Qt repaints for its own reasons (a child hidden, a new backing store), the whole viewport while
// m_allStale says the look changed, and everything once the viewport sits elsewhere in its window
// than at the last paint. Painting an unchanged cell is always right, so the bookkeeping may err
// that way.
class GridPainter
{
public:
    explicit GridPainter(const StringGrid &grid);

    // The cell size, font, colours or pixel ratio changed: every image is drawn afresh, and so
    // is the whole viewport at the next paint.
    void lookChanged();
    // The next paint paints the viewport whole (the scroll position, the current cell or the
    // focus changed); repaintAll() also asks for that paint.
    void markAllStale() { m_allStale = true; }
    void repaintAll();

    // Hands the paint system the area of the changed cells that are shown: the cells themselves
    // when there are a few, their bounding rectangle otherwise. The caller clears the changes.
    void cellsChanged(const CellChanges &changes);

    // A paint event of the viewport; `drop` is set while a header is dragged.
    void paint(QPaintEvent *event, const std::optional<DropMark> &drop);

    qsizetype glyphCount() const { return m_glyphs.size(); }
    qsizetype glyphBytes() const { return m_glyphBytes; }

private:
    struct Shown
    {
        int left = 1, top = 1;     // first scrollable column and row shown
        int cols = 0, rows = 0;    // scrollable columns and rows shown, in part or whole
        int right = 0, bottom = 0; // the viewport width and height the cells take
    };
    // Where a paint puts the viewport's logical coordinates in device pixels.
    struct Device
    {
        qreal scale = 1;
        qreal dx = 0, dy = 0; // the device position of the viewport's origin
        int line = 1;         // the grid lines' width
        // A whole scale at a whole offset, as at ratio 1 or 2: no rounding, and every cell is
        // as large as its image.
        bool exact = true;
        int wholeScale = 1, wholeDx = 0, wholeDy = 0;
        int x(int logical) const
        {
            return exact ? logical * wholeScale + wholeDx : qRound(logical * scale + dx);
        }
        int y(int logical) const
        {
            return exact ? logical * wholeScale + wholeDy : qRound(logical * scale + dy);
        }
        QRect rect(const QRect &logical) const;
    };
    struct PaintContext
    {
        Shown shown;
        Device dev;
        bool active = false; // the grid or its editor has the focus
        bool editing = false;
        QColor cellColor;
        QColor fixedColor;
    };
    // What the backing store's pixels of the viewport depend on besides the cells: a resized
    // window has a new backing store, and a viewport moved or resized in it finds other pixels
    // there.
    struct Placement
    {
        QSize window;
        QPoint at;
        QSize size;
        qreal dpr = 1;
        bool operator==(const Placement &) const = default;
    };
    struct FurnitureKey
    {
        QSize size;
        int colWidth = -1, rowHeight = -1;
        int cols = -1, rows = -1;
        QRgb cellColor = 0, fixedColor = 0;
        // The scale and the fractions of the viewport's device position.
        qreal scale = 0, phaseX = 0, phaseY = 0;
        bool operator==(const FurnitureKey &) const = default;
    };

    Shown shown() const;
    PaintContext paintContext(const QPainter &p) const;
    Placement placement() const;
    // Viewport position of a shown cell's top-left corner.
    QPoint cellOrigin(int col, int row, const Shown &shown) const;
    QRegion changedArea(const CellChanges &changes) const;

    bool paintsOnScreen(QPainter &p) const;
    QRegion staleArea(const QRegion &region, bool dragging) const;
    void screenPainted(const QRegion &region);
    // A paint pass draws the areas that need it whole (paintWhole) and only the changed cells
    // elsewhere (paintChangedCells).
    void paintWhole(QPainter &p, const QRegion &region, const PaintContext &ctx,
                    const std::optional<DropMark> &drop);
    void paintArea(QPainter &p, const QRect &area, const PaintContext &ctx,
                   const std::optional<DropMark> &drop);
    void paintChangedCells(QPainter &p, const PaintContext &ctx);
    // The device rectangle of the cell whose top-left corner is at viewport position `origin`.
    QRect deviceCell(QPoint origin, const Device &dev) const;
    // `r` is the cell's device rectangle.
    void paintCell(QPainter &p, int col, int row, const QRect &r, const PaintContext &ctx,
                   bool onFurniture);
    void paintCurrentHighlighted(QPainter &p, int col, int row, const QRect &r,
                                 const Device &dev) const;
    void paintDropMark(QPainter &p, const PaintContext &ctx, const DropMark &drop) const;

    // The cell colour, the header strips and the grid lines of the whole viewport, drawn once
    // per cell size, viewport size, shown extent and colours.
    const QPixmap &furniture(const PaintContext &ctx);
    // Drops the cell images when they were drawn for another scale.
    void useScale(const Device &dev);
    const QPixmap &blank(bool fixed, const PaintContext &ctx);
    // The cached image of a text; `code` is the text's code, found by the caller already.
    const QPixmap &glyph(CellCode code, const QString &text);
    QPixmap renderGlyph(const QString &shown) const;
    void dropGlyphs();
    // The start of a text that a cell can show: only that much is ever laid out, so a very long
    // text costs no more than a cell's worth.
    QString shownPart(const QString &text) const;
    QFont cellFont() const;

    const StringGrid &m_grid;

    static constexpr int FewCells = 32; // up to this many changed cells are handed one by one
    CellChanges m_unpainted;
    QRegion m_cellsArea;
    bool m_allStale = true;
    Placement m_paintedPlacement;

    // One pre-rendered image per code and per shown part of other texts at the current cell size,
    // font and scale, and a blank cell and a blank header cell: m_imageSize device pixels, the
    // widest and tallest a cell gets at m_imageScale.
    std::array<QPixmap, 5> m_codeGlyphs;
    std::array<QPixmap, 2> m_blanks;
    QHash<QString, QPixmap> m_glyphs;
    qsizetype m_glyphBytes = 0;
    qreal m_imageScale = 0;
    int m_imageLine = 1;
    QSize m_imageSize;

    FurnitureKey m_furnitureKey;
    QPixmap m_furniture;
};
