/*
 * Exercises the commands that copy the board into the form's Memory (N6Click), copy it back
 * (N7Click) and blank it after a question (N5Click). Cells and entries are first filled with texts
 * that name their own coordinates, so a value copied to the wrong place, or beyond the bounds,
 * shows up in the comparison. The bounds LastCol and LastRow decide how much is copied; tests
 * change them through the Parameters command and then work out the expected text of each cell from
 * them. N2Click and N8Click serve to change the board between a write and a read.
 */
#include "game.h"
#include "support.h"
#include "toolkit/confirm.h"
#include "toolkit/stringgrid.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {
constexpr int Span = 102; // board cells compared: 0..101, past the largest bound of 99

// A started window (bounds 25 on the 25 x 25 grid) and the Parameters dialog.
struct Game
{
    TForm1 form;
    // Bound through form, so form must stay declared above it: members are initialised in order of
    // declaration.
    StringGrid &grid = *form.StringGrid1;
    ParametersDialog dialog;

    Game() { form.FormActivate(); }

    // The Parameters command, run for a board of x by y cells; true when the dialog ran.
    bool parameters(int x, int y) { return runParameters(form, x, y).closedByScript; }
    // Fills the header and the cells past the bounds as well, so that a stray write there replaces
    // a tag and is noticed.
    void fillBoard(const QString &tag)
    {
        for (int c = 0; c < Span; ++c)
            for (int r = 0; r < Span; ++r)
                grid.setCell(c, r, tagged(tag, c, r));
    }
    void fillMemory(const QString &tag)
    {
        for (int c = 1; c <= TForm1::MemorySize; ++c)
            for (int r = 1; r <= TForm1::MemorySize; ++r)
                memory(c, r) = tagged(tag, c, r);
    }
    // Takes board coordinates, which start at 1, while the array starts at 0: memory(1, 1) is
    // Memory[0][0]. The column is the first index; both arguments must lie in 1..MemorySize.
    QString &memory(int col, int row) { return form.Memory[col - 1][row - 1]; }
    // Tag "b" at column 3, row 7 gives "b3,7". The comma keeps (1, 11) and (11, 1) apart.
    static QString tagged(const QString &tag, int col, int row)
    {
        return QStringLiteral("%1%2,%3").arg(tag).arg(col).arg(row);
    }
    // Uses the form's bounds at the moment of the call, so the answer changes after parameters().
    // With bounds 0 it holds for no cell.
    bool swept(int col, int row) const
    {
        return col >= 1 && col <= form.LastCol && row >= 1 && row <= form.LastRow;
    }
    // One string per column, so a failed comparison of two snapshots names the index of the first
    // column that differs.
    QStringList boardLines() const
    {
        QStringList lines;
        for (int c = 0; c < Span; ++c) {
            QStringList column;
            for (int r = 0; r < Span; ++r)
                column << grid.cell(c, r);
            lines << column.join('|');
        }
        return lines;
    }
    QStringList memoryLines() const
    {
        QStringList lines;
        for (const auto &column : form.Memory) {
            QStringList texts;
            for (const QString &text : column)
                texts << text;
            lines << texts.join('|');
        }
        return lines;
    }
};

void setLive(StringGrid &grid, std::initializer_list<std::pair<int, int>> cells)
{
    for (const auto &[c, r] : cells)
        grid.setCell(c, r, QStringLiteral("X"));
}
} // namespace

class TestMemory : public QObject
{
    Q_OBJECT
private slots:
    void readBeforeAnyWrite();
    void clear_data();
    void clear();
    void clearThroughTheBox_data();
    void clearThroughTheBox();
    void sweptArea_data();
    void sweptArea();
    void roundTripAfterBoardClear();
    void counterUntouched();
    void shrinkWriteGrowRead();
    void growReadsUnwrittenEntries();
};

// Entries never written are empty strings, not spaces, and reading them puts empty strings on the
// board.
void TestMemory::readBeforeAnyWrite()
{
    Game g;
    g.form.N7Click();
    for (int c = 0; c < 28; ++c)
        for (int r = 0; r < 28; ++r)
            QCOMPARE(g.grid.cell(c, r), QString());
    // The board looks blank, yet nothing is born there: births need " ".
    setLive(g.grid, {{5, 4}, {5, 5}, {5, 6}});
    // The vertical bar of three should turn horizontal, with births at (4, 5) and (6, 5). Here
    // those cells are empty strings, so only the deaths at the ends happen.
    g.form.N2Click();
    QCOMPARE(g.grid.cell(4, 5), QString());
    QCOMPARE(g.grid.cell(6, 5), QString());
    QCOMPARE(g.grid.cell(5, 4), QStringLiteral(" "));
    // After this the same bar does give births, because the cells around it now hold " ".
    g.form.N8Click();
    setLive(g.grid, {{5, 4}, {5, 5}, {5, 6}});
    g.form.N2Click();
    QCOMPARE(g.grid.cell(4, 5), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(6, 5), QStringLiteral("X"));
}

void TestMemory::clear_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<int>("x"); // Parameters X and Y; 0: as at start, -1: bounds 0
    QTest::addColumn<int>("y");
    QTest::newRow("Yes at start") << QMessageBox::Yes << 0 << 0;
    QTest::newRow("Yes on a small board") << QMessageBox::Yes << 10 << 30;
    QTest::newRow("Yes on the largest board") << QMessageBox::Yes << 100 << 100;
    QTest::newRow("Yes with bounds 0") << QMessageBox::Yes << -1 << -1;
    QTest::newRow("No") << QMessageBox::No << 0 << 0;
    QTest::newRow("box closed") << QMessageBox::Cancel << 0 << 0;
}

void TestMemory::clear()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(int, x);
    QFETCH(int, y);
    Game g;
    if (x > 0)
        QVERIFY(g.parameters(x, y));
    // Set directly, because the dialog's smallest size is 10, which gives a bound of 9.
    if (x < 0) {
        g.form.LastCol = 0;
        g.form.LastRow = 0;
    }
    g.fillBoard(QStringLiteral("b"));
    g.fillMemory(QStringLiteral("m"));
    const QStringList board = g.boardLines();
    const QStringList memory = g.memoryLines();
    // Answers the question in place of a real box and records its text; it must exist before
    // N5Click asks.
    ConfirmAnswers hook(answer);
    g.form.N5Click();
    QCOMPARE(hook.questions, QStringList{QStringLiteral("Хотите очистить память?")});
    QCOMPARE(g.boardLines(), board);
    if (answer != QMessageBox::Yes) {
        QCOMPARE(g.memoryLines(), memory);
        return;
    }
    // Clearing covers the whole array whatever the bounds are, even when they are 0.
    for (int c = 1; c <= TForm1::MemorySize; ++c)
        for (int r = 1; r <= TForm1::MemorySize; ++r)
            QCOMPARE(g.memory(c, r), QStringLiteral(" "));
    // Reading back shows the blanks inside the bounds only, which also proves that clearing left
    // the bounds alone.
    g.form.N7Click();
    for (int c = 0; c < Span; ++c)
        for (int r = 0; r < Span; ++r)
            QCOMPARE(g.grid.cell(c, r),
                     g.swept(c, r) ? QStringLiteral(" ") : Game::tagged("b", c, r));
}

void TestMemory::clearThroughTheBox_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("clears");
    QTest::newRow("Enter clears") << int(Qt::Key_Return) << true;
    QTest::newRow("Escape keeps") << int(Qt::Key_Escape) << false;
}

// Runs the real message box with a real key press, where clear() uses a prepared answer.
void TestMemory::clearThroughTheBox()
{
    QFETCH(int, key);
    QFETCH(bool, clears);
    TForm1 f;
    QVERIFY(showActive(f));
    // The entry of column 100, row 100, far outside the bounds, so that clearing only the swept
    // area would fail.
    f.Memory[99][99] = QStringLiteral("k");
    f.LastCol = 9; // a rerun of the start-up state would show here
    const ModalRun run =
        runModal([&] { f.N5Click(); },
                 [key](QWidget *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); });
    QCOMPARE(run.window, QStringLiteral("QMessageBox"));
    QVERIFY(run.active);
    QVERIFY(run.closedByScript);
    QCOMPARE(f.Memory[99][99], clears ? QStringLiteral(" ") : QStringLiteral("k"));
    QCOMPARE(f.Memory[0][0], clears ? QStringLiteral(" ") : QString());
    // Back to the main window, whose keys (F5) work again.
    QTRY_VERIFY(f.isActiveWindow());
    // Checked after the window is active again, since that is when a second start-up would put 25
    // back.
    QCOMPARE(f.LastCol, 9);
}

void TestMemory::sweptArea_data()
{
    QTest::addColumn<int>("x"); // Parameters X and Y, 0 for the start
    QTest::addColumn<int>("y");
    // The start's bounds reach the hidden column and row 25: they are copied too.
    QTest::newRow("start: bounds 25 on a 25 x 25 grid") << 0 << 0;
    QTest::newRow("smallest board") << 10 << 10;
    // Bounds 59 and 11: (40, 5) is copied and (5, 40) is not, so swapped axes would show.
    QTest::newRow("wide and low") << 60 << 12;
    QTest::newRow("narrow and high") << 12 << 60;
    QTest::newRow("largest board") << 100 << 100;
}

// Write and read copy exactly columns 1..LastCol by rows 1..LastRow, at the same coordinates,
// and nothing else: neither the header nor the cells or entries beyond.
void TestMemory::sweptArea()
{
    QFETCH(int, x);
    QFETCH(int, y);
    Game g;
    if (x > 0)
        QVERIFY(g.parameters(x, y));
    g.fillBoard(QStringLiteral("b"));
    g.fillMemory(QStringLiteral("m"));
    const QStringList board = g.boardLines();

    // At the start bounds, entry (25, 25) becomes "b25,25" while (26, 1) keeps "m26,1".
    g.form.N6Click();
    QCOMPARE(g.boardLines(), board);
    for (int c = 1; c <= TForm1::MemorySize; ++c)
        for (int r = 1; r <= TForm1::MemorySize; ++r)
            QCOMPARE(g.memory(c, r), Game::tagged(g.swept(c, r) ? "b" : "m", c, r));

    const QStringList memory = g.memoryLines();
    // New tags on the board, so that the cells N7Click restores differ from those it leaves alone.
    g.fillBoard(QStringLiteral("n"));
    g.form.N7Click();
    QCOMPARE(g.memoryLines(), memory);
    for (int c = 0; c < Span; ++c)
        for (int r = 0; r < Span; ++r)
            QCOMPARE(g.grid.cell(c, r), Game::tagged(g.swept(c, r) ? "b" : "n", c, r));
}

// Any text must survive the trip, not just live and blank cells: marks, typed words and the empty
// string too.
void TestMemory::roundTripAfterBoardClear()
{
    Game g;
    setLive(g.grid, {{2, 2}, {25, 25}});
    g.grid.setCell(3, 3, QStringLiteral("L"));
    g.grid.setCell(4, 4, QStringLiteral("M"));
    g.grid.setCell(5, 5, QStringLiteral("hello"));
    g.grid.setCell(6, 6, QString());
    const QStringList written = g.boardLines();
    g.form.N6Click();
    // Takes the counter off 0, so the checks below show that N8Click reset it and N7Click did not
    // bring it back.
    g.form.N2Click();
    g.form.N8Click();
    g.form.N7Click();
    QCOMPARE(g.boardLines(), written);
    QCOMPARE(g.form.MoveCount, 0);
    QCOMPARE(g.form.StaticText1->text(), QStringLiteral(" "));
    g.form.N2Click();
    QCOMPARE(g.form.StaticText1->text(), QStringLiteral("1"));
}

void TestMemory::counterUntouched()
{
    Game g;
    for (int i = 0; i < 3; ++i)
        g.form.N2Click();
    // Needed for N5Click, the last of the three commands, which asks before it clears.
    ConfirmAnswers yes(QMessageBox::Yes);
    for (auto command : {&TForm1::N6Click, &TForm1::N7Click, &TForm1::N5Click}) {
        (g.form.*command)();
        QCOMPARE(g.form.MoveCount, 3);
        QCOMPARE(g.form.StaticText1->text(), QStringLiteral("3"));
    }
}

// A write on a small board replaces only its own part of Memory; what a larger board wrote beyond
// it stays.
void TestMemory::shrinkWriteGrowRead()
{
    Game g;
    QVERIFY(g.parameters(30, 30));
    g.fillBoard(QStringLiteral("first"));
    g.form.N6Click();
    QVERIFY(g.parameters(10, 10));
    g.fillBoard(QStringLiteral("second"));
    g.form.N6Click();
    QVERIFY(g.parameters(30, 30));
    g.fillBoard(QStringLiteral("board"));
    g.form.N7Click();
    for (int c = 0; c < Span; ++c) {
        for (int r = 0; r < Span; ++r) {
            // Sizes 30 and 10 give bounds 29 and 9, so (5, 5) reads "second", (5, 20) "first" and
            // (30, 1) "board". The bounds are tested first because header cells such as (0, 3)
            // also pass c <= 9.
            const QString tag = !g.swept(c, r)     ? QStringLiteral("board")
                                : c <= 9 && r <= 9 ? QStringLiteral("second")
                                                   : QStringLiteral("first");
            QCOMPARE(g.grid.cell(c, r), Game::tagged(tag, c, r));
        }
    }
}

void TestMemory::growReadsUnwrittenEntries()
{
    Game g;
    g.fillBoard(QStringLiteral("b"));
    g.form.N6Click(); // bounds 25
    QVERIFY(g.parameters(40, 40));
    g.form.N7Click();
    // The bounds are now 39 but the write reached only 25: (25, 25) returns its tag, while (26, 3)
    // reads an entry never written and comes out empty.
    for (int c = 1; c <= 39; ++c)
        for (int r = 1; r <= 39; ++r)
            QCOMPARE(g.grid.cell(c, r), c <= 25 && r <= 25 ? Game::tagged("b", c, r) : QString());
}

QTEST_MAIN(TestMemory)
#include "tst_memory.moc"
