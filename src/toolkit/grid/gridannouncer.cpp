#include "toolkit/grid/gridannouncer.h"

#include "engine/changedcells.h"
#include "toolkit/grid/gridaccessible.h"
#include "toolkit/stringgrid.h"

#include <QAccessible>

#include <algorithm>

void GridAnnouncer::currentCellMoved(int oldCol, int oldRow)
{
    if (!QAccessible::isActive())
        return;
    // As Qt's table view does: the new cell joins the selection, the old one leaves it.
    announceCell(QAccessible::SelectionAdd, m_grid.currentCol(), m_grid.currentRow());
    if (oldCol < m_grid.ColCount() && oldRow < m_grid.RowCount())
        announceCell(QAccessible::SelectionRemove, oldCol, oldRow);
    if (m_grid.hasFocus())
        announceFocus();
}

void GridAnnouncer::announceFocus()
{
    announceCell(QAccessible::Focus, m_grid.currentCol(), m_grid.currentRow());
    m_focusAnnounced = true;
}

// An event of a cell is told by its child index; a cell without one (GridAccessible::childIndex())
// goes untold rather than as the grid itself, which an event without a child would be.
void GridAnnouncer::announceCell(QAccessible::Event type, int col, int row)
{
    const int index = GridAccessible::childIndex(m_grid, col, row);
    if (index < 0)
        return;
    QAccessibleEvent event(&m_grid, type);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

// Qt tells of the grid itself taking the focus right after the grid's focus event; the current
// cell follows as the focus once control is back in the event loop, unless a move of the current
// cell announced it meanwhile.
void GridAnnouncer::gridFocused()
{
    if (!QAccessible::isActive())
        return;
    m_focusAnnounced = false;
    QMetaObject::invokeMethod(
        &m_grid,
        [this] {
            if (m_grid.hasFocus() && !m_focusAnnounced && QAccessible::isActive())
                announceFocus();
        },
        Qt::QueuedConnection);
}

// One event for all the cells: the bounding rows and columns of the changed cells within the
// extent (a text written beyond it, which only its bounds would tell, is no cell of the table).
// The current cell, when it is one of them, is renamed too: a screen reader reads the new text
// of the cell it stands on.
void GridAnnouncer::cellsChanged(const CellChanges &changes)
{
    const int colCount = m_grid.ColCount();
    const int rowCount = m_grid.RowCount();
    const int curCol = m_grid.currentCol();
    const int curRow = m_grid.currentRow();
    const QRect extent(0, 0, colCount, rowCount);
    QRect cells = changes.farBounds() & extent;
    forEachChanged(m_grid.store(), changes, extent, [&](const ChangedRows &rows) {
        cells |= QRect(rows.col(), rows.firstRow(), 1, rows.lastRow() - rows.firstRow() + 1);
    });
    // The table holds the playing cells only, board cell (c, r) at table cell (c - 1, r - 1).
    const QRect table = (cells & QRect(1, 1, colCount - 1, rowCount - 1)).translated(-1, -1);
    if (table.isEmpty())
        return;
    QAccessibleTableModelChangeEvent event(&m_grid, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(table.top());
    event.setLastRow(table.bottom());
    event.setFirstColumn(table.left());
    event.setLastColumn(table.right());
    QAccessible::updateAccessibility(&event);
    const bool currentChanged = changes.contains(curCol, curRow);
    if (currentChanged)
        announceCell(QAccessible::NameChanged, curCol, curRow);
}

void GridAnnouncer::extentChanged()
{
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(&m_grid, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}
