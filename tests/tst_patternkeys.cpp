// Ctrl+Shift+C and Ctrl+Shift+V in the main window: the board's pattern to and from the clipboard,
// where the keys work, the cell editor open too, what a paste writes, leaves
// alone and refuses, and how it is repainted and announced.

#include "dependency.h"
#include "game.h"
#include "support.h"
#include "toolkit/stringgrid.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

namespace {
const QString Other = QStringLiteral("q"); // a text that is no code: what no paste writes
const QString Glider = QStringLiteral("x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n");

constexpr Qt::KeyboardModifiers CtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The main window after its start (25 x 25 cells, bounds 25), active.
struct Game
{
    TForm1 form;
    StringGrid &grid = *form.StringGrid1;
    bool ready = showActive(form);

    void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key, CtrlShift); }
    // Every cell 0..26 in both directions, the hidden column and row 25 and beyond included.
    void fill(const QString &text)
    {
        for (int c = 0; c <= 26; ++c)
            for (int r = 0; r <= 26; ++r)
                grid.setCell(c, r, text);
    }
    QStringList texts() const
    {
        QStringList all;
        for (int c = 0; c <= 26; ++c)
            for (int r = 0; r <= 26; ++r)
                all << grid.cell(c, r);
        return all;
    }
};

void setClipboard(const QString &text)
{
    QApplication::clipboard()->setText(text);
}

QString clipboard()
{
    return QApplication::clipboard()->text();
}
} // namespace

class TestPatternKeys : public QObject
{
    Q_OBJECT
private slots:
    void copies_data();
    void copies();
    void pastes_data();
    void pastes();
    void pasteAfterParameters();
    void keysWhereverTheFocusIs_data();
    void keysWhereverTheFocusIs();
    void keysWithTheEditorOpen();
    void pasteRepaintsAndAnnouncesOnce();
};

void TestPatternKeys::copies_data()
{
    QTest::addColumn<QStringList>("cells"); // "col,row,text"
    QTest::addColumn<QString>("rle");

    QTest::newRow("glider") << QStringList{"4,3,X", "5,4,X", "3,5,X", "4,5,X", "5,5,X"} << Glider;
    QTest::newRow("M live, L and other texts dead")
        << QStringList{"5,5,X", "7,6,M", "4,4,L", "9,9,x", "3,3,X ", "8,8,XX"}
        << QStringLiteral("x = 3, y = 2, rule = B3/S23\no$2bo!\n");
    QTest::newRow("empty board") << QStringList{}
                                 << QStringLiteral("x = 0, y = 0, rule = B3/S23\n!\n");
    QTest::newRow("hidden column and row 25 left out")
        << QStringList{"25,3,X", "3,25,X", "24,24,X"}
        << QStringLiteral("x = 1, y = 1, rule = B3/S23\no!\n");
    QTest::newRow("header cells left out") << QStringList{"0,5,X", "5,0,X", "2,2,M"}
                                           << QStringLiteral("x = 1, y = 1, rule = B3/S23\no!\n");
    QTest::newRow("corners of the board") << QStringList{"1,1,X", "24,24,X"}
                                          << QStringLiteral("x = 24, y = 24, rule = B3/S23\n"
                                                            "o23$23bo!\n");
}

// The clipboard gets the box of the live cells within columns and rows 1..24; the board, the
// counter and the memory stay as they were.
void TestPatternKeys::copies()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, rle);
    Game g;
    QVERIFY(g.ready);
    g.form.N2Click();
    for (const QString &cell : cells) {
        const QStringList parts = cell.split(u',');
        g.grid.setCell(parts[0].toInt(), parts[1].toInt(), parts[2]);
    }
    g.form.N6Click();
    const auto memory = g.form.Memory;
    const QStringList before = g.texts();
    setClipboard(QStringLiteral("old"));
    g.press(Qt::Key_C);
    QCOMPARE(clipboard(), rle);
    QCOMPARE(g.texts(), before);
    QCOMPARE(g.form.MoveCount, 1);
    QCOMPARE(g.form.StaticText1->text(), QStringLiteral("1"));
    QVERIFY(g.form.Memory == memory);
}

void TestPatternKeys::pastes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("at");       // the current cell
    QTest::addColumn<QStringList>("box"); // what the cells from there on hold afterwards
    QTest::addColumn<int>("beeps");

    const QStringList glider = {".O.", "..O", "OOO"};
    QTest::newRow("RLE") << Glider << QPoint(3, 4) << glider << 0;
    QTest::newRow("plaintext") << QStringLiteral("!Name: Glider\n.O\n..O\nOOO\n") << QPoint(3, 4)
                               << glider << 0;
    QTest::newRow("Life 1.06") << QStringLiteral("#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n")
                               << QPoint(3, 4) << glider << 0;
    QTest::newRow("dead cells of the box written too")
        << QStringLiteral("x = 3, y = 2\no!") << QPoint(1, 1) << QStringList{"O..", "..."} << 0;
    QTest::newRow("beyond the last column")
        << Glider << QPoint(23, 10) << QStringList{".O", "..", "OO"} << 1;
    QTest::newRow("beyond the last row")
        << Glider << QPoint(10, 23) << QStringList{".O.", "..O"} << 1;
    QTest::newRow("beyond both") << Glider << QPoint(24, 24) << QStringList{"."} << 1;
    QTest::newRow("a pattern larger than the board")
        << QStringLiteral("x = 1000, y = 1000\no!") << QPoint(23, 24) << QStringList{"O."} << 1;
    QTest::newRow("empty pattern")
        << QStringLiteral("x = 0, y = 0, rule = B3/S23\n!\n") << QPoint(3, 4) << QStringList{} << 0;
    QTest::newRow("empty clipboard") << QString() << QPoint(3, 4) << QStringList{} << 1;
    QTest::newRow("no pattern") << QStringLiteral("Жизнь") << QPoint(3, 4) << QStringList{} << 1;
    QTest::newRow("RLE header smaller than its runs")
        << QStringLiteral("x = 2, y = 1\n3o$3o!") << QPoint(3, 4) << QStringList{"OOO", "OOO"} << 0;
    QTest::newRow("overflowing run count")
        << QStringLiteral("x = 3, y = 1\n4294967299o!") << QPoint(3, 4) << QStringList{} << 1;
    // Only the part on the board is written: columns 3..24, rows 4..24.
    QStringList sparse(21, QString(22, u'.'));
    sparse[0][0] = u'O';
    QTest::newRow("box of more than a million cells, one live")
        << QStringLiteral("x = 1001, y = 1000\no!") << QPoint(3, 4) << sparse << 1;
    QTest::newRow("more than a million live cells")
        << QStringLiteral("x = 1, y = 1\n999999o$bo$o!") << QPoint(3, 4) << QStringList{} << 1;
    // A valid glider after more than 1 MiB of comment.
    QTest::newRow("more than 1 MiB of text")
        << (QStringLiteral("#C ") + QString(qsizetype(1024) * 1024, u'a') + u'\n' + Glider)
        << QPoint(3, 4) << QStringList{} << 1;
}

// A paste writes "X" and " " over the pattern's box from the current cell on and nothing else:
// not the cells beyond the board (the hidden column and row 25), not the counter, not the memory.
void TestPatternKeys::pastes()
{
    QFETCH(QString, text);
    QFETCH(QPoint, at);
    QFETCH(QStringList, box);
    QFETCH(int, beeps);
    Game g;
    QVERIFY(g.ready);
    g.form.N2Click();
    g.fill(Other);
    g.form.N6Click();
    const auto memory = g.form.Memory;
    g.grid.setCurrentCell(at.x(), at.y());
    setClipboard(text);
    BeepCounter beep;
    g.press(Qt::Key_V);
    QCOMPARE(beep.count, beeps);
    for (int c = 0; c <= 26; ++c) {
        for (int r = 0; r <= 26; ++r) {
            const int y = r - at.y();
            const int x = c - at.x();
            QString want = Other;
            if (y >= 0 && y < box.size() && x >= 0 && x < box[y].size())
                want = box[y][x] == u'O' ? QStringLiteral("X") : QStringLiteral(" ");
            if (g.grid.cell(c, r) != want)
                QFAIL(qPrintable(QStringLiteral("cell (%1, %2) holds \"%3\", not \"%4\"")
                                     .arg(c)
                                     .arg(r)
                                     .arg(g.grid.cell(c, r), want)));
        }
    }
    QCOMPARE(g.form.MoveCount, 1);
    QCOMPARE(g.form.StaticText1->text(), QStringLiteral("1"));
    QVERIFY(g.form.Memory == memory);
    QCOMPARE(clipboard(), text);
}

// The board's last column and row follow the Parameters command.
void TestPatternKeys::pasteAfterParameters()
{
    Game g;
    QVERIFY(g.ready);
    ParametersDialog dialog;
    QVERIFY(runParameters(g.form, 10, 12).closedByScript);
    QVERIFY(g.form.isActiveWindow() || showActive(g.form));
    g.fill(Other);
    g.grid.setCurrentCell(8, 10);
    setClipboard(Glider);
    BeepCounter beep;
    g.press(Qt::Key_V);
    QCOMPARE(beep.count, 1);
    QCOMPARE(g.grid.cell(8, 10), QStringLiteral(" "));
    QCOMPARE(g.grid.cell(9, 10), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(8, 11), QStringLiteral(" "));
    QCOMPARE(g.grid.cell(9, 11), QStringLiteral(" "));
    for (const QPoint p : {QPoint(10, 10), QPoint(10, 11), QPoint(8, 12), QPoint(9, 12)})
        QCOMPARE(g.grid.cell(p.x(), p.y()), Other);
}

void TestPatternKeys::keysWhereverTheFocusIs_data()
{
    QTest::addColumn<QString>("focus");
    QTest::newRow("board grid") << "grid";
    QTest::newRow("tool button") << "button";
}

// Both keys work wherever the focus is in the active main window: a copy of a pasted glider is
// the glider.
void TestPatternKeys::keysWhereverTheFocusIs()
{
    QFETCH(QString, focus);
    Game g;
    QVERIFY(g.ready);
    g.grid.setCurrentCell(6, 7);
    if (focus == "button")
        g.form.Button3->setFocus();
    QCOMPARE(QApplication::focusWidget(),
             focus == "button" ? static_cast<QWidget *>(g.form.Button3) : &g.grid);
    setClipboard(QStringLiteral("#Life 1.06\n0 -1\n1 0\n-1 1\n0 1\n1 1\n"));
    g.press(Qt::Key_V);
    QCOMPARE(g.grid.cell(7, 7), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(6, 7), QStringLiteral(" "));
    g.press(Qt::Key_C);
    QCOMPARE(clipboard(), Glider);
}

// With the cell editor open, Ctrl+Shift+C copies the board with the editor's text counted and
// leaves the editor open; Ctrl+Shift+V closes it, the cell keeping its text as when the current
// cell moves, and pastes at that cell. Neither key reaches the editor.
void TestPatternKeys::keysWithTheEditorOpen()
{
    Game g;
    QVERIFY(g.ready);
    g.grid.setCell(7, 6, QStringLiteral("X"));
    g.grid.setCurrentCell(5, 5);
    QTest::mouseClick(g.grid.viewport(), Qt::LeftButton, {}, g.grid.cellRect(5, 5).center());
    QVERIFY(g.grid.isEditing());
    QTest::keyClick(g.grid.editor(), 'X');

    struct KeyWatch : QObject
    {
        QList<QKeyCombination> pressed;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift)
                pressed << key->keyCombination();
            return false;
        }
    } watch;
    g.grid.editor()->installEventFilter(&watch);

    BeepCounter beep;
    setClipboard(QStringLiteral("old"));
    g.press(Qt::Key_C);
    QCOMPARE(clipboard(), QStringLiteral("x = 3, y = 2, rule = B3/S23\no$2bo!\n"));
    QVERIFY(g.grid.isEditing());
    QCOMPARE(QApplication::focusWidget(), g.grid.editor());
    QCOMPARE(g.grid.editor()->text(), QStringLiteral("X"));

    QTest::keyClick(g.grid.editor(), 'y');
    setClipboard(Glider);
    g.press(Qt::Key_V);
    QVERIFY(!g.grid.isEditing());
    QCOMPARE(QApplication::focusWidget(), &g.grid);
    QCOMPARE(beep.count, 0);
    QCOMPARE(watch.pressed, QList<QKeyCombination>{QKeyCombination(Qt::Key_Y)}); // the typed y
    QCOMPARE(g.grid.cell(5, 5), QStringLiteral(" "));
    QCOMPARE(g.grid.cell(6, 5), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(7, 6), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(7, 7), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(6, 6), QStringLiteral(" "));
    // The edit was kept: taking the paste back shows it.
    QTest::keyClick(&g.grid, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(g.grid.cell(5, 5), QStringLiteral("Xy"));
    QCOMPARE(g.grid.cell(6, 5), QStringLiteral(" "));
}

// One paint of the pasted cells and one change event for them, as for the other commands.
void TestPatternKeys::pasteRepaintsAndAnnouncesOnce()
{
    Game g;
    QVERIFY(g.ready);
    g.fill(Other);
    g.grid.setCurrentCell(3, 4);
    PaintCounter paints(g.grid.viewport());
    QVERIFY(paints.settle());
    paints.reset();
    AccessibilityEvents events;
    setClipboard(Glider);
    g.press(Qt::Key_V);
    QVERIFY(paints.settle());
    QCOMPARE(paints.paints, 1);
    QRect cells;
    for (int c = 3; c <= 5; ++c)
        for (int r = 4; r <= 6; ++r) {
            QVERIFY(paints.region.contains(g.grid.cellRect(c, r)));
            cells |= g.grid.cellRect(c, r);
        }
    QVERIFY(cells.contains(paints.region.boundingRect()));
    if (!AccessibilityEvents::available())
        LIFE_MISSING_DEPENDENCY("built without Qt's private headers (package "
                                "qt6-base-private-dev): no accessibility events to watch");
    const QList<AccessibilityEvents::Event> changes =
        events.of(QAccessible::TableModelChanged, &g.grid);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0].modelChange, int(QAccessibleTableModelChangeEvent::DataChanged));
    QCOMPARE(changes[0].cells,
             QRect(3, 4, 3, 3).translated(-1, -1)); // the table leaves out the headers
}

QTEST_MAIN(TestPatternKeys)
#include "tst_patternkeys.moc"
