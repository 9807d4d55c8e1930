#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

class QLineEdit;
class QPainter;

// The board grid: a grid of text cells with one fixed header column and one fixed header row.
//
// The grid stores a text for every non-negative (column, row), whatever ColCount and RowCount are:
// the shown extent only decides what is painted and what the user can reach. Alongside each text
// the grid keeps its code (one of the four one-character board codes, or Other), so that the
// board sweeps compare a byte instead of a string.
//
// Writes never repaint at once: a write inside the shown extent only widens a pending dirty
// rectangle, painted when control returns to the event loop, so the intermediate texts of a
// command are never shown.
class StringGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    enum Code : quint8
    {
        CodeOther = 0,
        CodeLive,
        CodeEmpty,
        CodeBirth,
        CodeDeath
    };

    explicit StringGrid(QWidget *parent = nullptr);
    ~StringGrid() override;

    // Cell store. Negative indexes read as the empty text and are never written.
    Q_INVOKABLE QString cell(int col, int row) const;
    Q_INVOKABLE void setCell(int col, int row, const QString &text);

    Code code(int col, int row) const
    {
        if (inDense(col, row))
            return static_cast<Code>(m_codes[denseIndex(col, row)]);
        return codeOf(cell(col, row));
    }
    // Inline for the board sweeps: a code written into the dense part costs a byte test, a shared
    // literal and a note of the cell to repaint.
    void setCode(int col, int row, Code code)
    {
        if (code != CodeOther && inDense(col, row)) {
            const int i = denseIndex(col, row);
            if (m_codes[i] == code)
                return;
            m_codes[i] = code;
            m_texts[i] = s_codeTexts[code];
            cellChanged(col, row);
            return;
        }
        store(col, row, codeText(code), code);
    }

    static Code codeOf(const QString &text);
    static const QString &codeText(Code code) { return s_codeTexts[code]; } // Other: empty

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

    bool isEditing() const;
    QLineEdit *editor() const { return m_editor; } // null until a cell is first edited

    // Viewport rectangle of a cell (without its grid line), empty when the cell is not shown.
    QRect cellRect(int col, int row) const;
    // The cell under a viewport point; false when the point is beyond the last column or row.
    bool cellAt(const QPoint &pos, int *col, int *row) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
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
    // Indexes 0..DenseSize-1 in both directions live in flat arrays (column-major); any other
    // non-negative cell lives in a hash, so large indexes work without large allocations.
    static const QString s_codeTexts[5]; // indexed by Code

    static constexpr int DenseSize = 128;
    static_assert((DenseSize & (DenseSize - 1)) == 0);
    static int denseIndex(int col, int row) { return col * DenseSize + row; }
    // Both indexes in 0..DenseSize-1 (DenseSize a power of two; a negative one fails too).
    static bool inDense(int col, int row)
    {
        return static_cast<unsigned>(col | row) < static_cast<unsigned>(DenseSize);
    }
    static quint64 sparseKey(int col, int row)
    {
        return (static_cast<quint64>(static_cast<quint32>(col)) << 32) | static_cast<quint32>(row);
    }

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

    void store(int col, int row, const QString &text, Code code);
    void moveLine(Qt::Orientation line, int from, int to);
    // Notes a written cell: the open editor follows it, and the cell is repainted once control
    // returns to the event loop.
    void cellChanged(int col, int row)
    {
        if (col >= m_colCount || row >= m_rowCount)
            return;
        if (col == m_curCol && row == m_curRow)
            syncEditor();
        if (m_dirtyCount == 0) {
            scheduleFlush();
            m_dirtyColLo = m_dirtyColHi = col;
            m_dirtyRowLo = m_dirtyRowHi = row;
        } else {
            m_dirtyColLo = std::min(m_dirtyColLo, col);
            m_dirtyColHi = std::max(m_dirtyColHi, col);
            m_dirtyRowLo = std::min(m_dirtyRowLo, row);
            m_dirtyRowHi = std::max(m_dirtyRowHi, row);
        }
        if (m_dirtyCount < DirtyListSize)
            m_dirtyCells[m_dirtyCount] = {col, row};
        if (m_dirtyCount <= DirtyListSize)
            ++m_dirtyCount;
    }
    void syncEditor();
    void scheduleFlush();
    void flushDirty();
    void paintArea(QPainter &p, const QRect &area);
    void updateScrollBars();
    void ensureVisible(int col, int row);
    QLineEdit *ensureEditor();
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
    const QPixmap &glyph(Code code, const QString &text);
    void invalidateLook();
    int dropIndex(const QPoint &pos) const;

    std::vector<QString> m_texts;
    std::vector<quint8> m_codes;
    QHash<quint64, QString> m_sparse;

    int m_colCount = 5;
    int m_rowCount = 5;
    int m_colWidth = 64;
    int m_rowHeight = 24;
    int m_curCol = 1;
    int m_curRow = 1;

    QString m_fontFamily;
    int m_fontHeight = -13;
    QColor m_fontColor = Qt::black;

    QLineEdit *m_editor = nullptr;
    bool m_settingEditorText = false;

    // Cells written since the last hand-over to the paint system: the first few one by one, and
    // all of them as a range of indexes. A count above DirtyListSize means "use the range".
    static constexpr int DirtyListSize = 32;
    std::array<std::pair<int, int>, DirtyListSize> m_dirtyCells;
    int m_dirtyCount = 0;
    int m_dirtyColLo = 0;
    int m_dirtyColHi = 0;
    int m_dirtyRowLo = 0;
    int m_dirtyRowHi = 0;

    Drag m_drag = Drag::None;
    int m_dragFrom = 0;
    int m_dragTo = 0;

    // One pre-rendered image per distinct text at the current cell size and font.
    std::array<QPixmap, 5> m_codeGlyphs;
    QHash<QString, QPixmap> m_glyphs;
};
