// The board grid as assistive technology sees it, through QAccessible as a screen reader's bridge
// asks it: a table of its cells, the current cell as the selection and the focus, and the events
// of moves, commands and a new extent.

#include "dependency.h"
#include "game.h"
#include "support.h"
#include "toolkit/grid/gridaccessible.h"
#include "toolkit/stringgrid.h"

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <climits>
#include <optional>

namespace {
// The shared grid fixture, with the grid's accessible table.
struct TableFixture : GridFixture
{
    QAccessibleInterface *table() const { return QAccessible::queryAccessibleInterface(grid); }
    // The interface of board cell (col, row), the fixed ones included, as the table's child.
    QAccessibleInterface *cell(int col, int row) const
    {
        return table()->child(GridAccessible::childIndex(*grid, col, row));
    }
};

// The grid's events of that type, each as the child it is about.
QList<int> eventChildren(const AccessibilityEvents &events, QAccessible::Event type, QObject *grid)
{
    QList<int> found;
    for (const AccessibilityEvents::Event &e : events.of(type, grid))
        found.append(e.child);
    return found;
}

// The bounding rectangle of the cells whose text differs, x the column and y the row.
QRect differing(const StringGrid &grid, const QList<QString> &before)
{
    QRect changed;
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            if (grid.cell(col, row) != before[row * grid.ColCount() + col])
                changed |= QRect(col, row, 1, 1);
    return changed;
}

// The table calls of Qt 6.4's AT-SPI bridge (atspiadaptor.cpp, AtSpiAdaptor::tableInterface()),
// made as it makes them: the same calls on the same interfaces, with nothing checked that the
// bridge does not check. The bridge turns a child index into a place by dividing by the column
// count, and asks cellAt() for any row and column a client sends, in range or not; it reads
// through the cell it gets back without looking at it. An empty reply is the bridge's refusal.
namespace Bridge {
struct Extents
{
    bool success;
    int row;
    int col;
    int rowExtent;
    int colExtent;
    bool selected;
};

Extents rowColumnExtentsAtIndex(QAccessibleInterface *table, int index)
{
    Extents e{false, -1, -1, -1, -1, false};
    const int cols = table->tableInterface()->columnCount();
    if (cols > 0) {
        e.row = index / cols;
        e.col = index % cols;
        QAccessibleTableCellInterface *cell =
            table->tableInterface()->cellAt(e.row, e.col)->tableCellInterface();
        if (cell) {
            e = {true,
                 cell->rowIndex(),
                 cell->columnIndex(),
                 cell->rowExtent(),
                 cell->columnExtent(),
                 cell->isSelected()};
        }
    }
    return e;
}

int rowExtentAt(QAccessibleInterface *table, int row, int col)
{
    return table->tableInterface()->cellAt(row, col)->tableCellInterface()->rowExtent();
}

int columnExtentAt(QAccessibleInterface *table, int row, int col)
{
    return table->tableInterface()->cellAt(row, col)->tableCellInterface()->columnExtent();
}

bool isSelected(QAccessibleInterface *table, int row, int col)
{
    return table->tableInterface()->cellAt(row, col)->tableCellInterface()->isSelected();
}

std::optional<int> indexAt(QAccessibleInterface *table, int row, int col)
{
    QAccessibleInterface *cell = table->tableInterface()->cellAt(row, col);
    if (!cell)
        return std::nullopt;
    return table->indexOfChild(cell);
}

// GetRowAtIndex (row) or GetColumnAtIndex.
std::optional<int> placeAtIndex(QAccessibleInterface *table, int index, bool row)
{
    if (index < 0)
        return -1;
    QAccessibleInterface *cell = table->child(index);
    if (!cell)
        return std::nullopt;
    if (cell->role() == QAccessible::ColumnHeader)
        return row ? -1 : index;
    if (cell->role() == QAccessible::RowHeader)
        return row ? index % table->tableInterface()->columnCount() : -1;
    if (!cell->tableCellInterface())
        return std::nullopt;
    return row ? cell->tableCellInterface()->rowIndex() : cell->tableCellInterface()->columnIndex();
}

// GetAccessibleAt: null for a place outside the table.
QAccessibleInterface *accessibleAt(QAccessibleInterface *table, int row, int col)
{
    QAccessibleTableInterface *t = table->tableInterface();
    if (row < 0 || col < 0 || row >= t->rowCount() || col >= t->columnCount())
        return nullptr;
    return t->cellAt(row, col);
}

// GetRowHeader and GetColumnHeader: the header's name, empty when there is none.
QString rowHeader(QAccessibleInterface *table, int row)
{
    QAccessibleTableCellInterface *cell =
        table->tableInterface()->cellAt(row, 0)->tableCellInterface();
    if (!cell)
        return QString();
    const QList<QAccessibleInterface *> header = cell->rowHeaderCells();
    return header.isEmpty() || !header[0] ? QString() : header[0]->text(QAccessible::Name);
}

QString columnHeader(QAccessibleInterface *table, int col)
{
    QAccessibleInterface *cell = table->tableInterface()->cellAt(0, col);
    if (!cell || !cell->tableCellInterface())
        return QString();
    const QList<QAccessibleInterface *> header = cell->tableCellInterface()->columnHeaderCells();
    return header.isEmpty() || !header[0] ? QString() : header[0]->text(QAccessible::Name);
}
} // namespace Bridge

QList<QString> texts(const StringGrid &grid)
{
    QList<QString> all;
    for (int row = 0; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            all.append(grid.cell(col, row));
    return all;
}
} // namespace

class TestGridAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void gridIsATable_data();
    void gridIsATable();
    void boardIsANamedTable();
    void cells_data();
    void cells();
    void cellRectFollowsTheView();
    void currentCellIsSelectedAndFocused();

    void movesAnnounceTheCurrentCell_data();
    void movesAnnounceTheCurrentCell();
    void focusComingBackGoesToTheCurrentCell_data();
    void focusComingBackGoesToTheCurrentCell();
    void changesAreOneEventPerCommand_data();
    void changesAreOneEventPerCommand();
    void newExtentResetsAndFreesCells_data();
    void newExtentResetsAndFreesCells();
    void cellsGoWithTheGrid();
    void everyBridgeCallAnswers_data();
    void everyBridgeCallAnswers();
    void closingTheEditorSaysNothingOfItsText();
};

void TestGridAccessibility::gridIsATable_data()
{
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("children");
    QTest::addColumn<QPoint>("lastChild");  // the board cell of the last child
    QTest::addColumn<int>("lastCellIndex"); // the child index of the last playing cell
    // The playing cells first, the corner last.
    QTest::newRow("30 x 12") << 30 << 12 << 30 * 12 << QPoint(0, 0) << 10 * 29 + 28;
    // 2,293,690,000 cells: the children an int counts are the first playing rows', row by row,
    // and the cells beyond, headers included, are reached through the table's rows and columns.
    QTest::newRow("32,767 x 70,000: more cells than an int counts")
        << 32767 << 70000 << INT_MAX << QPoint(7, 65541) << -1;
}

void TestGridAccessibility::gridIsATable()
{
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, children);
    QFETCH(QPoint, lastChild);
    QFETCH(int, lastCellIndex);
    TableFixture f;
    QVERIFY(f.ready);
    f.grid->setColCount(cols);
    f.grid->setRowCount(rows);
    QAccessibleInterface *table = f.table();
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface *t = table->tableInterface();
    QVERIFY(t);
    // The table's rows and columns are the playing field's: the fixed row and column are its
    // headers, so the reader's "column 3 of 29" is the board's column 3.
    QCOMPARE(t->columnCount(), cols - 1);
    QCOMPARE(t->rowCount(), rows - 1);
    // Every cell is a child, headers included.
    QCOMPARE(table->childCount(), children);
    QAccessibleInterface *last = table->child(children - 1);
    QVERIFY(last);
    QCOMPARE(last, f.cell(lastChild.x(), lastChild.y()));
    QCOMPARE(table->indexOfChild(last), children - 1);
    QVERIFY(!table->child(children));
    // The last playing cell, by its place in the table.
    f.grid->setCell(cols - 1, rows - 1, QStringLiteral("last"));
    QAccessibleInterface *lastCell = t->cellAt(rows - 2, cols - 2);
    QVERIFY(lastCell);
    QCOMPARE(lastCell->tableCellInterface()->columnIndex(), cols - 2);
    QCOMPARE(lastCell->tableCellInterface()->rowIndex(), rows - 2);
    QCOMPARE(lastCell->text(QAccessible::Name), QStringLiteral("last"));
    QCOMPARE(GridAccessible::childIndex(*f.grid, cols - 1, rows - 1), lastCellIndex);
    QCOMPARE(table->indexOfChild(lastCell), lastCellIndex);
    QCOMPARE(t->cellAt(0, 0), table->child(0));
    // Outside the table, no cell: not valid, at no place, of no extent.
    for (const QPoint outside :
         {QPoint(0, rows - 1), QPoint(cols - 1, 0), QPoint(0, -1), QPoint(-1, 0)}) {
        QAccessibleInterface *none = t->cellAt(outside.y(), outside.x());
        QVERIFY(none);
        QVERIFY(!none->isValid());
        QCOMPARE(none->tableCellInterface()->rowIndex(), -1);
        QCOMPARE(none->tableCellInterface()->columnExtent(), 0);
        QCOMPARE(table->indexOfChild(none), -1);
    }
    QCOMPARE(t->selectedCellCount(), 1);
    // The header of a column, as a screen reader's bridge finds it: through the column's first
    // cell. It is named by the board's column number, as the description says.
    const QList<QAccessibleInterface *> header =
        t->cellAt(0, 2)->tableCellInterface()->columnHeaderCells();
    QCOMPARE(header.size(), 1);
    QCOMPARE(header[0]->role(), QAccessible::ColumnHeader);
    QCOMPARE(header[0]->text(QAccessible::Name), QStringLiteral("3"));
    QCOMPARE(t->columnDescription(2), QStringLiteral("3"));
    QCOMPARE(t->cellAt(4, 0)->tableCellInterface()->rowHeaderCells()[0]->text(QAccessible::Name),
             QStringLiteral("5"));
    QCOMPARE(t->rowDescription(4), QStringLiteral("5"));
}

// A screen reader calls the board by its name, and takes a table without one for layout.
void TestGridAccessibility::boardIsANamedTable()
{
    TForm1 f;
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(f.StringGrid1);
    QCOMPARE(board->role(), QAccessible::Table);
    QCOMPARE(board->text(QAccessible::Name), QStringLiteral("Поле"));
}

void TestGridAccessibility::cells_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name"); // of a fixed cell; a playing cell's is its text
    QTest::newRow("a playing cell") << 3 << 2 << int(QAccessible::Cell) << QString();
    QTest::newRow("the first cell") << 1 << 1 << int(QAccessible::Cell) << QString();
    QTest::newRow("the last cell") << 24 << 24 << int(QAccessible::Cell) << QString();
    QTest::newRow("a column header") << 3 << 0 << int(QAccessible::ColumnHeader) << "3";
    QTest::newRow("the last column header") << 24 << 0 << int(QAccessible::ColumnHeader) << "24";
    QTest::newRow("a row header") << 0 << 2 << int(QAccessible::RowHeader) << "2";
    QTest::newRow("the corner") << 0 << 0 << int(QAccessible::Pane) << "";
}

void TestGridAccessibility::cells()
{
    QFETCH(int, col);
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(QString, name);
    TableFixture f;
    QVERIFY(f.ready);
    QAccessibleInterface *table = f.table();
    QAccessibleInterface *cell = f.cell(col, row);
    QVERIFY(cell);
    QVERIFY(cell->isValid());
    QCOMPARE(int(cell->role()), role);
    QCOMPARE(cell->parent(), table);
    // One interface per cell, the same however it is asked for.
    const int index = GridAccessible::childIndex(*f.grid, col, row);
    QCOMPARE(table->indexOfChild(cell), index);
    QCOMPARE(f.cell(col, row), cell);
    if (col == 0 || row == 0) {
        // A header is outside the table's rows and columns, as a table view's is.
        QVERIFY(!cell->tableCellInterface());
        QVERIFY(!cell->actionInterface());
        QCOMPARE(cell->text(QAccessible::Name), name);
        QCOMPARE(cell->text(QAccessible::Value), QString());
        return;
    }
    const QString text = QStringLiteral("t%1.%2").arg(col).arg(row);
    f.grid->setCell(col, row, text);
    QCOMPARE(cell->text(QAccessible::Name), text);
    QCOMPARE(cell->text(QAccessible::Value), text);
    QAccessibleTableCellInterface *c = cell->tableCellInterface();
    QVERIFY(c);
    QCOMPARE(c->columnIndex(), col - 1);
    QCOMPARE(c->rowIndex(), row - 1);
    QCOMPARE(table->tableInterface()->cellAt(row - 1, col - 1), cell);
    QCOMPARE(c->table(), table);
    // Its text is the cell's, whenever it is read.
    f.grid->setCell(col, row, QStringLiteral("X"));
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("X"));
    // Its headers are the fixed cells of its column and row.
    QCOMPARE(c->columnHeaderCells(), QList{f.cell(col, 0)});
    QCOMPARE(c->rowHeaderCells(), QList{f.cell(0, row)});
}

// A cell's rectangle is where it shows on the screen; a cell scrolled out of view has none.
void TestGridAccessibility::cellRectFollowsTheView()
{
    TableFixture f;
    QVERIFY(f.ready);
    QAccessibleInterface *cell = f.cell(3, 4);
    const QRect shown = f.grid->cellRect(3, 4);
    QVERIFY(!shown.isEmpty());
    QCOMPARE(cell->rect(), QRect(f.grid->viewport()->mapToGlobal(shown.topLeft()), shown.size()));
    QVERIFY(!cell->state().invisible);
    QCOMPARE(f.table()->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);

    f.grid->verticalScrollBar()->setValue(10);
    QVERIFY(f.grid->cellRect(3, 4).isEmpty());
    QCOMPARE(cell->rect(), QRect());
    QVERIFY(cell->state().invisible);
    // The header row stays, showing the cells below it.
    QCOMPARE(f.cell(3, 0)->rect().topLeft(), f.grid->viewport()->mapToGlobal(QPoint(63, 0)));
    QVERIFY(!f.cell(3, 0)->state().invisible);
    const int top = f.grid->topRow();
    QVERIFY(top > 4);
    const QRect first = f.cell(3, top)->rect();
    QCOMPARE(first, QRect(f.grid->viewport()->mapToGlobal(QPoint(63, 21)), QSize(20, 20)));
}

void TestGridAccessibility::currentCellIsSelectedAndFocused()
{
    TableFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(5, 6);
    QAccessibleInterface *current = f.cell(5, 6);
    QAccessibleInterface *other = f.cell(6, 5);
    QVERIFY(current->state().selected);
    QVERIFY(current->state().focused);
    QVERIFY(current->tableCellInterface()->isSelected());
    QVERIFY(!other->state().selected);
    QVERIFY(!other->state().focused);
    QVERIFY(!other->tableCellInterface()->isSelected());
    QVERIFY(other->state().focusable);
    QVERIFY(!f.cell(5, 0)->state().focusable);
    QCOMPARE(f.table()->tableInterface()->selectedCells(), QList{current});
    QCOMPARE(f.table()->focusChild(), current);

    // The editor has the focus while it is open; the cell stays selected.
    QTest::keyClick(f.grid, Qt::Key_Return);
    QVERIFY(f.grid->isEditing());
    QVERIFY(current->state().selected);
    QVERIFY(!current->state().focused);
    QCOMPARE(f.table()->focusChild()->object(), f.grid->editor());

    // Without the focus the current cell is still the selected one.
    f.button->setFocus();
    QTRY_VERIFY(f.button->hasFocus());
    QVERIFY(current->state().selected);
    QVERIFY(!current->state().focused);
    QVERIFY(!f.table()->focusChild());

    // Made current through its action, it takes the focus.
    other->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(f.grid->currentCol(), 6);
    QCOMPARE(f.grid->currentRow(), 5);
    QVERIFY(f.grid->hasFocus());
    QVERIFY(other->state().focused);
    QVERIFY(!current->state().selected);
}

void TestGridAccessibility::movesAnnounceTheCurrentCell_data()
{
    QTest::addColumn<QString>("move");
    QTest::addColumn<bool>("focused"); // the grid has the focus
    QTest::addColumn<int>("from");     // the current cell's column before; its row is 4
    QTest::addColumn<int>("col");      // where the current cell goes
    QTest::addColumn<int>("row");
    QTest::newRow("Right") << "Right" << true << 4 << 5 << 4;
    QTest::newRow("Down") << "Down" << true << 4 << 4 << 5;
    QTest::newRow("Right in the editor") << "Right in the editor" << true << 4 << 5 << 4;
    QTest::newRow("a click") << "click" << true << 4 << 7 << 2;
    QTest::newRow("setCurrentCell") << "setCurrentCell" << true << 4 << 9 << 12;
    QTest::newRow("setCurrentCell to a far cell") << "setCurrentCell" << true << 4 << 24 << 24;
    QTest::newRow("setCurrentCell without the focus: no focus event")
        << "setCurrentCell" << false << 4 << 9 << 12;
    QTest::newRow("the same cell again: nothing") << "setCurrentCell" << true << 4 << 4 << 4;
    QTest::newRow("Left at the left edge: nothing") << "Left" << true << 1 << 1 << 4;
    QTest::newRow("a shrink takes the current cell in") << "shrink" << true << 4 << 3 << 4;
    // A cell past the children an int counts has no index: nothing is said of it.
    QTest::newRow("setCurrentCell to the last cell of 32,767 x 70,000")
        << "setCurrentCell, 32,767 x 70,000" << true << 4 << 32766 << 69999;
}

// Every move of the current cell makes the new cell the selected one and, while the grid has
// the focus, the focus: one event each, about that cell.
void TestGridAccessibility::movesAnnounceTheCurrentCell()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    QFETCH(QString, move);
    QFETCH(bool, focused);
    QFETCH(int, from);
    QFETCH(int, col);
    QFETCH(int, row);
    TableFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(from, 4);
    if (!focused) {
        f.button->setFocus();
        QTRY_VERIFY(f.button->hasFocus());
    }
    if (move == "Right in the editor") {
        QTest::keyClick(f.grid, Qt::Key_Return);
        QVERIFY(f.grid->isEditing());
    }
    if (move.endsWith("32,767 x 70,000")) {
        f.grid->setColCount(32767);
        f.grid->setRowCount(70000);
    }
    const int fromIndex = GridAccessible::childIndex(*f.grid, from, 4);
    AccessibilityEvents events;
    if (move == "Right" || move == "Right in the editor")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    else if (move == "Down")
        QTest::keyClick(f.grid, Qt::Key_Down);
    else if (move == "Left")
        QTest::keyClick(f.grid, Qt::Key_Left);
    else if (move == "click")
        QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.centre(col, row));
    else if (move == "shrink")
        f.grid->setColCount(4);
    else
        f.grid->setCurrentCell(col, row);
    QCoreApplication::processEvents();
    QCOMPARE(f.grid->currentCol(), col);
    QCOMPARE(f.grid->currentRow(), row);
    const int to = GridAccessible::childIndex(*f.grid, col, row);
    const bool moved = to != fromIndex || move == "shrink";
    const bool told = moved && to >= 0;
    // Leaving the editor gives the grid the focus back, which Qt tells first.
    QList<int> focus;
    if (move == "Right in the editor")
        focus.append(-1);
    if (told && focused)
        focus.append(to);
    QCOMPARE(eventChildren(events, QAccessible::Focus, f.grid), focus);
    QCOMPARE(eventChildren(events, QAccessible::SelectionAdd, f.grid),
             told ? QList{to} : QList<int>());
    // The old cell leaves the selection, unless the grid no longer has it.
    QCOMPARE(eventChildren(events, QAccessible::SelectionRemove, f.grid),
             moved && move != "shrink" ? QList{fromIndex} : QList<int>());
    if (told && focused)
        QVERIFY(f.cell(col, row)->state().focused);
}

void TestGridAccessibility::focusComingBackGoesToTheCurrentCell_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Tab from the button") << "Tab";
    QTest::newRow("Enter closing the editor") << "Enter";
    QTest::newRow("Down leaving the editor") << "Down";
}

// Qt tells of the grid taking the focus; the current cell follows as the focus, once, so that a
// screen reader reads the cell and not only the table.
void TestGridAccessibility::focusComingBackGoesToTheCurrentCell()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    QFETCH(QString, how);
    TableFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(3, 3);
    if (how == "Tab") {
        f.button->setFocus();
        QTRY_VERIFY(f.button->hasFocus());
    } else {
        QTest::keyClick(f.grid, 'X');
        QVERIFY(f.grid->isEditing());
    }
    AccessibilityEvents events;
    if (how == "Tab")
        QTest::keyClick(f.button, Qt::Key_Tab);
    else
        QTest::keyClick(f.grid->editor(), how == "Enter" ? Qt::Key_Return : Qt::Key_Down);
    QVERIFY(f.grid->hasFocus());
    // From the editor the focus comes straight back, not by way of the next control.
    QCOMPARE(events.of(QAccessible::Focus, f.button).size(), 0);
    const int current =
        GridAccessible::childIndex(*f.grid, f.grid->currentCol(), f.grid->currentRow());
    QTRY_COMPARE(eventChildren(events, QAccessible::Focus, f.grid), (QList{-1, current}));
    // Nothing more comes once the event loop has run.
    QCoreApplication::processEvents();
    QCOMPARE(eventChildren(events, QAccessible::Focus, f.grid), (QList{-1, current}));
}

void TestGridAccessibility::changesAreOneEventPerCommand_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QPoint>("far"); // where a "far" command writes
    QTest::newRow("a 100 x 100 soup, F5") << "soup"
                                          << "F5" << QPoint();
    QTest::newRow("a blinker, F5") << "blinker"
                                   << "F5" << QPoint();
    QTest::newRow("a block, F5: nothing changes") << "block"
                                                  << "F5" << QPoint();
    QTest::newRow("a clear") << "soup"
                             << "clear" << QPoint();
    QTest::newRow("a memory read") << "soup"
                                   << "read" << QPoint();
    QTest::newRow("a write beyond the board") << "block"
                                              << "far write" << QPoint(40, 40);
    QTest::newRow("a write beyond the board, then a typed character")
        << "block"
        << "far, typed" << QPoint(40, 40);
    // The changed cells' bounds reach the end of the int range.
    QTest::newRow("a write at the largest column, then a typed character")
        << "block"
        << "far, typed" << QPoint(INT_MAX, 4);
    QTest::newRow("a write at the largest row, then a typed character")
        << "block"
        << "far, typed" << QPoint(4, INT_MAX);
    QTest::newRow("a character typed over the current cell") << "block"
                                                             << "typed" << QPoint();
}

// A command tells of the cells it changed in one data change, whatever their number, bounded by
// the changed cells of the board; nothing when no cell of the board changed.
void TestGridAccessibility::changesAreOneEventPerCommand()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    QFETCH(QString, board);
    QFETCH(QString, command);
    QFETCH(QPoint, far);
    ParametersDialog parameters;
    TForm1 f;
    QVERIFY(showActive(f));
    StringGrid &g = *f.StringGrid1;
    if (board == "soup") {
        QVERIFY(runParameters(f, 100, 100).closedByScript);
        QCOMPARE(f.LastCol, 99);
        f.N8Click();
        quint32 seed = 12345;
        for (int col = 1; col <= 99; ++col)
            for (int row = 1; row <= 99; ++row) {
                seed = seed * 1664525u + 1013904223u;
                if ((seed >> 28) < 5)
                    g.setCell(col, row, QStringLiteral("X"));
            }
        f.N6Click(); // into the memory, for the read
    }
    if (board == "blinker")
        for (int col = 4; col <= 6; ++col)
            g.setCell(col, 5, QStringLiteral("X"));
    if (board == "block")
        for (const QPoint p : {QPoint(4, 4), QPoint(5, 4), QPoint(4, 5), QPoint(5, 5)})
            g.setCell(p.x(), p.y(), QStringLiteral("X"));
    g.setCurrentCell(board == "soup" ? 50 : 4, board == "soup" ? 50 : 4);
    QCoreApplication::processEvents(); // the writes above are handed on
    if (command == "read")
        f.N8Click();
    QCoreApplication::processEvents();
    const QList<QString> before = texts(g);

    AccessibilityEvents events;
    if (command == "F5")
        QTest::keyClick(&g, Qt::Key_F5);
    else if (command == "clear")
        f.N8Click();
    else if (command == "read")
        f.N7Click();
    if (command.startsWith("far"))
        g.setCell(far.x(), far.y(), QStringLiteral("X"));
    if (command.endsWith("typed"))
        QTest::keyClick(&g, 'M');
    QCoreApplication::processEvents(); // single writes are handed on from the event loop
    const QRect changed = differing(g, before);
    const QList<AccessibilityEvents::Event> changes = events.of(QAccessible::TableModelChanged, &g);
    if (changed.isEmpty()) {
        QCOMPARE(changes.size(), 0);
    } else {
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes[0].modelChange, int(QAccessibleTableModelChangeEvent::DataChanged));
        // In the table's coordinates, which leave out the fixed row and column.
        QCOMPARE(changes[0].cells, changed.translated(-1, -1));
    }
    // The current cell is renamed when its text changed, and only then.
    const int current = GridAccessible::childIndex(g, g.currentCol(), g.currentRow());
    const bool currentChanged = before[g.currentRow() * g.ColCount() + g.currentCol()] !=
                                g.cell(g.currentCol(), g.currentRow());
    QCOMPARE(eventChildren(events, QAccessible::NameChanged, &g),
             currentChanged ? QList{current} : QList<int>());
    // No focus moves: the current cell stays.
    QCOMPARE(eventChildren(events, QAccessible::Focus, &g), QList<int>());
}

void TestGridAccessibility::newExtentResetsAndFreesCells_data()
{
    QTest::addColumn<bool>("active"); // a screen reader is listening
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::newRow("fewer columns") << true << 10 << 25;
    QTest::newRow("fewer rows") << true << 25 << 10;
    QTest::newRow("more of both") << true << 40 << 30;
    QTest::newRow("fewer columns, no screen reader") << false << 10 << 25;
    QTest::newRow("fewer rows, no screen reader") << false << 25 << 10;
}

// A new extent is a reset of the table; the interfaces of cells the grid no longer has are
// freed, the others stay.
void TestGridAccessibility::newExtentResetsAndFreesCells()
{
    QFETCH(bool, active);
    QFETCH(int, cols);
    QFETCH(int, rows);
    if (active && !AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    TableFixture f;
    QVERIFY(f.ready);
    const QAccessible::Id kept = QAccessible::uniqueId(f.cell(3, 3));
    const QAccessible::Id far = QAccessible::uniqueId(f.cell(20, 20));
    const QAccessible::Id header = QAccessible::uniqueId(f.cell(20, 0));
    std::optional<AccessibilityEvents> events;
    if (active)
        events.emplace();
    f.grid->setColCount(cols);
    f.grid->setRowCount(rows);
    // Without a screen reader Qt hands the grid's events to no one: the next look-up notices.
    if (!active)
        f.table()->tableInterface()->cellAt(1, 1);
    QCOMPARE(QAccessible::accessibleInterface(far) != nullptr, cols > 20 && rows > 20);
    QCOMPARE(QAccessible::accessibleInterface(header) != nullptr, cols > 20);
    if (active) {
        QList<int> resets;
        for (const AccessibilityEvents::Event &e :
             events->of(QAccessible::TableModelChanged, f.grid))
            resets.append(e.modelChange);
        QCOMPARE(resets, QList<int>((cols != 25) + (rows != 25),
                                    QAccessibleTableModelChangeEvent::ModelReset));
    }
    QCOMPARE(f.table()->childCount(), cols * rows);
    QCOMPARE(f.table()->tableInterface()->columnCount(), cols - 1);
    QCOMPARE(f.table()->tableInterface()->rowCount(), rows - 1);
    QCOMPARE(QAccessible::accessibleInterface(kept), f.cell(3, 3));
    // A kept cell's index follows the new extent.
    QCOMPARE(f.table()->indexOfChild(f.cell(3, 3)), 2 * (cols - 1) + 2);
    QCOMPARE(f.table()->child(2 * (cols - 1) + 2), f.cell(3, 3));
}

void TestGridAccessibility::cellsGoWithTheGrid()
{
    auto *grid = new StringGrid;
    grid->setColCount(30);
    grid->setRowCount(30);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid);
    QList<QAccessible::Id> ids;
    for (int index : {0, 31, 899})
        ids.append(QAccessible::uniqueId(table->child(index)));
    delete grid;
    for (QAccessible::Id id : ids)
        QVERIFY(!QAccessible::accessibleInterface(id));
}

void TestGridAccessibility::everyBridgeCallAnswers_data()
{
    QTest::addColumn<QSize>("board");  // the grid's columns and rows, the fixed ones included
    QTest::addColumn<QSize>("shrunk"); // the extent set after the client read the table's size
    QTest::newRow("a fresh 24 x 24 board") << QSize(25, 25) << QSize(25, 25);
    QTest::newRow("30 x 12") << QSize(31, 13) << QSize(31, 13);
    QTest::newRow("one cell") << QSize(2, 2) << QSize(2, 2);
    QTest::newRow("shrunk to 9 x 9 between the size and the calls")
        << QSize(25, 25) << QSize(10, 10);
    QTest::newRow("shrunk to 3 columns") << QSize(25, 25) << QSize(4, 25);
    QTest::newRow("shrunk to 3 rows") << QSize(25, 25) << QSize(25, 4);
}

// Every index and every row and column a client can send, from one before the first to two past
// the last that the table reported, meets an answer through the bridge's own calls: the place
// of a child index agrees with the bridge's row * columns + column, and a place outside the table
// is no cell (no extent, no index, not selected) rather than a crash. Between reading the size
// and asking, the board may have shrunk (Parameters), and the client's places are then stale.
void TestGridAccessibility::everyBridgeCallAnswers()
{
    QFETCH(QSize, board);
    QFETCH(QSize, shrunk);
    TableFixture f;
    QVERIFY(f.ready);
    f.grid->setColCount(board.width());
    f.grid->setRowCount(board.height());
    f.grid->setCurrentCell(board.width() - 1, board.height() - 1);
    QAccessibleInterface *table = f.table();
    // What the client read.
    const int readCols = table->tableInterface()->columnCount();
    const int readRows = table->tableInterface()->rowCount();
    const int readChildren = table->childCount();
    // The cells the client has met keep their interfaces until the shrink frees them.
    for (int index = 0; index < readChildren; index += 7)
        table->child(index);
    f.grid->setColCount(shrunk.width());
    f.grid->setRowCount(shrunk.height());
    const int cols = shrunk.width() - 1;
    const int rows = shrunk.height() - 1;
    const int curRow = f.grid->currentRow() - 1;
    const int curCol = f.grid->currentCol() - 1;

    for (int index = -1; index <= readChildren + 1; ++index) {
        const QByteArray at = "index " + QByteArray::number(index);
        const bool isCell = index >= 0 && index < rows * cols;
        const Bridge::Extents e = Bridge::rowColumnExtentsAtIndex(table, index);
        if (isCell) {
            QVERIFY2(e.success, at);
            QCOMPARE(e.row, index / cols);
            QCOMPARE(e.col, index % cols);
            QCOMPARE(e.rowExtent, 1);
            QCOMPARE(e.colExtent, 1);
            QCOMPARE(e.selected, e.row == curRow && e.col == curCol);
            // The child of that index is that cell.
            QCOMPARE(Bridge::placeAtIndex(table, index, true), std::optional(index / cols));
            QCOMPARE(Bridge::placeAtIndex(table, index, false), std::optional(index % cols));
            QCOMPARE(table->indexOfChild(table->child(index)), index);
        } else {
            QVERIFY2(e.rowExtent <= 0 && e.colExtent <= 0 && !e.selected, at);
            QVERIFY2(e.row < 0 && e.col < 0, at);
        }
        // Every child, the headers too, knows its own index (GetIndexInParent).
        if (index >= table->childCount() || index < 0)
            QVERIFY2(!table->child(index), at);
        else
            QCOMPARE(table->indexOfChild(table->child(index)), index);
    }

    for (int row = -1; row <= readRows + 1; ++row) {
        for (int col = -1; col <= readCols + 1; ++col) {
            const QByteArray at =
                "row " + QByteArray::number(row) + ", column " + QByteArray::number(col);
            const bool isCell = row >= 0 && col >= 0 && row < rows && col < cols;
            QCOMPARE(Bridge::rowExtentAt(table, row, col), isCell ? 1 : 0);
            QCOMPARE(Bridge::columnExtentAt(table, row, col), isCell ? 1 : 0);
            QCOMPARE(Bridge::isSelected(table, row, col), row == curRow && col == curCol);
            const std::optional<int> index = Bridge::indexAt(table, row, col);
            QVERIFY2(index, at);
            QCOMPARE(*index, isCell ? row * cols + col : -1);
            QAccessibleInterface *cell = Bridge::accessibleAt(table, row, col);
            QCOMPARE(cell != nullptr, isCell);
            if (cell) {
                QCOMPARE(cell->tableCellInterface()->rowIndex(), row);
                QCOMPARE(cell->tableCellInterface()->columnIndex(), col);
            }
        }
    }
    for (int row = -1; row <= readRows + 1; ++row)
        QCOMPARE(Bridge::rowHeader(table, row),
                 row >= 0 && row < rows && cols > 0 ? QString::number(row + 1) : QString());
    for (int col = -1; col <= readCols + 1; ++col)
        QCOMPARE(Bridge::columnHeader(table, col),
                 col >= 0 && col < cols && rows > 0 ? QString::number(col + 1) : QString());
}

// The closed editor lets its text go, hidden: a reader that still followed it would say the cell
// had gone blank.
void TestGridAccessibility::closingTheEditorSaysNothingOfItsText()
{
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    TableFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(3, 3);
    QTest::keyClick(f.grid, 'X');
    QVERIFY(f.grid->isEditing());
    {
        // While it is shown, the editor's changes are told.
        AccessibilityEvents typed;
        QTest::keyClick(f.grid->editor(), 'Y');
        QCOMPARE(typed.of(QAccessible::TextInserted, f.grid->editor()).size(), 1);
    }
    AccessibilityEvents events;
    QTest::keyClick(f.grid->editor(), Qt::Key_Right);
    QVERIFY(!f.grid->isEditing());
    QCOMPARE(f.grid->cell(3, 3), QStringLiteral("XY"));
    for (const QAccessible::Event type :
         {QAccessible::TextUpdated, QAccessible::TextRemoved, QAccessible::TextInserted,
          QAccessible::TextCaretMoved, QAccessible::TextSelectionChanged})
        QCOMPARE(events.of(type, f.grid->editor()).size(), 0);
}

QTEST_MAIN(TestGridAccessibility)
#include "tst_gridaccessibility.moc"
