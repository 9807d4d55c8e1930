// Fuzzes the board grid as the user and the program drive it: keys, clicks and header drags on a
// shown grid, mixed with cell writes, moves, extent and size changes. A shadow of the stored
// texts follows every operation whose effect is known; after each one the grid must hold exactly
// the shadow's texts, keep its current cell on a playing cell inside the extent, show the
// current cell's text in an open editor and keep every invariant of its cell store.
//
// Input: a setup byte pair (window size), then operations until the input ends.

#include "fuzzsupport.h"
#include "toolkit/stringgrid.h"

#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <utility>

namespace {

using Cell = std::pair<int, int>; // (column, row)

// The end of an input compares every cell below this index in both directions (setCell reaches
// 130); beyond it, the cells the shadow knows.
constexpr int CheckedSpan = 136;
constexpr int MaxOps = 96;

// Where a row (column) at index i ends up when the one at `from` moves to `to`.
int movedIndex(int i, int from, int to)
{
    if (i == from)
        return to;
    if (from < to && i > from && i <= to)
        return i - 1;
    if (from > to && i >= to && i < from)
        return i + 1;
    return i;
}

// The texts the grid must hold: only non-empty ones are kept, the empty text is "never written".
class Shadow
{
public:
    QString at(int col, int row) const
    {
        const auto it = m_cells.find({col, row});
        return it == m_cells.end() ? QString() : it->second;
    }
    void set(int col, int row, const QString &text)
    {
        if (col < 0 || row < 0)
            return;
        if (text.isEmpty())
            m_cells.erase({col, row});
        else
            m_cells[{col, row}] = text;
    }
    Shadow moved(bool rows, int from, int to) const
    {
        if (from < 0 || to < 0 || from == to)
            return *this;
        Shadow out;
        for (const auto &[cell, text] : m_cells) {
            const auto [col, row] = cell;
            if (rows)
                out.m_cells[{col, movedIndex(row, from, to)}] = text;
            else
                out.m_cells[{movedIndex(col, from, to), row}] = text;
        }
        return out;
    }
    const std::map<Cell, QString> &cells() const { return m_cells; }

private:
    std::map<Cell, QString> m_cells;
};

QByteArray cellName(int col, int row)
{
    return "(" + QByteArray::number(col) + ", " + QByteArray::number(row) + ")";
}

struct Harness
{
    QWidget window;
    QVBoxLayout *layout = nullptr;
    QPushButton *button = nullptr; // where Tab and a click take the focus out of the grid
    StringGrid *grid = nullptr;
    Shadow shadow;
    const char *op = "setup"; // the running operation, for failure messages

    Harness()
    {
        layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        button = new QPushButton(QStringLiteral("b"), &window);
        layout->addWidget(button);
        window.resize(510, 420);
        fuzz::showActive(&window);
    }

    // A fresh grid for each input, set up as the main window's board at start.
    void newGrid(int width, int height)
    {
        delete grid;
        shadow = Shadow();
        QGuiApplication::clipboard()->clear();
        grid = new StringGrid(&window);
        layout->insertWidget(0, grid);
        grid->setColCount(25);
        grid->setRowCount(25);
        grid->setDefaultColWidth(20);
        grid->setDefaultRowHeight(20);
        grid->setFontHeight(-19);
        window.resize(width, height);
        window.activateWindow();
        grid->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }

    [[noreturn]] void fail(const char *what, const QByteArray &detail = {}) const
    {
        fuzz::fail(what, QByteArray("after ") + op + (detail.isEmpty() ? "" : ": ") + detail);
    }

    void checkCell(int col, int row) const
    {
        const QString got = grid->cell(col, row);
        const QString want = shadow.at(col, row);
        if (got != want)
            fail("a stored text differs from what was written or moved there",
                 "cell " + cellName(col, row) + " holds \"" + fuzz::escaped(got) +
                     "\", expected \"" + fuzz::escaped(want) + "\"");
    }

    void check(bool full) const
    {
        QString broken;
        if (!grid->store().checkInvariants(&broken))
            fail("the cell store broke an invariant", broken.toUtf8());
        const int cols = grid->ColCount();
        const int rows = grid->RowCount();
        const int col = grid->currentCol();
        const int row = grid->currentRow();
        if (col < 1 || col > cols - 1 || row < 1 || row > rows - 1)
            fail("the current cell left the playing field",
                 "current " + cellName(col, row) + " in a grid of " + QByteArray::number(cols) +
                     " x " + QByteArray::number(rows));
        if (grid->isEditing() && grid->editor()->text() != grid->cell(col, row))
            fail("the open editor does not show the current cell's text",
                 "editor \"" + fuzz::escaped(grid->editor()->text()) + "\", cell " +
                     cellName(col, row) + " \"" + fuzz::escaped(grid->cell(col, row)) + "\"");
        // Every text of the shadow must be held, and every text the grid holds must be the
        // shadow's. The full sweep of the store runs at the end of an input; after each
        // operation a stray text is looked for where the user acts: the shown cells and the
        // current cell's row and column.
        for (const auto &[cell, text] : shadow.cells())
            checkCell(cell.first, cell.second);
        const auto sweep = [&](int c0, int c1, int r0, int r1) {
            for (int c = c0; c < c1; ++c)
                for (int r = r0; r < r1; ++r)
                    if (!grid->cell(c, r).isEmpty())
                        checkCell(c, r);
        };
        if (full) {
            sweep(0, CheckedSpan, 0, CheckedSpan);
            return;
        }
        const int shownCols = grid->viewport()->width() / (grid->DefaultColWidth() + 1) + 1;
        const int shownRows = grid->viewport()->height() / (grid->DefaultRowHeight() + 1) + 1;
        const int left = grid->leftCol();
        const int top = grid->topRow();
        const int right = std::min(cols, left + shownCols);
        const int bottom = std::min(rows, top + shownRows);
        sweep(0, 1, 0, bottom);
        sweep(left, right, 0, bottom);
        sweep(0, right, 0, 1);
        sweep(col, col + 1, 0, rows);
        sweep(0, cols, row, row + 1);
    }

    // Whether the grid holds exactly the texts of `candidate` at every cell either shadow knows.
    bool holds(const Shadow &candidate) const
    {
        for (const auto &[cell, text] : candidate.cells())
            if (grid->cell(cell.first, cell.second) != text)
                return false;
        for (const auto &[cell, text] : shadow.cells())
            if (candidate.at(cell.first, cell.second).isEmpty() &&
                !grid->cell(cell.first, cell.second).isEmpty())
                return false;
        return true;
    }

    QWidget *focusTarget() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w : grid;
    }
};

Harness *harness = nullptr;

// ---------------------------------------------------------------------------------------------
// Input decoding

int readIndex(fuzz::Reader &in)
{
    const std::uint8_t kind = in.u8();
    if (kind < 200)
        return in.u8() % 131;
    switch (kind % 8) {
    case 0:
        return INT_MAX;
    case 1:
        return INT_MAX - 1;
    case 2:
        return 127 + in.u8() % 3; // the edge of the grid's dense store
    case 3:
        return 1 << 20;
    case 4:
        return -1 - in.u8() % 2;
    case 5:
        return INT_MIN;
    default:
        return static_cast<int>(in.u16());
    }
}

QString readText(fuzz::Reader &in)
{
    switch (in.u8() % 10) {
    case 0:
        return QStringLiteral("X");
    case 1:
        return QStringLiteral(" ");
    case 2:
        return QStringLiteral("L");
    case 3:
        return QStringLiteral("M");
    case 4:
        return QString();
    case 5: {
        // A long text: a piece of the input repeated.
        const std::size_t length = 1 + in.u8() % 8;
        const bool utf16 = in.u8() & 1;
        const QString piece = in.text(length, utf16);
        return piece.repeated(1 + in.u16() % 4000);
    }
    case 6: {
        QString controls;
        for (int i = in.u8() % 6; i >= 0; --i)
            controls.append(QChar(static_cast<char16_t>(in.u8() % 0x21)));
        return controls;
    }
    default: {
        const std::size_t length = in.u8() % 40;
        const bool utf16 = in.u8() & 1;
        return in.text(length, utf16);
    }
    }
}

// A typed character: Latin, Cyrillic or any code point.
QString readTypedText(fuzz::Reader &in)
{
    switch (in.u8() % 4) {
    case 0:
        return QString(QChar(static_cast<char16_t>(0x20 + in.u8() % 0x5f)));
    case 1:
        return QString(QChar(static_cast<char16_t>(0x400 + in.u8())));
    case 2:
        return QString(QChar(static_cast<char16_t>(in.u16())));
    default: {
        const char32_t ucs4 = 0x10000 + (in.u32() % 0x100000);
        return QString::fromUcs4(&ucs4, 1);
    }
    }
}

Qt::Key keyForText(const QString &text)
{
    const char32_t first = text.toUcs4().value(0);
    if (first == 0x20)
        return Qt::Key_Space;
    if (first > 0x20 && first < 0xd800)
        return static_cast<Qt::Key>(QChar::toUpper(first));
    return Qt::Key_unknown;
}

// Whether typing text must store it: every character of code 32 or above except DEL and the C1
// controls (whose status no rule settles), and nothing that is not a whole character.
bool mustBeStored(const QString &text)
{
    const QList<uint> ucs4 = text.toUcs4();
    if (ucs4.isEmpty())
        return false;
    for (const char32_t c : ucs4)
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
            return false;
    return true;
}

QString afterInsert(const LineEditor *edit, const QString &s)
{
    const QString text = edit->text();
    if (edit->hasSelectedText()) {
        const qsizetype start = edit->selectionStart();
        return text.left(start) + s + text.mid(start + edit->selectedText().size());
    }
    const qsizetype caret = edit->cursorPosition();
    return text.left(caret) + s + text.mid(caret);
}

Qt::KeyboardModifiers readModifiers(fuzz::Reader &in)
{
    static const Qt::KeyboardModifiers mods[] = {
        Qt::NoModifier,      Qt::NoModifier,    Qt::NoModifier,
        Qt::ControlModifier, Qt::ShiftModifier, Qt::ControlModifier | Qt::ShiftModifier,
        Qt::AltModifier,     Qt::MetaModifier};
    return mods[in.u8() % std::size(mods)];
}

void sendKey(QWidget *target, Qt::Key key, const QString &text, Qt::KeyboardModifiers mods)
{
    QTest::sendKeyEvent(QTest::Press, target, key, text, mods);
    QTest::sendKeyEvent(QTest::Release, target, key, text, mods);
}

// A viewport point: in some cell by its place on screen (header, playing, beyond the last), or
// anywhere near the viewport. A press only reaches the viewport inside it; a move or release
// during a drag goes to it wherever the pointer is.
QPoint readPoint(fuzz::Reader &in, bool inside)
{
    const StringGrid *grid = harness->grid;
    const int cw = grid->DefaultColWidth() + 1;
    const int rh = grid->DefaultRowHeight() + 1;
    const QSize vp = grid->viewport()->size();
    QPoint p;
    if (in.u8() % 4 != 0) {
        const int i = in.u8() % (vp.width() / cw + 3);
        const int j = in.u8() % (vp.height() / rh + 3);
        const int dx = in.u8() % cw;
        const int dy = in.u8() % rh;
        p = QPoint(i * cw + dx, j * rh + dy);
    } else {
        const int x = in.inRange(-20, vp.width() + 60);
        const int y = in.inRange(-20, vp.height() + 60);
        p = QPoint(x, y);
    }
    if (inside)
        p = QPoint(std::clamp(p.x(), 0, std::max(0, vp.width() - 1)),
                   std::clamp(p.y(), 0, std::max(0, vp.height() - 1)));
    // QTest takes the null point for "the centre".
    return p.isNull() ? QPoint(1, 0) : p;
}

// ---------------------------------------------------------------------------------------------
// Operations

enum class KeyKind
{
    Typing,     // may change the current cell's text, and only that
    Navigation, // changes no text
};

void keyOperation(fuzz::Reader &in)
{
    StringGrid *grid = harness->grid;
    QWidget *target = harness->focusTarget();
    const bool onGrid = target == grid;
    const bool onEditor = target == grid->editor();
    const bool editing = grid->isEditing();
    const int col = grid->currentCol();
    const int row = grid->currentRow();
    const QString before = grid->cell(col, row);

    Qt::Key key = Qt::Key_unknown;
    QString text;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    KeyKind kind = KeyKind::Navigation;
    std::optional<QString> expected; // the current cell's text afterwards, when a rule says

    const std::uint8_t choice = in.u8() % 8;
    if (choice < 3) {
        harness->op = "typing a character";
        text = readTypedText(in);
        key = keyForText(text);
        // Shift comes with capitals, the keypad flag with its digits; with Alt or Meta the key is
        // a shortcut, not typing.
        static const Qt::KeyboardModifiers typingMods[] = {
            Qt::NoModifier,    Qt::NoModifier,  Qt::NoModifier,
            Qt::ShiftModifier, Qt::NoModifier,  Qt::KeypadModifier,
            Qt::ShiftModifier, Qt::AltModifier, Qt::MetaModifier};
        mods = typingMods[in.u8() % std::size(typingMods)];
        kind = KeyKind::Typing;
        if (mustBeStored(text) && !(mods & (Qt::AltModifier | Qt::MetaModifier))) {
            if (onGrid && !editing)
                expected = text; // the editor opens with the text selected and takes the key
            else if (onEditor && editing)
                expected = afterInsert(grid->editor(), text);
        }
    } else if (choice == 3) {
        harness->op = "Backspace or Delete";
        const bool backspace = in.u8() & 1;
        key = backspace ? Qt::Key_Backspace : Qt::Key_Delete;
        text = backspace ? QStringLiteral("\b") : QStringLiteral("\x7f");
        mods = readModifiers(in);
        kind = KeyKind::Typing;
        if (backspace && onGrid && !editing && mods == Qt::NoModifier)
            expected = QString();
    } else if (choice == 4) {
        harness->op = "an editing shortcut";
        static const std::pair<Qt::Key, Qt::KeyboardModifiers> shortcuts[] = {
            {Qt::Key_A, Qt::ControlModifier},
            {Qt::Key_C, Qt::ControlModifier},
            {Qt::Key_X, Qt::ControlModifier},
            {Qt::Key_V, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier},
            {Qt::Key_Y, Qt::ControlModifier},
            {Qt::Key_K, Qt::ControlModifier},
            {Qt::Key_U, Qt::ControlModifier},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_Insert, Qt::ShiftModifier},
            {Qt::Key_Delete, Qt::ShiftModifier},
            {Qt::Key_Insert, Qt::ControlModifier}};
        const auto &s = shortcuts[in.u8() % std::size(shortcuts)];
        key = s.first;
        mods = s.second;
        if (key >= Qt::Key_A && key <= Qt::Key_Z)
            text = QString(QChar(static_cast<char16_t>(key - Qt::Key_A + 1)));
        kind = KeyKind::Typing;
    } else {
        harness->op = "a navigation or command key";
        static const Qt::Key keys[] = {
            Qt::Key_Up,  Qt::Key_Down,   Qt::Key_Left,     Qt::Key_Right,   Qt::Key_Home,
            Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Return,  Qt::Key_Enter,
            Qt::Key_F2,  Qt::Key_Escape, Qt::Key_Tab,      Qt::Key_Backtab, Qt::Key_F5};
        key = keys[in.u8() % std::size(keys)];
        mods = readModifiers(in);
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            text = QStringLiteral("\r");
        else if (key == Qt::Key_Tab)
            text = QStringLiteral("\t");
        else if (key == Qt::Key_Escape)
            text = QStringLiteral("\x1b");
        if (key == Qt::Key_Backtab)
            mods |= Qt::ShiftModifier;
    }

    fuzz::trace(QByteArray(harness->op) + ": key " + QByteArray::number(key, 16) + " mods " +
                QByteArray::number(mods.toInt(), 16) + " text \"" + fuzz::escaped(text) + "\" to " +
                target->metaObject()->className() + (editing ? " (editing)" : ""));
    sendKey(target, key, text, mods);

    const int newCol = grid->currentCol();
    const int newRow = grid->currentRow();
    if (kind == KeyKind::Typing && (onGrid || onEditor)) {
        if (newCol != col || newRow != row)
            harness->fail("an editing key moved the current cell",
                          cellName(col, row) + " -> " + cellName(newCol, newRow));
        // Typing may change the current cell and nothing else.
        harness->shadow.set(col, row, grid->cell(col, row));
        if (expected && grid->cell(col, row) != *expected)
            harness->fail("a typed key did not give the text it must",
                          "cell " + cellName(col, row) + " was \"" + fuzz::escaped(before) +
                              "\", typed \"" + fuzz::escaped(text) + "\" (key " +
                              QByteArray::number(key, 16) + "), holds \"" +
                              fuzz::escaped(grid->cell(col, row)) + "\", expected \"" +
                              fuzz::escaped(*expected) + "\"");
        if (expected && !grid->isEditing())
            harness->fail("typing into a cell did not leave its editor open");
        return;
    }

    // What the keys of the editing rules do; other combinations only must keep the texts.
    if (mods != Qt::NoModifier)
        return;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onGrid && !editing) {
            if (!grid->isEditing())
                harness->fail("Enter did not open the editor");
            if (!before.isEmpty() && grid->editor()->selectedText() != before)
                harness->fail("Enter did not select the whole text in the editor");
        } else if (onEditor && editing && grid->isEditing()) {
            harness->fail("Enter did not close the editor");
        }
        break;
    case Qt::Key_F2:
        if (onGrid && !editing) {
            const LineEditor *e = grid->editor();
            if (!grid->isEditing() || e->hasSelectedText() || e->cursorPosition() != before.size())
                harness->fail("F2 did not open the editor with the caret after the text");
        }
        break;
    case Qt::Key_Escape:
        if ((onGrid || onEditor) && grid->isEditing() != editing)
            harness->fail("Escape opened or closed the editor");
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (onGrid) {
            const int wantCol = std::clamp(col + (key == Qt::Key_Right) - (key == Qt::Key_Left), 1,
                                           grid->ColCount() - 1);
            const int wantRow = std::clamp(row + (key == Qt::Key_Down) - (key == Qt::Key_Up), 1,
                                           grid->RowCount() - 1);
            if (newCol != wantCol || newRow != wantRow)
                harness->fail("an arrow key did not move to the neighbouring cell",
                              cellName(col, row) + " -> " + cellName(newCol, newRow) +
                                  ", expected " + cellName(wantCol, wantRow));
        }
        if (editing && (newCol != col || newRow != row) && grid->isEditing())
            harness->fail("moving to another cell left the editor open");
        break;
    case Qt::Key_Tab:
        if ((onGrid || onEditor) && grid->isEditing())
            harness->fail("Tab left the grid with the editor open");
        break;
    default:
        break;
    }
}

void clickOperation(fuzz::Reader &in)
{
    StringGrid *grid = harness->grid;
    QWidget *vp = grid->viewport();
    const QPoint pos = readPoint(in, true);
    const std::uint8_t how = in.u8() % 8;
    const Qt::MouseButton button = how == 6 ? Qt::RightButton : Qt::LeftButton;
    const bool doubleClick = how == 7;
    harness->op = doubleClick ? "a double click" : "a mouse click";

    // The click goes to whatever is under the pointer: the open editor covers its cell.
    QWidget *target = vp->childAt(pos);
    const QPoint local = target ? target->mapFrom(vp, pos) : pos;
    if (!target)
        target = vp;
    const bool editing = grid->isEditing();
    const int col = grid->currentCol();
    const int row = grid->currentRow();
    int hitCol = -1;
    int hitRow = -1;
    const bool onCell = target == vp && grid->cellAt(pos, &hitCol, &hitRow);

    QTest::mouseClick(target, button, Qt::NoModifier, local);
    if (doubleClick) {
        QTest::mouseDClick(target, button, Qt::NoModifier, local);
        QTest::mouseRelease(target, button, Qt::NoModifier, local);
    }

    if (button != Qt::LeftButton || doubleClick || !onCell || hitCol < 1 || hitRow < 1)
        return;
    if (grid->currentCol() != hitCol || grid->currentRow() != hitRow)
        harness->fail("a click on a playing cell did not make it current",
                      "clicked " + cellName(hitCol, hitRow) + ", current " +
                          cellName(grid->currentCol(), grid->currentRow()));
    if (hitCol == col && hitRow == row && !editing) {
        const QString text = grid->cell(col, row);
        if (!grid->isEditing() || (!text.isEmpty() && grid->editor()->selectedText() != text))
            harness->fail("a click on the current cell did not open its editor, text selected");
    } else if ((hitCol != col || hitRow != row) && grid->isEditing()) {
        harness->fail("a click on another cell left the editor open");
    }
}

void dragOperation(fuzz::Reader &in)
{
    StringGrid *grid = harness->grid;
    QWidget *vp = grid->viewport();
    bool rows = in.u8() & 1;
    harness->op = "a header drag";
    const int cw = grid->DefaultColWidth() + 1;
    const int rh = grid->DefaultRowHeight() + 1;

    // A header cell: along the header strip by its place on screen, anywhere within the cell.
    const int across = in.u8();
    const int line = 1 + in.u8() % ((rows ? vp->height() / rh : vp->width() / cw) + 2);
    const int along = in.u8();
    QPoint press = rows ? QPoint(across % cw, line * rh + along % rh)
                        : QPoint(line * cw + along % cw, across % rh);
    if (in.u8() % 8 == 0)
        press = readPoint(in, true);
    press = QPoint(std::clamp(press.x(), 0, std::max(0, vp->width() - 1)),
                   std::clamp(press.y(), 0, std::max(0, vp->height() - 1)));
    if (press.isNull())
        press = QPoint(0, 1);

    // The row or column that the press takes: a press on a row's header cell drags that row,
    // one on a column's header cell that column, wherever the input meant to press.
    int from = -1;
    int c = 0;
    int r = 0;
    if (grid->cellAt(press, &c, &r)) {
        if (c == 0 && r >= 1) {
            rows = true;
            from = r;
        } else if (r == 0 && c >= 1) {
            rows = false;
            from = c;
        }
    }

    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, press);
    QPoint pos = press;
    for (int i = in.u8() % 5; i > 0; --i) {
        pos = readPoint(in, false);
        if (in.u8() % 4 == 0) // past an edge: the grid scrolls
            pos = rows ? QPoint(pos.x(), in.u8() & 1 ? vp->height() + 5 : 2)
                       : QPoint(in.u8() & 1 ? vp->width() + 5 : 2, pos.y());
        QTest::mouseMove(vp, pos);
    }
    // Where the release drops the line: the row (column) under the pointer, when it is one of
    // the playing field's inside the viewport.
    std::optional<int> to;
    if (vp->rect().contains(pos) &&
        grid->cellAt(rows ? QPoint(0, pos.y()) : QPoint(pos.x(), 0), &c, &r) && (rows ? r : c) >= 1)
        to = rows ? r : c;
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, pos);

    if (from < 0)
        return; // no drag started: nothing may have moved, which check() sees
    harness->op = rows ? "a row header drag" : "a column header drag";
    const int count = rows ? grid->RowCount() : grid->ColCount();
    const int first = to ? *to : 1;
    const int last = to ? *to : count - 1;
    for (int t = first; t <= last; ++t) {
        const Shadow candidate = harness->shadow.moved(rows, from, t);
        if (harness->holds(candidate)) {
            fuzz::trace(QByteArray(harness->op) + ": " + QByteArray::number(from) + " -> " +
                        QByteArray::number(t));
            harness->shadow = candidate;
            return;
        }
    }
    harness->fail("a header drag did other than move the dragged line",
                  QByteArray(rows ? "row " : "column ") + QByteArray::number(from) +
                      (to ? " released on " + QByteArray::number(*to) : QByteArray()));
}

void extentOperation(fuzz::Reader &in, bool cols)
{
    StringGrid *grid = harness->grid;
    harness->op = cols ? "setColCount" : "setRowCount";
    const int count = in.inRange(2, 130);
    const int col = grid->currentCol();
    const int row = grid->currentRow();
    const bool editing = grid->isEditing();
    if (cols)
        grid->setColCount(count);
    else
        grid->setRowCount(count);
    if ((cols ? grid->ColCount() : grid->RowCount()) != count)
        harness->fail("the count was not taken");
    const int wantCol = cols ? std::min(col, count - 1) : col;
    const int wantRow = cols ? row : std::min(row, count - 1);
    if (grid->currentCol() != wantCol || grid->currentRow() != wantRow)
        harness->fail("the current cell did not stay or move to the last line",
                      cellName(col, row) + " -> " +
                          cellName(grid->currentCol(), grid->currentRow()));
    const bool moved = wantCol != col || wantRow != row;
    if (moved && grid->isEditing())
        harness->fail("the editor stayed open on a cell cut off by shrinking");
    if (!moved && grid->isEditing() != editing)
        harness->fail("changing the extent opened or closed the editor");
}

void operation(fuzz::Reader &in)
{
    StringGrid *grid = harness->grid;
    switch (in.u8() % 20) {
    case 0:
    case 1:
    case 2:
    case 3:
        keyOperation(in);
        break;
    case 4:
    case 5:
        clickOperation(in);
        break;
    case 6:
        dragOperation(in);
        break;
    case 7:
    case 8: {
        harness->op = "setCell";
        int col = readIndex(in);
        int row = readIndex(in);
        if (in.u8() % 4 == 0) { // the current cell, open in the editor or not
            col = grid->currentCol();
            row = grid->currentRow();
        }
        const QString text = readText(in);
        grid->setCell(col, row, text);
        harness->shadow.set(col, row, text);
        break;
    }
    case 9:
    case 10: {
        const bool rows = in.u8() & 1;
        harness->op = rows ? "moveRow" : "moveColumn";
        const int from = readIndex(in);
        const int to = readIndex(in);
        if (rows)
            grid->moveRow(from, to);
        else
            grid->moveColumn(from, to);
        harness->shadow = harness->shadow.moved(rows, from, to);
        break;
    }
    case 11:
        extentOperation(in, in.u8() & 1);
        break;
    case 12: {
        const bool width = in.u8() & 1;
        harness->op = width ? "setDefaultColWidth" : "setDefaultRowHeight";
        const int size = in.u8() % 8 == 0 ? in.inRange(0, 300) : in.inRange(0, 64);
        if (width)
            grid->setDefaultColWidth(size);
        else
            grid->setDefaultRowHeight(size);
        if ((width ? grid->DefaultColWidth() : grid->DefaultRowHeight()) != size)
            harness->fail("the size was not taken");
        break;
    }
    case 13:
        harness->op = "setFontSize";
        grid->setFontSize(in.inRange(1, 40));
        break;
    case 14:
    case 15:
        harness->op = "processEvents";
        QApplication::processEvents();
        break;
    case 16: {
        harness->op = "setCurrentCell";
        const int col = readIndex(in);
        const int row = readIndex(in);
        grid->setCurrentCell(col, row);
        const int wantCol = std::clamp(col, 1, grid->ColCount() - 1);
        const int wantRow = std::clamp(row, 1, grid->RowCount() - 1);
        if (grid->currentCol() != wantCol || grid->currentRow() != wantRow)
            harness->fail("setCurrentCell did not bring the cell into the playing field",
                          "asked " + cellName(col, row) + ", got " +
                              cellName(grid->currentCol(), grid->currentRow()));
        break;
    }
    case 17:
        harness->op = "moving the focus";
        if (in.u8() & 1) {
            harness->button->setFocus(Qt::OtherFocusReason);
            if (grid->isEditing())
                harness->fail("the editor stayed open after the focus left the grid");
        } else {
            grid->setFocus(Qt::OtherFocusReason);
        }
        break;
    case 18: {
        harness->op = "scrolling";
        QScrollBar *bar = in.u8() & 1 ? grid->horizontalScrollBar() : grid->verticalScrollBar();
        bar->setValue(in.inRange(-2, 130));
        break;
    }
    default:
        harness->op = "resizing the window";
        {
            const int width = 60 + in.u8() * 3;
            const int height = 60 + in.u8() * 3;
            harness->window.resize(width, height);
        }
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::startApplication();
    harness = new Harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Reader in(data, size);
    harness->op = "setup";
    const int width = 160 + in.u8() * 2;
    const int height = 120 + in.u8() * 2;
    harness->newGrid(width, height);
    harness->check(false);
    for (int i = 0; i < MaxOps && !in.atEnd(); ++i) {
        operation(in);
        fuzz::trace(harness->op);
        harness->check(false);
    }
    harness->op = "the final repaint";
    QApplication::processEvents();
    harness->check(true);
    fuzz::endInput();
    return 0;
}
