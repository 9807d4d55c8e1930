/*
 * Runs Life rules against the real main form through its button and menu handlers and checks the
 * texts left in its grid and step counter. Most tests write a few cells, take a snapshot of the
 * board, lay the expected changes over it, call the handlers and compare the whole area with the
 * result, so an unexpected change fails as surely as a missing one. The table-driven slots get
 * their boards from the _data slot of the same name. Every test builds its own form, so no board
 * or counter carries over from one to the next.
 */
#include "game.h"
#include "toolkit/stringgrid.h"

#include <QLabel>
#include <QTest>

#include <limits>
#include <map>
#include <utility>

namespace {
using Cell = std::pair<int, int>;
using Board = std::map<Cell, QString>; // cells to write, or cells expected to differ

// Row and column 0 and the indices 26 and 27 lie outside the start-up sweep, so a stray write
// there shows up as a difference.
constexpr int Span = 28; // every compared cell lies in 0..Span-1, beyond the bounds of 25

// A main window in its start-up state: bounds 25, cells 1..25 x 1..25 holding " ".
struct Game
{
    TForm1 form;
    // Bound to a member of form, so form has to be declared first: members are initialised in
    // declaration order.
    StringGrid &grid = *form.StringGrid1;

    Game() { form.FormActivate(); }

    // Overwrites the given cells and leaves the others as they are, so a test that needs an empty
    // board must clear it first.
    void write(const Board &cells)
    {
        for (const auto &[cell, text] : cells)
            grid.setCell(cell.first, cell.second, text);
    }
    // Stores empty cells too, which gives an expected board built from a snapshot an entry for
    // each of the 28 x 28 cells. It reads the same area when the bounds are smaller.
    Board snapshot() const
    {
        Board b;
        for (int c = 0; c < Span; ++c)
            for (int r = 0; r < Span; ++r)
                b[{c, r}] = grid.cell(c, r);
        return b;
    }
    QString counter() const { return form.StaticText1->text(); }
};

Board live(std::initializer_list<Cell> cells)
{
    Board b;
    for (const Cell &c : cells)
        b[c] = QStringLiteral("X");
    return b;
}

// Takes its first board by value, so the caller's copy stays as it was; a cell missing from it is
// added.
Board with(Board b, const Board &changes)
{
    for (const auto &[cell, text] : changes)
        b[cell] = text;
    return b;
}

// Reports the first differing cell, which says far more than a failed map comparison.
bool sameBoard(const Board &actual, const Board &expected)
{
    // Walks the expected cells alone: a cell found just in the actual board goes unnoticed. The
    // callers therefore build the expected board from a full snapshot.
    for (const auto &[cell, text] : expected) {
        const auto it = actual.find(cell);
        // An absent cell becomes a null QString, which compares equal to an empty text.
        const QString got = it == actual.end() ? QString() : it->second;
        if (got != text) {
            qWarning("cell (%d, %d): got \"%s\", expected \"%s\"", cell.first, cell.second,
                     qPrintable(got), qPrintable(text));
            return false;
        }
    }
    return true;
}
} // namespace

// Needed for Board to travel through addColumn and QFETCH. The macro has to stand at global scope,
// and the alias keeps the commas of the map type out of its argument.
Q_DECLARE_METATYPE(Board)

class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void startState();
    void clear();
    void fullStep_data();
    void fullStep();
    void blinkerPhaseByPhase();
    void phases_data();
    void phases();
    void counter();
    void counterWraps();
    void shrunkBoardCountsHiddenNeighbours();
    void noBoundsNoSweep();
};

void TestEngine::startState()
{
    Game g;
    QCOMPARE(g.form.LastCol, 25);
    QCOMPARE(g.form.LastRow, 25);
    QCOMPARE(g.form.MoveCount, 0);
    QCOMPARE(g.form.MutationRate, 7);
    QCOMPARE(g.counter(), QStringLiteral(" "));
    QCOMPARE(g.grid.ColCount(), 25);
    QCOMPARE(g.grid.RowCount(), 25);
    for (int c = 0; c < Span; ++c) {
        for (int r = 0; r < Span; ++r) {
            // A swept blank holds a space and the cells around it hold the empty text. The
            // difference matters, since a birth needs the space.
            const bool swept = c >= 1 && c <= 25 && r >= 1 && r <= 25;
            QCOMPARE(g.grid.cell(c, r), swept ? QStringLiteral(" ") : QString());
        }
    }
}

void TestEngine::clear()
{
    Game g;
    // The last two cells lie outside the sweep, past the last column and in column 0, and must
    // come through both steps and the clear unchanged.
    g.write({{{3, 3}, "X"}, {{25, 25}, "M"}, {{26, 4}, "X"}, {{0, 5}, "h"}});
    g.form.N2Click();
    g.form.N2Click();
    QCOMPARE(g.counter(), QStringLiteral("2"));
    g.form.N8Click();
    QCOMPARE(g.form.MoveCount, 0);
    QCOMPARE(g.counter(), QStringLiteral(" "));
    QCOMPARE(g.grid.cell(3, 3), QStringLiteral(" "));
    QCOMPARE(g.grid.cell(25, 25), QStringLiteral(" "));
    QCOMPARE(g.grid.cell(26, 4), QStringLiteral("X")); // beyond the bounds
    QCOMPARE(g.grid.cell(0, 5), QStringLiteral("h"));  // header
    // Gives 1 rather than 3, which shows that the clear reset the count itself and not just its
    // text.
    g.form.N2Click();
    QCOMPARE(g.counter(), QStringLiteral("1"));
}

void TestEngine::fullStep_data()
{
    QTest::addColumn<int>("bound");     // LastCol and LastRow (the grid gets bound + 1 cells)
    QTest::addColumn<Board>("before");  // written over the cleared board
    // An empty board here means that the step must leave everything as it was.
    QTest::addColumn<Board>("changes"); // every cell that differs after the step

    // Cells are (column, row), so this upright line turns flat: (4, 5) and (6, 5) each see three
    // live cells, while the ends see just the centre and die.
    QTest::newRow("blinker turns")
        << 25 << live({{5, 4}, {5, 5}, {5, 6}})
        << Board{{{4, 5}, "X"}, {{6, 5}, "X"}, {{5, 4}, " "}, {{5, 6}, " "}};
    QTest::newRow("block is still") << 25 << live({{2, 2}, {2, 3}, {3, 2}, {3, 3}}) << Board{};
    QTest::newRow("glider moves") << 25 << live({{2, 1}, {3, 2}, {1, 3}, {2, 3}, {3, 3}})
                                  << Board{{{2, 1}, " "},
                                           {{1, 3}, " "},
                                           {{1, 2}, "X"},
                                           {{2, 4}, "X"}};
    QTest::newRow("lone cell dies") << 25 << live({{10, 10}}) << Board{{{10, 10}, " "}};
    // (5, 5) and (5, 4) have four live neighbours each and die; (5, 3) and (6, 5) have exactly
    // three and are born.
    QTest::newRow("crowded cell dies")
        << 25 << live({{5, 5}, {4, 4}, {5, 4}, {6, 4}, {4, 5}})
        << Board{{{5, 5}, " "}, {{5, 4}, " "}, {{5, 3}, "X"}, {{6, 5}, "X"}};
    // Birth sweep stops one short of the bounds: the hidden column 25 is never born.
    QTest::newRow("no birth in column 25 at start")
        << 25 << live({{24, 5}, {24, 6}, {24, 7}})
        << Board{{{23, 6}, "X"}, {{24, 5}, " "}, {{24, 7}, " "}};
    QTest::newRow("no birth in row 25 at start")
        << 25 << live({{5, 24}, {6, 24}, {7, 24}})
        << Board{{{6, 23}, "X"}, {{5, 24}, " "}, {{7, 24}, " "}};
    QTest::newRow("no birth in the last column of a 10x10 board")
        << 9 << live({{8, 4}, {8, 5}, {8, 6}})
        << Board{{{7, 5}, "X"}, {{8, 4}, " "}, {{8, 6}, " "}};
    // The death sweep does reach the bound: column 9 loses its cell here although the row above
    // shows no birth there.
    QTest::newRow("live cell in the last column dies")
        << 9 << live({{9, 3}}) << Board{{{9, 3}, " "}};
    // Texts that are not codes neither count nor change.
    QTest::newRow("lower-case x does not count")
        << 25 << with(live({{5, 4}, {5, 6}}), {{{5, 5}, "x"}})
        << Board{{{5, 4}, " "}, {{5, 6}, " "}};
    QTest::newRow("Cyrillic Kha does not count")
        << 25 << with(live({{5, 4}, {5, 6}}), {{{5, 5}, QStringLiteral("Х")}})
        << Board{{{5, 4}, " "}, {{5, 6}, " "}};
    QTest::newRow("X with a space does not count")
        << 25 << with(live({{5, 4}, {5, 6}}), {{{5, 5}, " X"}})
        << Board{{{5, 4}, " "}, {{5, 6}, " "}};
    // (4, 5) and (6, 5) have the same three neighbours; the one holding a space is born, the one
    // holding the empty text is not.
    QTest::newRow("empty text is never born")
        << 25 << with(live({{5, 4}, {5, 5}, {5, 6}}), {{{4, 5}, ""}})
        << Board{{{6, 5}, "X"}, {{5, 4}, " "}, {{5, 6}, " "}};
    // Marks left by the phase buttons take part: an "L" typed by the user is committed without
    // having counted, an "M" counts as live for deaths and is then cleared.
    QTest::newRow("typed L is committed without counting")
        << 25 << with(live({{5, 4}, {5, 6}}), {{{5, 5}, "L"}})
        << Board{{{5, 4}, " "}, {{5, 6}, " "}, {{5, 5}, "X"}};
    // With the "M", (5, 4) has two neighbours and lives; without it there would be one. Births
    // ignore it: (6, 5) sees two "X" and the "M" and stays blank.
    QTest::newRow("typed M counts for deaths")
        << 25 << with(live({{5, 4}, {5, 6}, {4, 5}}), {{{5, 5}, "M"}}) << Board{{{5, 5}, " "}};
}

void TestEngine::fullStep()
{
    QFETCH(int, bound);
    QFETCH(Board, before);
    QFETCH(Board, changes);
    Game g;
    if (bound != 25) {
        // One more than the bound because column and row 0 are headers: bound 9 needs 10 columns.
        // The bounds are set before the clear so that it works on the new area.
        g.grid.setColCount(bound + 1);
        g.grid.setRowCount(bound + 1);
        g.form.LastCol = static_cast<std::int8_t>(bound);
        g.form.LastRow = static_cast<std::int8_t>(bound);
        g.form.N8Click();
    }
    g.write(before);
    // Taken after the write and before the step, so texts the step must not touch are part of the
    // expectation.
    const Board expected = with(g.snapshot(), changes);
    g.form.N2Click();
    QVERIFY(sameBoard(g.snapshot(), expected));
    QCOMPARE(g.counter(), QStringLiteral("1"));
}

void TestEngine::blinkerPhaseByPhase()
{
    Game g;
    g.write(live({{5, 4}, {5, 5}, {5, 6}}));
    // A second form does the same step in one go and serves as the reference for the three
    // separate phases.
    Game full;
    full.write(live({{5, 4}, {5, 5}, {5, 6}}));
    full.form.N2Click();

    const Board start = g.snapshot();
    g.form.Button1Click();
    QVERIFY(sameBoard(g.snapshot(), with(start, {{{4, 5}, "L"}, {{6, 5}, "L"}})));
    g.form.Button2Click();
    // The centre survives: its upper neighbour, already "M", still counts.
    QVERIFY(sameBoard(g.snapshot(),
                      with(start, {{{4, 5}, "L"}, {{6, 5}, "L"}, {{5, 4}, "M"}, {{5, 6}, "M"}})));
    g.form.Button3Click();
    QVERIFY(sameBoard(g.snapshot(), full.snapshot()));
    // The phase buttons leave the count alone; a full step is what advances it.
    QCOMPARE(g.counter(), QStringLiteral(" "));
    QCOMPARE(g.form.MoveCount, 0);
}

void TestEngine::phases_data()
{
    QTest::addColumn<QString>("buttons"); // b = births, d = deaths, c = commit
    QTest::addColumn<Board>("before");
    QTest::addColumn<Board>("changes");
    const Board blinker = live({{5, 4}, {5, 5}, {5, 6}});
    // Once the ends are marked "M" they no longer count for births, so (4, 5) sees one live cell
    // instead of three and nothing is born.
    QTest::newRow("deaths before births leave the centre")
        << "dbc" << blinker << Board{{{5, 4}, " "}, {{5, 6}, " "}};
    QTest::newRow("births twice mark as once")
        << "bb" << blinker << Board{{{4, 5}, "L"}, {{6, 5}, "L"}};
    // The marks from the first pass still count as live in the second, so the centre keeps its two
    // neighbours.
    QTest::newRow("deaths twice mark as once")
        << "dd" << blinker << Board{{{5, 4}, "M"}, {{5, 6}, "M"}};
    QTest::newRow("commit without marks changes nothing") << "c" << blinker << Board{};
    QTest::newRow("L counts neither for births nor deaths")
        << "bd" << with(live({{5, 4}, {5, 6}}), {{{5, 5}, "L"}})
        << Board{{{5, 4}, "M"}, {{5, 6}, "M"}};
    // The lower-case "l" is missing from the changes because commit must leave it alone.
    QTest::newRow("commit turns typed marks")
        << "c" << Board{{{7, 7}, "L"}, {{8, 8}, "M"}, {{9, 9}, "l"}}
        << Board{{{7, 7}, "X"}, {{8, 8}, " "}};
}

void TestEngine::phases()
{
    QFETCH(QString, buttons);
    QFETCH(Board, before);
    QFETCH(Board, changes);
    Game g;
    g.write(before);
    const Board expected = with(g.snapshot(), changes);
    for (QChar b : buttons) {
        if (b == 'b')
            g.form.Button1Click();
        else if (b == 'd')
            g.form.Button2Click();
        else if (b == 'c')
            g.form.Button3Click();
        else
            QFAIL(qPrintable(QStringLiteral("no button for the letter '%1'").arg(b)));
    }
    QVERIFY(sameBoard(g.snapshot(), expected));
    QCOMPARE(g.form.MoveCount, 0);
    QCOMPARE(g.counter(), QStringLiteral(" "));
}

void TestEngine::counter()
{
    Game g;
    for (int i = 1; i <= 12; ++i) {
        g.form.N2Click(); // an empty board still counts
        QCOMPARE(g.form.MoveCount, i);
        QCOMPARE(g.counter(), QString::number(i));
    }
    // A negative start shows that the step adds one to whatever the field holds and prints the
    // sign.
    g.form.MoveCount = -7;
    g.form.N2Click();
    QCOMPARE(g.counter(), QStringLiteral("-6"));
}

void TestEngine::counterWraps()
{
    Game g;
    // One step past 2147483647 must land on the smallest 32-bit value, in the field and in the
    // text.
    g.form.MoveCount = std::numeric_limits<std::int32_t>::max();
    g.form.N2Click();
    QCOMPARE(g.form.MoveCount, std::numeric_limits<std::int32_t>::min());
    QCOMPARE(g.counter(), QStringLiteral("-2147483648"));
}

void TestEngine::shrunkBoardCountsHiddenNeighbours()
{
    Game g;
    // Written while the bounds are still 25; shrinking the grid afterwards hides column 10 but
    // keeps its texts.
    g.write(live({{9, 4}, {9, 5}, {10, 5}, {10, 9}}));
    g.grid.setColCount(10);
    g.grid.setRowCount(10);
    g.form.LastCol = 9;
    g.form.LastRow = 9;
    g.form.N2Click();
    // (9, 5) keeps two live neighbours only because the hidden (10, 5) counts.
    QCOMPARE(g.grid.cell(9, 5), QStringLiteral("X"));
    // Its two neighbours are (9, 5) and the hidden (10, 5).
    QCOMPARE(g.grid.cell(9, 4), QStringLiteral("X"));
    // Nothing writes beyond the bounds, not even Clear.
    QCOMPARE(g.grid.cell(10, 5), QStringLiteral("X"));
    g.form.N8Click();
    QCOMPARE(g.grid.cell(10, 5), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(10, 9), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(9, 5), QStringLiteral(" "));
}

void TestEngine::noBoundsNoSweep()
{
    // Uses the bare form because the Game fixture would activate it and set the bounds to 25.
    TForm1 form; // never activated: bounds 0
    form.StringGrid1->setCell(1, 1, QStringLiteral("X"));
    form.N2Click();
    QCOMPARE(form.MoveCount, 1); // a step counts, whether or not it sweeps anything
    QCOMPARE(form.StaticText1->text(), QStringLiteral("1"));
    form.Button1Click();
    form.Button2Click();
    form.Button3Click();
    form.Button6Click();
    form.N8Click();
    QCOMPARE(form.StringGrid1->cell(1, 1), QStringLiteral("X"));
    // Still the empty text: with bounds of 0 not even the clear fills in a space.
    QCOMPARE(form.StringGrid1->cell(1, 2), QString());
}

// Supplies main(); the moc output is included below because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
