#pragma once

#include "engine/cellstore.h"
#include "toolkit/grid/celleditorhost.h"
#include "toolkit/lineeditor.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QString>

#include <climits>
#include <memory>

class GridAnnouncer;
class GridPainter;
class HeaderDrag;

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
//
// The widget keeps the cells, the extent, the cell size and font, the scroll position and the
// current cell, and routes its events to its parts: GridPainter paints, CellEditorHost hosts
// the cell editor, HeaderDrag moves rows and columns, GridAnnouncer tells assistive technology
// what changed (GridAccessible answers what it asks).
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

    bool isEditing() const { return m_editorHost->isEditing(); }
    // Closes the cell editor; the cell keeps its text, as when the current cell moves.
    void closeEditor();
    LineEditor *editor() const
    {
        return m_editorHost->editor();
    } // null until a cell is first edited

    // Viewport rectangle of a cell (without its grid line), empty when the cell is not shown.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point; false when the point is beyond the last column or row.
    bool cellAt(const QPoint &pos, int *col, int *row) const;

    QSize sizeHint() const override;

signals:
    // The cell editor opened over the current cell, or closed (the cell holds its text).
    void editorOpened();
    void editorClosed();
    // moveRow() or moveColumn() moved the cells.
    void linesMoved();
    // The board's menu is asked for at globalPos: a right click on a playing cell (made the
    // current cell first), the Menu key or Shift+F10 (under the current cell, byKeyboard).
    void menuRequested(const QPoint &globalPos, bool byKeyboard);

public:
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
    GlyphCacheUse glyphCacheUse() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The store's report of changed cells.
    void cellsChanged(const QRect &cells);
    void flushDirty();
    void repaintAll();
    void invalidateLook();
    void updateScrollBars();
    void ensureVisible(int col, int row);
    int visibleCols() const; // whole scrollable columns that fit
    int visibleRows() const;
    QFont cellFont() const;
    void styleEditor();
    void openEditor(CellEditorHost::Open mode);
    void placeEditor();
    bool handleNavigationKey(QKeyEvent *event);
    void requestMenuAtCurrentCell();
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

    // The store's changes wait for the end of the command (see cellsChanged()).
    bool m_flushPending = false;

    std::unique_ptr<GridPainter> m_painter;
    std::unique_ptr<CellEditorHost> m_editorHost;
    std::unique_ptr<HeaderDrag> m_drag;
    std::unique_ptr<GridAnnouncer> m_announcer;
};
