#include "engine/board.h"
#include "support.h"
#include "toolkit/lineeditor.h"
#include "toolkit/stringgrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

class TestStringGrid : public QObject
{
    Q_OBJECT
private slots:
    void storageIsApartFromExtent();
    void moves_data();
    void moves();
    void headerDrag_data();
    void headerDrag();
    void headerDragLostRelease_data();
    void headerDragLostRelease();
    void editingKeys_data();
    void editingKeys();
    void leftRightLeaveAtTheShownEnds_data();
    void leftRightLeaveAtTheShownEnds();
    void editorStoresEveryChange();
    void editorFocusReasons();
    void commandWritesOpenCell_data();
    void commandWritesOpenCell();
    void currentCellStaysInPlayingField();
    void shrinkMovesCurrentCell();
    void mouseSelectsAndEdits();
    void writesRepaintOnceAfterReturn();
    void glyphCacheFollowsTheBoard();
};

void TestStringGrid::storageIsApartFromExtent()
{
    StringGrid grid;
    grid.setColCount(25);
    grid.setRowCount(25);
    QCOMPARE(grid.cell(3, 3), QString());
    QVERIFY(grid.cell(3, 3).isEmpty());

    const struct
    {
        int col, row;
        QString text;
    } cells[] = {{24, 24, "X"}, {25, 1, " "},  {101, 100, "M"},     {127, 127, "abc"},
                 {128, 3, "L"}, {3, 128, "x"}, {5000, 70000, "far"}};
    for (const auto &c : cells)
        grid.setCell(c.col, c.row, c.text);
    for (const auto &c : cells)
        QCOMPARE(grid.cell(c.col, c.row), c.text);
    QCOMPARE(grid.store().code(128, 3), CellBirth);
    QCOMPARE(grid.store().code(5000, 70000), CellOther);

    // Shrinking deletes nothing; growing shows the same texts again.
    grid.setCell(20, 20, QStringLiteral("kept"));
    grid.setColCount(10);
    grid.setRowCount(10);
    QCOMPARE(grid.cell(20, 20), QStringLiteral("kept"));
    grid.setColCount(30);
    grid.setRowCount(30);
    QCOMPARE(grid.cell(20, 20), QStringLiteral("kept"));
    QCOMPARE(grid.cell(24, 24), QStringLiteral("X"));

    // Negative indexes are never stored.
    grid.setCell(-1, 2, QStringLiteral("X"));
    QCOMPARE(grid.cell(-1, 2), QString());
    QCOMPARE(grid.store().code(-1, 2), CellOther);

    // Overwriting a far cell with the empty text reads back as never written.
    grid.setCell(5000, 70000, QString());
    QCOMPARE(grid.cell(5000, 70000), QString());
}

void TestStringGrid::moves_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("row 3 onto row 7") << true << 3 << 7;
    QTest::newRow("row 7 onto row 3") << true << 7 << 3;
    QTest::newRow("row 1 onto row 24") << true << 1 << 24;
    QTest::newRow("column 2 onto column 9") << false << 2 << 9;
    QTest::newRow("column 20 onto column 1") << false << 20 << 1;
    QTest::newRow("row onto itself") << true << 5 << 5;
}

// Every stored cell, the ones beyond the extent and the far ones included, must end where the
// move rule says: the moved line at `to`, the lines in between shifted by one towards `from`.
void TestStringGrid::moves()
{
    QFETCH(bool, rows);
    QFETCH(int, from);
    QFETCH(int, to);
    StringGrid grid;
    grid.setColCount(25);
    grid.setRowCount(25);
    const QList<int> lines = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 24, 25, 30, 127, 200};
    auto textOf = [](int a, int b) { return QStringLiteral("%1:%2").arg(a).arg(b); };
    for (int a : lines)
        for (int b : lines)
            grid.setCell(a, b, textOf(a, b));

    if (rows)
        grid.moveRow(from, to);
    else
        grid.moveColumn(from, to);

    auto origin = [&](int index) {
        if (index == to)
            return from;
        if (from < to && index >= from && index < to)
            return index + 1;
        if (from > to && index > to && index <= from)
            return index - 1;
        return index;
    };
    for (int a : lines) {
        for (int b = 0; b <= 30; ++b) {
            const int col = rows ? a : b;
            const int row = rows ? b : a;
            const int src = origin(b);
            const QString expected =
                lines.contains(src) ? (rows ? textOf(col, src) : textOf(src, row)) : QString();
            QCOMPARE(grid.cell(col, row), expected);
        }
    }
    // Far cells outside the moved range stay put.
    QCOMPARE(grid.cell(200, 200), textOf(200, 200));
}

void TestStringGrid::headerDrag_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("row 3 dragged to row 7") << true << 3 << 7;
    QTest::newRow("row released where it started") << true << 4 << 4;
    QTest::newRow("column 5 dragged to column 2") << false << 5 << 2;
    // The board below has 10 rows and 10 columns, all in view.
    QTest::newRow("the first row dragged to the last") << true << 1 << 10;
    QTest::newRow("the last row dragged to the first") << true << 10 << 1;
    QTest::newRow("the first column dragged to the last") << false << 1 << 10;
    QTest::newRow("the last column dragged to the first") << false << 10 << 1;
}

void TestStringGrid::headerDrag()
{
    QFETCH(bool, rows);
    QFETCH(int, from);
    QFETCH(int, to);
    GridFixture f;
    QVERIFY(f.ready);
    // Lines 1 to 10 are the board's in the direction of the drag.
    if (rows)
        f.grid->setRowCount(11);
    else
        f.grid->setColCount(11);
    for (int i = 1; i <= 10; ++i) {
        f.grid->setCell(rows ? 2 : i, rows ? i : 2, QString::number(i));
        f.grid->setCell(rows ? 40 : i, rows ? i : 40, QStringLiteral("far%1").arg(i));
    }
    const QPoint press = rows ? f.centre(0, from) : f.centre(from, 0);
    const QPoint release = rows ? f.centre(0, to) : f.centre(to, 0);
    QWidget *vp = f.grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, press);
    QTest::mouseMove(vp, release);
    QTest::mouseRelease(vp, Qt::LeftButton, {}, release);

    auto at = [&](int line, int other) {
        return rows ? f.grid->cell(other, line) : f.grid->cell(line, other);
    };
    QCOMPARE(at(to, 2), QString::number(from));
    QCOMPARE(at(to, 40), QStringLiteral("far%1").arg(from));
    if (from != to) {
        const int step = from < to ? 1 : -1;
        for (int i = from; i != to; i += step)
            QCOMPARE(at(i, 2), QString::number(i + step));
    } else {
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(at(i, 2), QString::number(i));
    }
}

void TestStringGrid::headerDragLostRelease_data()
{
    QTest::addColumn<QString>("interruption");
    QTest::newRow("a press without the release") << "press";
    QTest::newRow("the focus taken by another control") << "focus";
    QTest::newRow("another window activated") << "window";
}

// A drag whose left-button release never reaches the grid moves nothing, then or at the next
// click anywhere.
void TestStringGrid::headerDragLostRelease()
{
    QFETCH(QString, interruption);
    GridFixture f;
    QVERIFY(f.ready);
    for (int i = 1; i <= 10; ++i)
        f.grid->setCell(2, i, QString::number(i));
    QWidget *vp = f.grid->viewport();
    QTest::mousePress(vp, Qt::LeftButton, {}, f.centre(0, 3));
    QTest::mouseMove(vp, f.centre(0, 7));

    QWidget other;
    if (interruption == "press") {
        QTest::mousePress(vp, Qt::LeftButton, {}, f.centre(4, 6));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, f.centre(4, 6));
        QCOMPARE(f.grid->currentCol(), 4); // the press does what it does without a drag
        QCOMPARE(f.grid->currentRow(), 6);
    } else if (interruption == "focus") {
        f.button->setFocus();
        QTRY_VERIFY(f.button->hasFocus());
    } else {
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, f.centre(0, 7));
    QTest::mouseClick(vp, Qt::LeftButton, {}, f.centre(5, 5));
    for (int i = 1; i <= 10; ++i)
        QCOMPARE(f.grid->cell(2, i), QString::number(i));
}

void TestStringGrid::editingKeys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("keys"); // one letter per key: see below
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<int>("col"); // the current column after the keys; its row stays 4
    // Keys: E Enter, B Backspace, F F2, S Escape, _ space, x X, l x (lower case), k Cyrillic Kha,
    // c the C1 control U+0085, u the unassigned U+0378, d a lone surrogate U+D800, < Left, > Right,
    // [ Home, { Shift+Left, } Shift+Right
    QTest::newRow("typed X replaces a space") << " "
                                              << "x"
                                              << "X" << true << 3;
    QTest::newRow("typed X replaces a longer text") << "abc"
                                                    << "x"
                                                    << "X" << true << 3;
    QTest::newRow("typed space makes empty") << "X"
                                             << "_"
                                             << " " << true << 3;
    QTest::newRow("backspace leaves the empty text") << "X"
                                                     << "B"
                                                     << "" << true << 3;
    QTest::newRow("F2 then X appends") << " "
                                       << "Fx"
                                       << " X" << true << 3;
    QTest::newRow("Enter then X replaces") << "M"
                                           << "Ex"
                                           << "X" << true << 3;
    QTest::newRow("Enter closes the editor") << " "
                                             << "xE"
                                             << "X" << false << 3;
    QTest::newRow("Escape neither closes nor restores") << " "
                                                        << "xS"
                                                        << "X" << true << 3;
    QTest::newRow("Escape with editor closed does nothing") << "L"
                                                            << "S"
                                                            << "L" << false << 3;
    QTest::newRow("two letters typed") << " "
                                       << "xx"
                                       << "XX" << true << 3;
    QTest::newRow("lower-case x is typed as is") << " "
                                                 << "l"
                                                 << "x" << true << 3;
    QTest::newRow("Cyrillic Kha is typed as is") << " "
                                                 << "k" << QStringLiteral("Х") << true << 3;
    // Characters a line edit refuses once sent the grid into endless recursion.
    QTest::newRow("C1 control is stored") << " "
                                          << "c" << QString(QChar(0x85)) << true << 3;
    QTest::newRow("unassigned code point is stored") << "X"
                                                     << "u" << QString(QChar(0x378)) << true << 3;
    QTest::newRow("lone surrogate is stored") << " "
                                              << "d" << QString(QChar(0xd800)) << true << 3;
    QTest::newRow("C1 control after F2 is appended")
        << "X"
        << "Fc" << QString(QStringLiteral("X") + QChar(0x85)) << true << 3;
    // Left and Home leave the cell from the text's left edge, Right and End from its right edge,
    // or when the whole text is selected; with Shift they select.
    QTest::newRow("F2, Left: the caret moves in the cell") << "abc"
                                                           << "F<"
                                                           << "abc" << true << 3;
    QTest::newRow("F2, Right at the text's end leaves the cell") << "abc"
                                                                 << "F>"
                                                                 << "abc" << false << 4;
    QTest::newRow("Enter, Left with the whole text selected leaves the cell")
        << "abc"
        << "E<"
        << "abc" << false << 2;
    QTest::newRow("Enter, Shift+Left selects in the cell") << "abc"
                                                           << "E{"
                                                           << "abc" << true << 3;
    QTest::newRow("a selection from the start: Left collapses it in the cell")
        << "abc"
        << "F[}<"
        << "abc" << true << 3;
    QTest::newRow("a selection to the end: Right collapses it in the cell") << "abc"
                                                                            << "F{>"
                                                                            << "abc" << true << 3;
}

void TestStringGrid::editingKeys()
{
    QFETCH(QString, before);
    QFETCH(QString, keys);
    QFETCH(QString, after);
    QFETCH(bool, editing);
    QFETCH(int, col);
    GridFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(3, 4);
    f.grid->setCell(3, 4, before);
    for (QChar k : keys) {
        QWidget *target = QApplication::focusWidget();
        QVERIFY(target);
        switch (k.unicode()) {
        case 'E':
            QTest::keyClick(target, Qt::Key_Return);
            break;
        case 'B':
            QTest::keyClick(target, Qt::Key_Backspace);
            break;
        case 'F':
            QTest::keyClick(target, Qt::Key_F2);
            break;
        case 'S':
            QTest::keyClick(target, Qt::Key_Escape);
            break;
        case '_':
            QTest::keyClick(target, ' ');
            break;
        case 'x':
            QTest::keyClick(target, 'X');
            break;
        case 'l':
            QTest::keyClick(target, 'x');
            break;
        case '<':
        case '{':
            QTest::keyClick(target, Qt::Key_Left, k == '{' ? Qt::ShiftModifier : Qt::NoModifier);
            break;
        case '>':
            QTest::keyClick(target, Qt::Key_Right);
            break;
        case '}':
            QTest::keyClick(target, Qt::Key_Right, Qt::ShiftModifier);
            break;
        case '[':
            QTest::keyClick(target, Qt::Key_Home);
            break;
        case 'k':
        case 'c':
        case 'u':
        case 'd': {
            const QString text = k == 'k'   ? QStringLiteral("Х")
                                 : k == 'c' ? QString(QChar(0x85))
                                 : k == 'u' ? QString(QChar(0x378))
                                            : QString(QChar(0xd800));
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, text, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, text, Qt::NoModifier);
            break;
        }
        default:
            QFAIL(qPrintable(QStringLiteral("no key for the letter '%1'").arg(k)));
        }
    }
    QCOMPARE(f.grid->cell(3, 4), after);
    QCOMPARE(f.grid->isEditing(), editing);
    QCOMPARE(f.grid->currentCol(), col);
    QCOMPARE(f.grid->currentRow(), 4);
}

void TestStringGrid::leftRightLeaveAtTheShownEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");    // logical position
    QTest::addColumn<int>("selectTo"); // the anchor of a selection, or -1 for none
    QTest::addColumn<int>("key");      // a Qt::Key
    QTest::addColumn<bool>("leaves");
    // Left leaves from the text's left end as shown, Right from its right end: in a text whose
    // first strong character is right-to-left (Hebrew, Arabic), the logical end is on the left.
    const QString hebrew = QStringLiteral("שלום");
    const QString arabic = QStringLiteral("مرحبا");
    const QString ltrWithRtl = QStringLiteral("abc שלום");
    const QString rtlWithLatin = QStringLiteral("שלום abc");
    const QString digitsFirst = QStringLiteral("123 שלום");
    const QString rtlWithDigits = QStringLiteral("مرحبا 2024");
    QTest::newRow("Hebrew, caret at the start (shown right), Left moves in")
        << hebrew << 0 << -1 << int(Qt::Key_Left) << false;
    QTest::newRow("Hebrew, caret at the start (shown right), Right leaves")
        << hebrew << 0 << -1 << int(Qt::Key_Right) << true;
    QTest::newRow("Hebrew, caret at the end (shown left), Left leaves")
        << hebrew << 4 << -1 << int(Qt::Key_Left) << true;
    QTest::newRow("Hebrew, caret at the end (shown left), Right moves in")
        << hebrew << 4 << -1 << int(Qt::Key_Right) << false;
    QTest::newRow("Hebrew, caret inside, Left moves in")
        << hebrew << 2 << -1 << int(Qt::Key_Left) << false;
    QTest::newRow("Hebrew, caret inside, Right moves in")
        << hebrew << 2 << -1 << int(Qt::Key_Right) << false;
    QTest::newRow("Arabic, caret at the start, Left moves in")
        << arabic << 0 << -1 << int(Qt::Key_Left) << false;
    QTest::newRow("Arabic, caret at the start, Right leaves")
        << arabic << 0 << -1 << int(Qt::Key_Right) << true;
    QTest::newRow("Arabic, caret at the end, Left leaves")
        << arabic << 5 << -1 << int(Qt::Key_Left) << true;
    QTest::newRow("Arabic, caret at the end, Right moves in")
        << arabic << 5 << -1 << int(Qt::Key_Right) << false;
    // A left-to-right text keeps its ends, also around a right-to-left run.
    QTest::newRow("Latin then Hebrew, caret at the start, Left leaves")
        << ltrWithRtl << 0 << -1 << int(Qt::Key_Left) << true;
    QTest::newRow("Latin then Hebrew, caret at the start, Right moves in")
        << ltrWithRtl << 0 << -1 << int(Qt::Key_Right) << false;
    QTest::newRow("Latin then Hebrew, caret at the end, Right leaves")
        << ltrWithRtl << 8 << -1 << int(Qt::Key_Right) << true;
    QTest::newRow("Latin then Hebrew, caret at the end, Left moves in")
        << ltrWithRtl << 8 << -1 << int(Qt::Key_Left) << false;
    QTest::newRow("Hebrew then Latin, caret at the start, Right leaves")
        << rtlWithLatin << 0 << -1 << int(Qt::Key_Right) << true;
    QTest::newRow("Hebrew then Latin, caret at the start, Left moves in")
        << rtlWithLatin << 0 << -1 << int(Qt::Key_Left) << false;
    QTest::newRow("Hebrew then Latin, caret at the end, Left leaves")
        << rtlWithLatin << 8 << -1 << int(Qt::Key_Left) << true;
    QTest::newRow("Hebrew then Latin, caret at the end, Right moves in")
        << rtlWithLatin << 8 << -1 << int(Qt::Key_Right) << false;
    // Digits are weak: the first strong character, Hebrew, makes the text right-to-left.
    QTest::newRow("digits then Hebrew, caret at the start, Right leaves")
        << digitsFirst << 0 << -1 << int(Qt::Key_Right) << true;
    QTest::newRow("digits then Hebrew, caret at the end, Left leaves")
        << digitsFirst << 8 << -1 << int(Qt::Key_Left) << true;
    QTest::newRow("digits then Hebrew, caret at the end, Right moves in")
        << digitsFirst << 8 << -1 << int(Qt::Key_Right) << false;
    QTest::newRow("Arabic then digits, caret at the end, Left leaves")
        << rtlWithDigits << 10 << -1 << int(Qt::Key_Left) << true;
    QTest::newRow("Arabic then digits, caret at the start, Left moves in")
        << rtlWithDigits << 0 << -1 << int(Qt::Key_Left) << false;
    QTest::newRow("digits only, caret at the start, Left leaves")
        << QStringLiteral("2024") << 0 << -1 << int(Qt::Key_Left) << true;
    // The whole text selected still leaves either way; a part selected stays.
    QTest::newRow("Hebrew, whole text selected, Left leaves")
        << hebrew << 4 << 0 << int(Qt::Key_Left) << true;
    QTest::newRow("Hebrew, whole text selected, Right leaves")
        << hebrew << 0 << 4 << int(Qt::Key_Right) << true;
    QTest::newRow("Hebrew, a selection to the end, Right stays in the cell")
        << hebrew << 4 << 2 << int(Qt::Key_Right) << false;
    // Home and End keep to the logical start and end in any text.
    QTest::newRow("Hebrew, caret at the start, Home leaves")
        << hebrew << 0 << -1 << int(Qt::Key_Home) << true;
    QTest::newRow("Hebrew, caret at the end, Home moves in")
        << hebrew << 4 << -1 << int(Qt::Key_Home) << false;
    QTest::newRow("Hebrew, caret at the end, End leaves")
        << hebrew << 4 << -1 << int(Qt::Key_End) << true;
    QTest::newRow("Hebrew, caret at the start, End moves in")
        << hebrew << 0 << -1 << int(Qt::Key_End) << false;
    QTest::newRow("Hebrew, a selection from the start, Left stays in the cell")
        << hebrew << 0 << 2 << int(Qt::Key_Left) << false;
}

// The cell editor against a QLineEdit: where the editor leaves the cell, the line edit's caret
// has nowhere to go by that key, and where it stays, the line edit's caret moves.
void TestStringGrid::leftRightLeaveAtTheShownEnds()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, selectTo);
    QFETCH(int, key);
    QFETCH(bool, leaves);
    GridFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(3, 4);
    f.grid->setCell(3, 4, text);
    QTest::keyClick(f.grid, Qt::Key_F2);
    QVERIFY(f.grid->isEditing());
    LineEditor *editor = f.grid->editor();
    QVERIFY(editor);
    if (selectTo >= 0)
        editor->setSelection(selectTo, caret - selectTo);
    else
        editor->setCursorPosition(caret);
    QCOMPARE(editor->cursorPosition(), caret);
    QTest::keyClick(editor, Qt::Key(key));
    QCOMPARE(f.grid->isEditing(), !leaves);
    // Home and End go to the first and last column from a column in between.
    const int leftTo = key == Qt::Key_Home ? 1 : 2;
    const int rightTo = key == Qt::Key_End ? f.grid->ColCount() - 1 : 4;
    const bool rightward = key == Qt::Key_Right || key == Qt::Key_End;
    QCOMPARE(f.grid->currentCol(), leaves ? (rightward ? rightTo : leftTo) : 3);
    QCOMPARE(f.grid->currentRow(), 4);
    QCOMPARE(f.grid->cell(3, 4), text);

    if (selectTo >= 0)
        return; // a selection's keys differ between the keyboard schemes, not the rule
    QLineEdit line(text);
    line.setCursorPosition(caret);
    QTest::keyClick(&line, Qt::Key(key));
    QCOMPARE(line.cursorPosition() == caret, leaves);
}

void TestStringGrid::editorStoresEveryChange()
{
    GridFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(2, 2);
    QTest::keyClick(f.grid, 'X');
    QVERIFY(f.grid->isEditing());
    QCOMPARE(f.grid->cell(2, 2), QStringLiteral("X"));
    QTest::keyClick(f.grid->editor(), 'Y');
    QCOMPARE(f.grid->cell(2, 2), QStringLiteral("XY"));
    // A long paste is stored whole.
    const QString longText(5000, QChar(0x416));
    f.grid->editor()->insert(longText);
    QCOMPARE(f.grid->cell(2, 2), QStringLiteral("XY") + longText);
    // Moving to another cell closes the editor and keeps the text.
    QTest::keyClick(f.grid->editor(), Qt::Key_Down);
    QVERIFY(!f.grid->isEditing());
    QCOMPARE(f.grid->currentRow(), 3);
    QCOMPARE(f.grid->cell(2, 2), QStringLiteral("XY") + longText);
}

void TestStringGrid::editorFocusReasons()
{
    GridFixture f;
    QVERIFY(f.ready);
    QTest::keyClick(f.grid, 'X');
    QVERIFY(f.grid->isEditing());
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(f.grid->editor(), &popup);
    QVERIFY(f.grid->isEditing());
    QFocusEvent modal(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(f.grid->editor(), &modal);
    QVERIFY(f.grid->isEditing());
    // Leaving the grid closes the editor; the text stays as typed.
    QTest::keyClick(f.grid->editor(), Qt::Key_Tab);
    QTRY_VERIFY(f.button->hasFocus());
    QVERIFY(!f.grid->isEditing());
    QCOMPARE(f.grid->cell(1, 1), QStringLiteral("X"));
}

void TestStringGrid::commandWritesOpenCell_data()
{
    QTest::addColumn<QString>("open"); // how the editor opens: a typed character or F2 on "X"
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shown"); // what the editor shows after the command
    QTest::addColumn<QString>("typed"); // the cell after 'Y' is typed then
    QTest::newRow("a write over a typed X") << "typed"
                                            << "write M"
                                            << "M"
                                            << "Y";
    QTest::newRow("a code written over a typed X") << "typed"
                                                   << "code empty"
                                                   << " "
                                                   << "Y";
    QTest::newRow("a board pass over F2's caret") << "F2"
                                                  << "step"
                                                  << " "
                                                  << "Y";
    // The editor's text is the store's: nothing is rewritten, so the caret stays after the X.
    QTest::newRow("the same text written again") << "typed"
                                                 << "write X"
                                                 << "X"
                                                 << "XY";
    QTest::newRow("a write elsewhere") << "typed"
                                       << "write next cell"
                                       << "X"
                                       << "XY";
}

// A command that rewrites the open cell selects the editor's new text, so the next key replaces
// it, as when the editor opens with Enter.
void TestStringGrid::commandWritesOpenCell()
{
    QFETCH(QString, open);
    QFETCH(QString, command);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    GridFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(5, 5);
    if (open == "F2") {
        f.grid->setCell(5, 5, QStringLiteral("X"));
        QTest::keyClick(f.grid, Qt::Key_F2);
    } else {
        QTest::keyClick(f.grid, 'X');
    }
    QVERIFY(f.grid->isEditing());
    if (command == "write M")
        f.grid->setCell(5, 5, QStringLiteral("M"));
    else if (command == "code empty")
        f.grid->store().setCode(5, 5, CellEmpty);
    else if (command == "step")
        Board(f.grid->store()).step(24, 24); // a lone X dies
    else if (command == "write X")
        f.grid->setCell(5, 5, QStringLiteral("X"));
    else if (command == "write next cell")
        f.grid->setCell(6, 5, QStringLiteral("M"));
    else
        QFAIL("unknown command");
    QVERIFY(f.grid->isEditing());
    QCOMPARE(f.grid->editor()->text(), shown);
    QCOMPARE(f.grid->cell(5, 5), shown);
    QTest::keyClick(f.grid->editor(), 'Y');
    QCOMPARE(f.grid->cell(5, 5), typed);
    QCOMPARE(f.grid->editor()->text(), typed);
}

void TestStringGrid::currentCellStaysInPlayingField()
{
    GridFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(0, 0);
    QCOMPARE(f.grid->currentCol(), 1);
    QCOMPARE(f.grid->currentRow(), 1);
    QTest::keyClick(f.grid, Qt::Key_Up);
    QTest::keyClick(f.grid, Qt::Key_Left);
    QCOMPARE(f.grid->currentCol(), 1);
    QCOMPARE(f.grid->currentRow(), 1);
    QTest::keyClick(f.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.grid->currentCol(), 24);
    QCOMPARE(f.grid->currentRow(), 24);
    QVERIFY(!f.grid->cellRect(24, 24).isEmpty()); // scrolled into view
    QTest::keyClick(f.grid, Qt::Key_Right);
    QTest::keyClick(f.grid, Qt::Key_Down);
    QCOMPARE(f.grid->currentCol(), 24);
    QCOMPARE(f.grid->currentRow(), 24);
    // Header cells are not reachable by a click either.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(f.grid->currentCol(), 24);
}

void TestStringGrid::shrinkMovesCurrentCell()
{
    GridFixture f;
    QVERIFY(f.ready);
    f.grid->setCurrentCell(20, 3);
    QTest::keyClick(f.grid, 'X');
    QVERIFY(f.grid->isEditing());
    f.grid->setColCount(10);
    QCOMPARE(f.grid->currentCol(), 9);
    QCOMPARE(f.grid->currentRow(), 3);
    QVERIFY(!f.grid->isEditing());
    QVERIFY(!f.grid->cellRect(9, 3).isEmpty());
    QCOMPARE(f.grid->cell(20, 3), QStringLiteral("X"));
    // A current cell inside the new extent stays where it is, and so does its editor.
    QTest::keyClick(f.grid, 'X');
    f.grid->setRowCount(10);
    QCOMPARE(f.grid->currentRow(), 3);
    QVERIFY(f.grid->isEditing());
}

void TestStringGrid::mouseSelectsAndEdits()
{
    GridFixture f;
    QVERIFY(f.ready);
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.centre(4, 6));
    QCOMPARE(f.grid->currentCol(), 4);
    QCOMPARE(f.grid->currentRow(), 6);
    QVERIFY(!f.grid->isEditing());
    f.grid->setCell(4, 6, QStringLiteral("abc"));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.centre(4, 6));
    QVERIFY(f.grid->isEditing());
    QCOMPARE(f.grid->editor()->selectedText(), QStringLiteral("abc"));
    // A click on another cell closes the editor there and moves on.
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.centre(7, 2));
    QVERIFY(!f.grid->isEditing());
    QCOMPARE(f.grid->currentCol(), 7);
    QCOMPARE(f.grid->cell(4, 6), QStringLiteral("abc"));
}

// Each count is taken once the paint system has caught up with everything asked of it (see
// PaintCounter::settle()), so that a repaint too many fails, however late it comes.
void TestStringGrid::writesRepaintOnceAfterReturn()
{
    GridFixture f;
    QVERIFY(f.ready);
    f.grid->setColCount(101);
    f.grid->setRowCount(101);
    PaintCounter counter(f.grid->viewport());
    QVERIFY(counter.settle());
    counter.reset();
    for (int c = 1; c <= 100; ++c)
        for (int r = 1; r <= 100; ++r)
            f.grid->store().setCode(c, r, (c + r) % 3 ? CellEmpty : CellLive);
    QCOMPARE(counter.paints, 0);
    QVERIFY(counter.settle());
    QCOMPARE(counter.paints, 1);

    // Only the area that changed is repainted.
    counter.reset();
    f.grid->store().setCode(2, 3, CellBirth);
    f.grid->store().setCode(3, 3, CellBirth);
    QVERIFY(counter.settle());
    QCOMPARE(counter.paints, 1);
    QVERIFY(counter.region.boundingRect().contains(f.grid->cellRect(2, 3)));
    QVERIFY(!counter.region.boundingRect().contains(f.grid->cellRect(8, 8)));

    // Two distant changes repaint two cells, not the area between them.
    counter.reset();
    f.grid->store().setCode(2, 2, CellLive);
    f.grid->store().setCode(15, 13, CellLive);
    QVERIFY(counter.settle());
    QCOMPARE(counter.paints, 1);
    QVERIFY(counter.region.contains(f.grid->cellRect(15, 13)));
    QVERIFY(counter.region.contains(f.grid->cellRect(2, 2)));
    QVERIFY(!counter.region.intersects(f.grid->cellRect(8, 7)));

    // Writing the text a cell already holds repaints nothing.
    counter.reset();
    f.grid->store().setCode(2, 3, CellBirth);
    f.grid->setCell(15, 13, QStringLiteral("X"));
    QVERIFY(counter.settle());
    QCOMPARE(counter.paints, 0);
}

// The images of texts that are no code are kept for what a cell shows of them, within the
// cache's bounds, and given back once the board holds no such text.
void TestStringGrid::glyphCacheFollowsTheBoard()
{
    GridFixture f;
    QVERIFY(f.ready);
    const auto paintAll = [&] { f.grid->viewport()->grab(); };
    const QString longText(200000, QChar(u'a'));

    // Edits past what a cell shows make no new image.
    for (int i = 0; i < 200; ++i) {
        f.grid->setCell(3, 4, longText + QString::number(i));
        paintAll();
    }
    QCOMPARE(f.grid->glyphCacheUse().entries, 1);

    // Edits at its start make one image each, and each costs a cell's image and a short key.
    for (int i = 0; i < 200; ++i) {
        f.grid->setCell(3, 4, QString::number(i) + longText);
        paintAll();
    }
    const QImage image = f.grid->viewport()->grab(f.grid->cellRect(3, 4)).toImage();
    const qsizetype perEntry =
        image.sizeInBytes() + qsizetype(2 * 20) * qsizetype(sizeof(QChar)) + 64;
    StringGrid::GlyphCacheUse use = f.grid->glyphCacheUse();
    QCOMPARE(use.entries, 201);
    QVERIFY2(use.bytes <= use.entries * perEntry, qPrintable(QString::number(use.bytes)));

    // Many different texts stay within the bounds, by entries and by bytes.
    for (int round = 0; round < 8; ++round) {
        for (int c = 1; c <= 20; ++c)
            for (int r = 1; r <= 19; ++r)
                f.grid->setCell(c, r, QStringLiteral("%1.%2.%3").arg(round).arg(c).arg(r));
        paintAll();
    }
    use = f.grid->glyphCacheUse();
    QVERIFY(use.entries > 0);
    QVERIFY(use.entries <= StringGrid::MaxGlyphs);
    QVERIFY2(use.bytes <= StringGrid::MaxGlyphBytes, qPrintable(QString::number(use.bytes)));

    // A board of codes only keeps no image of other texts.
    for (int c = 1; c <= 24; ++c)
        for (int r = 1; r <= 24; ++r)
            f.grid->store().setCode(c, r, CellEmpty);
    QTRY_COMPARE(f.grid->glyphCacheUse().entries, 0);
    QCOMPARE(f.grid->glyphCacheUse().bytes, 0);
}

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
