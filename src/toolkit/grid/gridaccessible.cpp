/*
 * Presents a StringGrid to assistive technology as a table with a child for every cell, headers
 * and corner included. Requests arrive by child index, by table row and column, by screen point or
 * for the focus; the table turns the place into board coordinates and hands it to boardCell(),
 * which makes the interface on first request and keeps its id in m_cells. Cell objects store only
 * the grid and their place and read text, position and state from the grid when asked, so a change
 * of content needs no update here. A shrinking grid does: the look-up compares extents first and
 * frees the cells that fell outside.
 */
#include "toolkit/grid/gridaccessible.h"

#include "toolkit/stringgrid.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace {
// The cast is unchecked: it relies on the interface Qt holds for the grid being a GridAccessible.
// Qt makes that interface on the first query and returns the same one afterwards.
GridAccessible *tableOf(StringGrid *grid)
{
    return static_cast<GridAccessible *>(QAccessible::queryAccessibleInterface(grid));
}

// What every cell of the grid is, known by its place: a childless part of the table, drawn where
// the grid draws that cell.
class GridPlaceAccessible : public QAccessibleInterface
{
public:
    GridPlaceAccessible(StringGrid *grid, int col, int row) : m_grid(grid), m_col(col), m_row(row)
    {
    }

    int col() const { return m_col; }
    int row() const { return m_row; }
    StringGrid *grid() const { return m_grid; }

    bool isValid() const override
    {
        // The grid pointer turns null when the grid is destroyed, so it is tested first. Only the
        // upper bounds need a test, as boardCell() makes no cell with a negative place.
        return m_grid && m_col < m_grid->ColCount() && m_row < m_grid->RowCount();
    }
    // A cell has no QObject behind it, so Qt can't find its interface through an object;
    // boardCell() registers it and keeps the id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid->window()->windowHandle(); }

    QAccessibleInterface *parent() const override { return tableOf(m_grid); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        // cellRect() is in viewport coordinates, while assistive technology works in screen
        // coordinates, hence the mapping. An empty rectangle is returned as a null one rather than
        // mapped to a point on the screen.
        const QRect r = m_grid->cellRect(m_col, m_row);
        if (r.isEmpty())
            return QRect();
        return QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_grid->isEnabled())
            state.disabled = true;
        // Scrolled out of view, or beyond the viewport's edge.
        if (m_grid->cellRect(m_col, m_row).isEmpty() || !m_grid->isVisible())
            state.invisible = true;
        return state;
    }

protected:
    QPointer<StringGrid> m_grid;
    const int m_col;
    const int m_row;
};

// A playing cell: a cell of the table, read as its text.
class GridCellAccessible : public GridPlaceAccessible,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface
{
public:
    using GridPlaceAccessible::GridPlaceAccessible;

    // The result travels as a bare void pointer, and each base class sits at its own address
    // within the object. The casts must therefore name the exact interface asked for; returning
    // plain `this` would make the caller use the wrong function table.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        switch (type) {
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface *>(this);
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface *>(this);
        default:
            return nullptr;
        }
    }

    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Name && type != QAccessible::Value)
            return QString();
        return m_grid->cell(m_col, m_row);
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state = GridPlaceAccessible::state();
        state.selectable = true;
        state.focusable = true;
        if (isSelected()) {
            state.selected = true;
            // The grid's focus is on its current cell; while the cell editor is open the
            // editor has it.
            state.focused = m_grid->hasFocus();
        }
        return state;
    }

    // Table cell
    bool isSelected() const override
    {
        return m_col == m_grid->currentCol() && m_row == m_grid->currentRow();
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // Going through boardCell() gives the same header interface that child() gives for that
        // place. For the playing cell (3, 2) the column header is (3, 0) and the row header,
        // below, is (0, 2).
        return {tableOf(m_grid)->boardCell(m_col, 0)};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        return {tableOf(m_grid)->boardCell(0, m_row)};
    }
    // Board cell (c, r) is table cell (c - 1, r - 1).
    int columnIndex() const override { return m_col - 1; }
    int rowIndex() const override { return m_row - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

    // Action: a playing cell can be made the current one, which gives the grid the focus.
    QStringList actionNames() const override { return {setFocusAction()}; }
    void doAction(const QString &name) override
    {
        if (name != setFocusAction())
            return;
        // The cell is made current before the focus moves, so that whoever asks for the focused
        // child on the focus change is given this cell and not the previous one.
        m_grid->setCurrentCell(m_col, m_row);
        m_grid->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

// A fixed cell: as a table view's headers, the headers stand outside the table's rows and columns
// and have no place in them. A header is named by the number of its column or row, which is what
// the board's coordinates count; the fixed cells hold no text of their own.
class GridHeaderAccessible : public GridPlaceAccessible
{
public:
    using GridPlaceAccessible::GridPlaceAccessible;

    void *interface_cast(QAccessible::InterfaceType) override { return nullptr; }

    QString text(QAccessible::Text type) const override
    {
        // A header has one coordinate above zero, and that one is its name: (3, 0) reads "3" and
        // (0, 2) reads "2". The corner has neither and stays unnamed.
        if (type == QAccessible::Name && (m_col > 0 || m_row > 0))
            return QString::number(m_col > 0 ? m_col : m_row);
        return QString();
    }

    QAccessible::Role role() const override
    {
        if (m_col > 0)
            return QAccessible::ColumnHeader;
        if (m_row > 0)
            return QAccessible::RowHeader;
        return QAccessible::Pane; // the corner, as a table view's corner button
    }
};

// No cell: what the table gives for a row and column outside it, as the bridge reads through
// cellAt() without looking. No place, no extent, never selected, and not valid: a client handed
// it anyway is handed a null object.
class NoCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    explicit NoCellAccessible(StringGrid *grid) : m_grid(grid) {}

    bool isValid() const override { return false; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return nullptr; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The table cell interface is given even though isValid() is false, because a caller that
        // goes straight to the row and column indexes needs something to read the -1 from.
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface *>(this)
                   : nullptr;
    }
    // tableOf() needs a living grid to query, so a destroyed one gives no parent.
    QAccessibleInterface *parent() const override { return m_grid ? tableOf(m_grid) : nullptr; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text) const override { return QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return QRect(); }
    QAccessible::Role role() const override { return QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }

    bool isSelected() const override { return false; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return -1; }
    int rowIndex() const override { return -1; }
    int columnExtent() const override { return 0; }
    int rowExtent() const override { return 0; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<StringGrid> m_grid;
};
} // namespace

QAccessibleInterface *makeGridAccessible(QWidget *grid)
{
    return new GridAccessible(grid);
}

// `grid` must really be a StringGrid, as neither this cast nor the one in grid() checks it. The
// no-cell object is registered once here and shared by every look-up outside the table.
GridAccessible::GridAccessible(QWidget *grid)
    : QAccessibleWidget(grid, QAccessible::Table),
      m_noCell(QAccessible::registerAccessibleInterface(
          new NoCellAccessible(static_cast<StringGrid *>(grid))))
{
}

GridAccessible::~GridAccessible()
{
    // Qt drops this interface when the grid is destroyed; the cells go with it.
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    QAccessible::deleteAccessibleInterface(m_noCell);
}

StringGrid *GridAccessible::grid() const
{
    return static_cast<StringGrid *>(object());
}

void *GridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

// For 4 columns and 3 rows there are 6 playing cells, numbered 0 to 5: cell (2, 2) is 1 * 3 + 1 =
// 4. Column header (3, 0) is 6 + 2 = 8, row header (0, 2) is 6 + 3 + 1 = 10 and the corner is 11.
// placeOfChild() is the exact reverse, so a change to the order must be made in both.
int GridAccessible::childIndex(const StringGrid &grid, int col, int row)
{
    const qint64 cols = grid.ColCount();
    const qint64 rows = grid.RowCount();
    if (col < 0 || row < 0 || col >= cols || row >= rows)
        return -1;
    // The product is taken in 64 bits, since two int extents can multiply to more than an int
    // holds.
    const qint64 playing = (cols - 1) * (rows - 1);
    qint64 index = 0;
    if (col > 0 && row > 0)
        index = (row - 1) * (cols - 1) + col - 1;
    else if (row == 0 && col > 0)
        index = playing + col - 1;
    else if (col == 0 && row > 0)
        index = playing + cols - 1 + row - 1;
    else
        index = playing + cols - 1 + rows - 1;
    return index < INT_MAX ? int(index) : -1;
}

bool GridAccessible::placeOfChild(int index, int *col, int *row) const
{
    if (index < 0 || index >= childCount())
        return false;
    const qint64 cols = grid()->ColCount();
    const qint64 rows = grid()->RowCount();
    const qint64 playing = (cols - 1) * (rows - 1);
    qint64 at = index;
    // With a single column there are no playing cells, so this branch is skipped and the division
    // by cols - 1 never meets a zero. In the 4 by 3 grid index 4 gives column 4 % 3 + 1 = 2 and
    // row 4 / 3 + 1 = 2.
    if (at < playing) {
        *col = int(at % (cols - 1)) + 1;
        *row = int(at / (cols - 1)) + 1;
        return true;
    }
    at -= playing;
    if (at < cols - 1) {
        *col = int(at) + 1;
        *row = 0;
        return true;
    }
    // What remains counts row headers, then the corner. Index 10 of the 4 by 3 grid arrives here
    // as 1 and gives row 2; index 11 arrives as 2, which is past the last row header, and gives
    // row 0.
    at -= cols - 1;
    *col = 0;
    *row = at < rows - 1 ? int(at) + 1 : 0;
    return true;
}

// The table keeps ownership of the result: callers must not delete it, and it may be gone after a
// later look-up if the grid has shrunk.
QAccessibleInterface *GridAccessible::boardCell(int col, int row) const
{
    // This must precede the bounds test, which uses the extent it refreshes, and the cache
    // look-up, which could otherwise return a cell the grid no longer has.
    dropCellsOutside();
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return nullptr;
    const quint64 k = key(col, row);
    if (const auto it = m_cells.constFind(k); it != m_cells.cend())
        return QAccessible::accessibleInterface(*it);
    QAccessibleInterface *iface = nullptr;
    if (col > 0 && row > 0)
        iface = new GridCellAccessible(grid(), col, row);
    else
        iface = new GridHeaderAccessible(grid(), col, row);
    m_cells.insert(k, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void GridAccessible::dropCellsOutside() const
{
    const int cols = grid()->ColCount();
    const int rows = grid()->RowCount();
    // The comparison is with the extent seen at the last call. Growth in one direction doesn't
    // hide shrinkage in the other: from 10 by 10 to 8 columns by 12 rows, the cells of columns 8
    // and 9 go and the rest stay.
    const bool shrunk = cols < m_cols || rows < m_rows;
    m_cols = cols;
    m_rows = rows;
    if (!shrunk)
        return;
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        // Undoes key(): the column is in the upper 32 bits and the row in the lower.
        const int col = int(it.key() >> 32);
        const int row = int(it.key() & 0xffffffffu);
        if (col < cols && row < rows) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(*it);
        // erase() returns the next entry, so the iterator is advanced here or by the increment
        // above, not by both.
        it = m_cells.erase(it);
    }
}

QAccessibleInterface *GridAccessible::child(int index) const
{
    int col = 0;
    int row = 0;
    return placeOfChild(index, &col, &row) ? boardCell(col, row) : nullptr;
}

// As many cells as an int counts: those of a larger grid beyond are reached by their row and
// column only (cellAt()).
int GridAccessible::childCount() const
{
    return int(std::min<qint64>(qint64(grid()->ColCount()) * grid()->RowCount(), INT_MAX));
}

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    // The cast gives null for an interface of another kind, including the no-cell object and the
    // cell editor's, and these have no index. A cell of another grid, or one whose place has gone,
    // is turned away too.
    const auto *cell = dynamic_cast<const GridPlaceAccessible *>(child);
    if (!cell || cell->grid() != grid() || !cell->isValid())
        return -1;
    return childIndex(*grid(), cell->col(), cell->row());
}

QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    // The point comes in screen coordinates. One outside the viewport is rejected before the grid
    // is asked which cell lies there.
    const QPoint pos = grid()->viewport()->mapFromGlobal(QPoint(x, y));
    int col = 0;
    int row = 0;
    if (!grid()->viewport()->rect().contains(pos) || !grid()->cellAt(pos, &col, &row))
        return nullptr;
    return boardCell(col, row);
}

QAccessibleInterface *GridAccessible::focusChild() const
{
    if (grid()->hasFocus())
        return boardCell(grid()->currentCol(), grid()->currentRow());
    // The cell editor, while it has the focus.
    if (LineEditor *editor = grid()->editor(); editor && editor->hasFocus())
        return QAccessible::queryAccessibleInterface(editor);
    return nullptr;
}

QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QAccessible::accessibleInterface(m_noCell);
    // Table places are row first and start at the first playing cell, board places are column
    // first and start at the headers: table row 0, column 2 is board cell (3, 1).
    return boardCell(column + 1, row + 1);
}

int GridAccessible::columnCount() const
{
    // Without the lower limit a grid of no columns would report -1.
    return std::max(0, grid()->ColCount() - 1);
}

int GridAccessible::rowCount() const
{
    return std::max(0, grid()->RowCount() - 1);
}

QString GridAccessible::columnDescription(int column) const
{
    // The description equals the name of the matching header: table column 2 is "3", as is header
    // (3, 0).
    return column >= 0 && column < columnCount() ? QString::number(column + 1) : QString();
}

QString GridAccessible::rowDescription(int row) const
{
    return row >= 0 && row < rowCount() ? QString::number(row + 1) : QString();
}

QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    // The current cell is already in board coordinates, so nothing is added here as it is in
    // cellAt().
    return {boardCell(grid()->currentCol(), grid()->currentRow())};
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Changed data leaves the extent as it was, and cells read their text from the grid on
    // request, so only the other kinds of change call for a clean-up.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        dropCellsOutside();
}
