#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>

class StringGrid;

// The interface of a StringGrid, for the accessibility factory.
QAccessibleInterface *makeGridAccessible(QWidget *grid);

// The board grid as assistive technology sees it: a table of the playing cells, RowCount - 1
// rows by ColCount - 1 columns, board cell (c, r) being table cell (c - 1, r - 1), so that a
// screen reader's "column 3" is the board's column 3. As in a table view, the fixed row 0 and
// column 0 are the headers, outside the table's rows and columns, each named by its number.
// Every cell, headers and the corner included, is a child (childIndex()). A screen reader's
// bridge (Qt's AT-SPI adaptor) takes child index i for table cell (i / columns, i % columns), so
// the playing cells come first, row by row, and the headers after them. The bridge also reads
// through whatever cellAt() gives for any row and column a client sends: a place outside the
// table is a cell of no extent at row and column -1, never null.
//
// A cell's interface is made when someone first asks for it and kept, by its place, until the
// grid no longer has that place or goes away: a 100 x 100 board has 10,000 cells, and a screen
// reader asks for the few it passes through. The grid tells assistive technology of what
// changes (see StringGrid): the current cell as the focus, changed cells as one data change per
// command, a new extent as a reset.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(QWidget *grid);
    ~GridAccessible() override;

    StringGrid *grid() const;

    // Board cell (col, row)'s index among the table's children: the playing cells row by row,
    // then the column headers, the row headers and the corner. The children are counted in an
    // int: a cell whose index would pass INT_MAX - 1 (a grid of more cells than that) has none,
    // -1, as has a place outside the board.
    static int childIndex(const StringGrid &grid, int col, int row);
    // The interface of board cell (col, row), fixed cells included; null outside the board.
    QAccessibleInterface *boardCell(int col, int row) const;

    void *interface_cast(QAccessible::InterfaceType type) override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // Table
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int columnCount() const override;
    int rowCount() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    // One cell is selected, the current one, and no whole row or column.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface *> selectedCells() const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

private:
    // The board cell of a child index; false for none.
    bool placeOfChild(int index, int *col, int *row) const;
    // Frees the interfaces of cells the grid no longer has. Qt hands the grid's reset event to
    // modelChange() only while assistive technology is active, so every look-up checks too.
    void dropCellsOutside() const;

    static quint64 key(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }
    mutable QHash<quint64, QAccessible::Id> m_cells;
    mutable int m_cols = 0; // the extent the cells were made in
    mutable int m_rows = 0;
    QAccessible::Id m_noCell; // what cellAt() gives outside the table
};
