#include "toolkit/grid/gridaccessible.h"

#include "toolkit/accessiblefactory.h"
#include "toolkit/stringgrid.h"

#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <climits>

namespace {
// One cell of the grid, known by its place; its text is read from the grid each time.
class GridCellAccessible : public QAccessibleInterface,
                           public QAccessibleTableCellInterface,
                           public QAccessibleActionInterface
{
public:
    GridCellAccessible(StringGrid *grid, int col, int row) : m_grid(grid), m_col(col), m_row(row) {}

    int col() const { return m_col; }
    int row() const { return m_row; }
    StringGrid *grid() const { return m_grid; }

    bool isValid() const override
    {
        return m_grid && m_col < m_grid->ColCount() && m_row < m_grid->RowCount();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_grid->window()->windowHandle(); }

    // The fixed cells are the table's headers and its corner: as a table view's headers, they
    // stand outside the table's rows and columns and have no place in them.
    bool isPlaying() const { return m_col > 0 && m_row > 0; }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (!isPlaying())
            return nullptr;
        switch (type) {
        case QAccessible::TableCellInterface:
            return static_cast<QAccessibleTableCellInterface *>(this);
        case QAccessible::ActionInterface:
            return static_cast<QAccessibleActionInterface *>(this);
        default:
            return nullptr;
        }
    }

    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_grid);
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // A playing cell reads as its text. A header is named by the number of its column or row,
    // which is what the board's coordinates count; the fixed cells hold no text of their own.
    QString text(QAccessible::Text type) const override
    {
        if (type != QAccessible::Name && type != QAccessible::Value)
            return QString();
        if (isPlaying())
            return m_grid->cell(m_col, m_row);
        if (type == QAccessible::Name && (m_col > 0 || m_row > 0))
            return QString::number(m_col > 0 ? m_col : m_row);
        return QString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        const QRect r = m_grid->cellRect(m_col, m_row);
        if (r.isEmpty())
            return QRect();
        return QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        if (isPlaying())
            return QAccessible::Cell;
        if (m_col > 0)
            return QAccessible::ColumnHeader;
        if (m_row > 0)
            return QAccessible::RowHeader;
        return QAccessible::Pane; // the corner, as a table view's corner button
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!m_grid->isEnabled())
            state.disabled = true;
        // Scrolled out of view, or beyond the viewport's edge.
        if (m_grid->cellRect(m_col, m_row).isEmpty() || !m_grid->isVisible())
            state.invisible = true;
        if (isPlaying()) {
            state.selectable = true;
            state.focusable = true;
        }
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
        return {table()->child(m_grid->cellIndex(m_col, 0))};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        return {table()->child(m_grid->cellIndex(0, m_row))};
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
        m_grid->setCurrentCell(m_col, m_row);
        m_grid->setFocus(Qt::OtherFocusReason);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<StringGrid> m_grid;
    const int m_col;
    const int m_row;
};

QAccessibleInterface *makeInterface(QWidget *widget)
{
    return new GridAccessible(widget);
}
} // namespace

void makeStringGridAccessible(StringGrid *)
{
    registerAccessible("StringGrid", makeInterface);
}

GridAccessible::GridAccessible(QWidget *grid) : QAccessibleWidget(grid, QAccessible::Table) {}

GridAccessible::~GridAccessible()
{
    // Qt drops this interface when the grid is destroyed; the cells go with it.
    for (const QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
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

QAccessibleInterface *GridAccessible::cell(int col, int row) const
{
    dropCellsOutside();
    if (col < 0 || row < 0 || col >= m_cols || row >= m_rows)
        return nullptr;
    const quint64 k = key(col, row);
    if (const auto it = m_cells.constFind(k); it != m_cells.cend())
        return QAccessible::accessibleInterface(*it);
    auto *iface = new GridCellAccessible(grid(), col, row);
    m_cells.insert(k, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void GridAccessible::dropCellsOutside() const
{
    const int cols = grid()->ColCount();
    const int rows = grid()->RowCount();
    const bool shrunk = cols < m_cols || rows < m_rows;
    m_cols = cols;
    m_rows = rows;
    if (!shrunk)
        return;
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        const int col = int(it.key() >> 32);
        const int row = int(it.key() & 0xffffffffu);
        if (col < cols && row < rows) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(*it);
        it = m_cells.erase(it);
    }
}

QAccessibleInterface *GridAccessible::child(int index) const
{
    const int cols = grid()->ColCount();
    if (index < 0 || index >= childCount())
        return nullptr;
    return cell(index % cols, index / cols);
}

// As many cells as an int counts: those of a larger grid beyond are reached by their row and
// column only (cellAt()).
int GridAccessible::childCount() const
{
    return int(std::min<qint64>(qint64(grid()->ColCount()) * grid()->RowCount(), INT_MAX));
}

int GridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const GridCellAccessible *>(child);
    if (!cell || cell->grid() != grid() || !cell->isValid())
        return -1;
    return grid()->cellIndex(cell->col(), cell->row());
}

QAccessibleInterface *GridAccessible::childAt(int x, int y) const
{
    const QPoint pos = grid()->viewport()->mapFromGlobal(QPoint(x, y));
    int col = 0;
    int row = 0;
    if (!grid()->viewport()->rect().contains(pos) || !grid()->cellAt(pos, &col, &row))
        return nullptr;
    return cell(col, row);
}

QAccessibleInterface *GridAccessible::focusChild() const
{
    if (grid()->hasFocus())
        return cell(grid()->currentCol(), grid()->currentRow());
    // The cell editor, while it has the focus.
    if (LineEditor *editor = grid()->editor(); editor && editor->hasFocus())
        return QAccessible::queryAccessibleInterface(editor);
    return nullptr;
}

QAccessibleInterface *GridAccessible::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    return cell(column + 1, row + 1);
}

int GridAccessible::columnCount() const
{
    return std::max(0, grid()->ColCount() - 1);
}

int GridAccessible::rowCount() const
{
    return std::max(0, grid()->RowCount() - 1);
}

QString GridAccessible::columnDescription(int column) const
{
    return column >= 0 && column < columnCount() ? QString::number(column + 1) : QString();
}

QString GridAccessible::rowDescription(int row) const
{
    return row >= 0 && row < rowCount() ? QString::number(row + 1) : QString();
}

QList<QAccessibleInterface *> GridAccessible::selectedCells() const
{
    return {cell(grid()->currentCol(), grid()->currentRow())};
}

void GridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        dropCellsOutside();
}
