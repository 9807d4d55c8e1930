#pragma once

#include "engine/cellstore.h"
#include "toolkit/lineeditor.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRegion>
#include <QString>

#include <array>

class QPainter;

// The board grid: a grid of text cells with one fixed header column and one fixed header row.
//
// The grid's cells live in its CellStore, which holds a text for every non-negative (column, row),
// whatever ColCount and RowCount are: the shown extent only decides what is painted and what the
// user can reach. The board routines work on the store directly.
//
// Writes never repaint at once: the store records the changed cells, and once control returns to
// the event loop the grid hands the paint system the area they take (the cells themselves when
// there are a few, their bounding rectangle otherwise), so the intermediate texts of a command
// are never shown. That paint draws only the changed cells over what the backing store already
// holds; an expose, a scroll or any change of the look paints the area whole.
class StringGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit StringGrid(QWidget *parent = nullptr);
    ~StringGrid() override;

    // Cell store. Negative indexes read as the empty text and are never written.
    Q_INVOKABLE QString cell(int col, int row) const { return m_store.text(col, row); }
    Q_INVOKABLE void setCell(int col, int row, const QString &text)
    {
        m_store.setText(col, row, text);
    }
    CellStore &store() { return m_store; }
    const CellStore &store() const { return m_store; }

    int ColCount() const { return m_colCount; }
    void setColCount(int count);
    int RowCount() const { return m_rowCount; }
    void setRowCount(int count);
    int DefaultColWidth() const { return m_colWidth; }
    void setDefaultColWidth(int width);
    int DefaultRowHeight() const { return m_rowHeight; }
    void setDefaultRowHeight(int height);

    // The cell font: a family and a negative character height in pixels; its size in points is
    // derived at the layouts' 96 pixels per inch.
    QString fontFamily() const { return m_fontFamily; }
    void setFontFamily(const QString &family);
    int fontHeight() const { return m_fontHeight; }
    void setFontHeight(int height);
    int fontSize() const;
    void setFontSize(int size);
    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);

    // What dragging a header cell does: the row (column) at `from` moves to `to`, carrying all its
    // stored texts; the ones in between shift by one towards `from`.
    void moveRow(int from, int to);
    void moveColumn(int from, int to);

    int currentCol() const { return m_curCol; }
    int currentRow() const { return m_curRow; }
    // Makes (col, row) the current cell, brought into the playing field, and scrolls it into view.
    void setCurrentCell(int col, int row);

    int leftCol() const; // first scrollable column shown
    int topRow() const;  // first scrollable row shown

    // The cell's index among the grid's accessible children: row by row over the whole extent,
    // headers included.
    int cellIndex(int col, int row) const { return row * m_colCount + col; }

    bool isEditing() const;
    LineEditor *editor() const { return m_editor; } // null until a cell is first edited

    // Viewport rectangle of a cell (without its grid line), empty when the cell is not shown.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point; false when the point is beyond the last column or row.
    bool cellAt(const QPoint &pos, int *col, int *row) const;

    QSize sizeHint() const override;

    // The cache of cell images for texts that are no code, keyed by the part of a text that a
    // cell can show and bounded by entries and bytes (images, keys and their hash nodes). It is
    // emptied when the look changes and when the board holds no such text any more.
    static constexpr qsizetype MaxGlyphs = 4096;
    static constexpr qsizetype MaxGlyphBytes = qsizetype(4) * 1024 * 1024;
    struct GlyphCacheUse
    {
        qsizetype entries = 0;
        qsizetype bytes = 0;
    };
    GlyphCacheUse glyphCacheUse() const { return {m_glyphs.size(), m_glyphBytes}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class EditorOpen
    {
        SelectAll,
        CaretAtEnd
    };
    enum class Drag
    {
        None,
        Row,
        Column
    };

    // The store's report of changed cells.
    void cellsChanged(const QRect &cells);
    void syncEditor();
    void scheduleFlush();
    void flushDirty();
    QRegion changedArea(const CellChanges &changes) const;
    void repaintAll();

    // What assistive technology is told, only while some is active: the current cell leaving and
    // joining the selection, and as the focus while the grid has it; one data change for the
    // cells a flush hands on; a reset for a new extent.
    void announceCurrentCell(int oldCol, int oldRow);
    void announceFocus();
    void announceChanged(const CellChanges &changes);
    void announceExtent();

    // Painting. A paint pass draws the areas that need it whole (paintWhole) and only the
    // changed cells elsewhere (paintChangedCells).
    struct Shown
    {
        int left = 1, top = 1;     // first scrollable column and row shown
        int cols = 0, rows = 0;    // scrollable columns and rows shown, in part or whole
        int right = 0, bottom = 0; // the viewport width and height the cells take
    };
    struct PaintContext
    {
        Shown shown;
        bool active = false; // the grid or its editor has the focus
        bool editing = false;
        QColor cellColor;
        QColor fixedColor;
    };
    Shown shown() const;
    PaintContext paintContext() const;
    bool paintsOnScreen(QPainter &p) const;
    QRegion staleArea(const QRegion &region) const;
    void screenPainted(const QRegion &region);
    void paintWhole(QPainter &p, const QRegion &region, const PaintContext &ctx);
    void paintArea(QPainter &p, const QRect &area, const PaintContext &ctx);
    void paintChangedCells(QPainter &p, const PaintContext &ctx);
    void paintCell(QPainter &p, int col, int row, const QRect &r, const PaintContext &ctx,
                   bool onFurniture);
    void paintCurrentHighlighted(QPainter &p, int col, int row, const QRect &r);
    void paintDragMark(QPainter &p, const Shown &shown);
    // The cell colour, the header strips and the grid lines of the whole viewport, drawn once
    // per cell size, viewport size, shown extent and colours.
    const QPixmap &furniture(const PaintContext &ctx);
    const QPixmap &blank(bool fixed, const PaintContext &ctx);
    // Viewport position of a shown cell's top-left corner.
    QPoint cellOrigin(int col, int row, const Shown &shown) const
    {
        return QPoint(col == 0 ? 0 : (m_colWidth + 1) * (1 + col - shown.left),
                      row == 0 ? 0 : (m_rowHeight + 1) * (1 + row - shown.top));
    }
    void updateScrollBars();
    void ensureVisible(int col, int row);
    LineEditor *ensureEditor();
    void styleEditor();
    void openEditor(EditorOpen mode);
    void closeEditor();
    void placeEditor();
    void editorTextChanged(const QString &text);
    bool handleNavigationKey(QKeyEvent *event);
    int visibleCols() const; // whole scrollable columns that fit
    int visibleRows() const;
    QFont cellFont() const;
    // The cached image of a text; `code` is the text's code, found by the caller already.
    const QPixmap &glyph(CellCode code, const QString &text);
    QPixmap renderGlyph(const QString &shown) const;
    void dropGlyphs();
    // The start of a text that a cell can show: only that much is ever laid out, so a very long
    // text costs no more than a cell's worth.
    QString shownPart(const QString &text) const;
    void invalidateLook();
    int dropIndex(const QPoint &pos) const;
    void cancelDrag();

    CellStore m_store;

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_colWidth = 64;
    int m_rowHeight = 24;
    int m_curCol = 1;
    int m_curRow = 1;

    QString m_fontFamily;
    int m_fontHeight = -13;
    QColor m_fontColor = Qt::black;

    LineEditor *m_editor = nullptr;

    QMetaObject::Connection m_focusWatch; // closes the editor when the focus leaves the bar
    bool m_settingEditorText = false;
    bool m_closingEditor = false;
    // The current cell has been announced as the focus since the grid last took it.
    bool m_focusAnnounced = false;

    // Repaint bookkeeping. The store's changes move to m_unpainted when their area is handed to
    // the paint system, which adds that area to m_cellsArea; a paint into the backing store draws
    // only those cells there and keeps what it holds around them. Everything else it paints
    // whole: areas Qt repaints for its own reasons (a child hidden, a new backing store), the
    // whole viewport while m_allStale says the look changed, and everything once the viewport
    // sits elsewhere in its window than at the last paint. Painting an unchanged cell is always
    // right, so the bookkeeping may err that way.
    static constexpr int FewCells = 32; // up to this many changed cells are handed one by one
    bool m_flushPending = false;
    CellChanges m_unpainted;
    QRegion m_cellsArea;
    bool m_allStale = true;
    struct Placement
    {
        QSize window;
        QPoint at;
        QSize size;
        bool operator==(const Placement &) const = default;
    };
    Placement placement() const;
    Placement m_paintedPlacement;

    Drag m_drag = Drag::None;
    int m_dragFrom = 0;
    int m_dragTo = 0;

    // One pre-rendered image per code and per shown part of other texts at the current cell size
    // and font, and a blank cell and a blank header cell.
    std::array<QPixmap, 5> m_codeGlyphs;
    std::array<QPixmap, 2> m_blanks;
    QHash<QString, QPixmap> m_glyphs;
    qsizetype m_glyphBytes = 0;

    struct FurnitureKey
    {
        QSize size;
        int colWidth = -1, rowHeight = -1;
        int cols = -1, rows = -1;
        QRgb cellColor = 0, fixedColor = 0;
        qreal dpr = 0;
        bool operator==(const FurnitureKey &) const = default;
    };
    FurnitureKey m_furnitureKey;
    QPixmap m_furniture;
};
