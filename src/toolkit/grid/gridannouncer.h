#pragma once

#include <QAccessible>

class CellChanges;
class StringGrid;

// What assistive technology is told of the grid beyond what GridAccessible answers when asked,
// and only while some is active: the current cell leaving and joining the selection, and as the
// focus while the grid has it; one data change for the cells a repaint hands on; a reset for a
// new extent.
class GridAnnouncer
{
public:
    explicit GridAnnouncer(StringGrid &grid) : m_grid(grid) {}

    // The current cell moved here from (oldCol, oldRow).
    void currentCellMoved(int oldCol, int oldRow);
    // The grid took the focus: its current cell follows as the focus.
    void gridFocused();
    // The cells of one command, as the grid hands them to the paint system.
    void cellsChanged(const CellChanges &changes);
    // The grid has a new column or row count.
    void extentChanged();

private:
    void announceFocus();
    void announceCell(QAccessible::Event type, int col, int row);

    StringGrid &m_grid;
    // The current cell has been announced as the focus since the grid last took it.
    bool m_focusAnnounced = false;
};
