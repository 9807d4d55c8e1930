// The board routines on a bare cell store, against the sweeps written out cell by cell: every
// cell, every code, other texts, marks left by earlier phases, neighbours in the header and
// beyond the bounds, and every bound the 8-bit bounds can hold. QtCore only.

#include "engine/board.h"
#include "engine/cellstore.h"
#include "engine/pattern.h"

#include <QTest>

#include <cstdint>
#include <random>

// Fails the test with the store's broken invariant, if any.
#define VERIFY_INVARIANTS(store)                                                                   \
    do {                                                                                           \
        QString broken;                                                                            \
        QVERIFY2((store).checkInvariants(&broken), qPrintable(broken));                            \
    } while (false)

namespace {
// Cells 0..Span-1 in both directions are written and compared: beyond bounds of 127 and past
// the dense part of the store.
constexpr int Span = 131;

// The sweeps as plain loops over the store in columns-outer, rows-inner order, each read and
// write one cell at a time.
class Sweeps
{
public:
    explicit Sweeps(CellStore &store) : m_store(store) {}

    // A birth mark isn't a live cell, so marking while reading can't change the count for a cell
    // visited later. Cells already marked as dying aren't counted either, which makes the result
    // depend on whether a deaths phase ran before.
    void births(int lastCol, int lastRow)
    {
        // Births stop one short of the bounds in both directions, while deaths, commit and clear
        // reach the bounds themselves. With a bound of 1 or less the loop is empty.
        for (int c = 1; c <= lastCol - 1; ++c)
            for (int r = 1; r <= lastRow - 1; ++r)
                if (code(c, r) == CellEmpty && neighbours(c, r, false) == 3)
                    m_store.setCode(c, r, CellBirth);
    }
    // Marks replace live cells during the pass, so cells marked as dying must still count as live.
    // In an upright blinker at (8, 7..9), (8, 7) has one neighbour and is marked first; (8, 8)
    // then still counts it along with (8, 9), gets 2 and survives. Counting live cells alone would
    // give 1 and kill it. Fresh births are left out of the count.
    void deaths(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                if (code(c, r) == CellLive) {
                    const int n = neighbours(c, r, true);
                    if (n < 2 || n > 3)
                        m_store.setCode(c, r, CellDeath);
                }
    }
    // Only marks inside the bounds are resolved; those outside stay in the store for a later pass.
    // Other texts are left as they are.
    void commit(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r) {
                if (code(c, r) == CellBirth)
                    m_store.setCode(c, r, CellLive);
                // The second test reads the cell again, but a birth just turned into a live cell
                // doesn't match it, so no cell is changed twice.
                if (code(c, r) == CellDeath)
                    m_store.setCode(c, r, CellEmpty);
            }
    }
    // Overwrites every cell in the bounds whatever its text, marks included. Row 0 and column 0
    // are never touched.
    void clear(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                m_store.setCode(c, r, CellEmpty);
    }

private:
    CellCode code(int c, int r) const { return m_store.code(c, r); }
    // Reads one cell beyond (c, r) on each side. The callers start at 1, so the lowest index read
    // is 0, and a bound of 127 reads up to 128. Header cells and cells past the bounds therefore
    // count as neighbours although no sweep changes them.
    int neighbours(int c, int r, bool marksToo) const
    {
        int n = 0;
        // The first pair names its type and the remaining braces take theirs from it, so it has to
        // stay spelled out.
        for (const auto &[dc, dr] :
             {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}) {
            const CellCode k = code(c + dc, r + dr);
            // The condition adds 0 or 1.
            n += k == CellLive || (marksToo && k == CellDeath);
        }
        return n;
    }
    CellStore &m_store;
};

enum class Op
{
    Births,
    Deaths,
    Commit,
    // The three phases in a row: births, deaths, commit.
    Step,
    Clear
};

// The text goes into test row names and into the failure messages that list the operations done so
// far.
const char *name(Op op)
{
    switch (op) {
    case Op::Births:
        return "births";
    case Op::Deaths:
        return "deaths";
    case Op::Commit:
        return "commit";
    case Op::Step:
        return "step";
    case Op::Clear:
        return "clear";
    }
    return "?";
}

// Each call makes a new Board, so no Board object lives on from one routine to the next; the store
// is what the calls share. The bounds arrive in 8 bits, so callers must keep them within
// -128..127.
void runBoard(CellStore &store, Op op, std::int8_t lastCol, std::int8_t lastRow)
{
    Board board(store);
    switch (op) {
    case Op::Births:
        board.markBirths(lastCol, lastRow);
        break;
    case Op::Deaths:
        board.markDeaths(lastCol, lastRow);
        break;
    case Op::Commit:
        board.commitMarks(lastCol, lastRow);
        break;
    case Op::Step:
        board.step(lastCol, lastRow);
        break;
    case Op::Clear:
        board.clear(lastCol, lastRow);
        break;
    }
}

// The bounds are plain int here, so a loop up to 127 can end by counting to 128, which an 8-bit
// counter could not hold.
void runSweeps(CellStore &store, Op op, int lastCol, int lastRow)
{
    Sweeps sweeps(store);
    switch (op) {
    case Op::Births:
        sweeps.births(lastCol, lastRow);
        break;
    case Op::Deaths:
        sweeps.deaths(lastCol, lastRow);
        break;
    case Op::Commit:
        sweeps.commit(lastCol, lastRow);
        break;
    case Op::Step:
        // The order matters: births count live cells alone, so they have to run before deaths
        // turns some of those cells into marks. Commit comes last because both phases read the
        // board as it stood before the generation.
        sweeps.births(lastCol, lastRow);
        sweeps.deaths(lastCol, lastRow);
        sweeps.commit(lastCol, lastRow);
        break;
    case Op::Clear:
        sweeps.clear(lastCol, lastRow);
        break;
    }
}

// The first differing cell, or nothing.
QString difference(const CellStore &got, const CellStore &want)
{
    // Compares texts rather than codes, so two cells that differ in anything but the text's code
    // are caught too. The loops include the header and the cells past 127. A null and an empty
    // text are equal to Qt.
    for (int c = 0; c < Span; ++c)
        for (int r = 0; r < Span; ++r)
            if (got.text(c, r) != want.text(c, r))
                return QStringLiteral("cell (%1, %2) holds \"%3\", the sweeps give \"%4\"")
                    .arg(c)
                    .arg(r)
                    .arg(got.text(c, r), want.text(c, r));
    // Callers test the result with isEmpty(), so an empty string means that the stores agree.
    return QString();
}

class Random
{
public:
    // The same seed gives the same draws, which the tests rely on to fill two stores alike.
    explicit Random(std::uint32_t seed) : m_rng(seed) {}
    // Both ends are included: pick(1, 100) takes the remainder by 100, 0..99, and adds 1. hi must
    // not be below lo, since hi = lo - 1 would divide by zero.
    int pick(int lo, int hi) { return lo + int(m_rng() % std::uint32_t(hi - lo + 1)); }

    // A soup of every kind of text, dense where `density` says so.
    void fill(CellStore &store, int density)
    {
        static const QString others[] = {QString(), QStringLiteral("x"), QStringLiteral("XX"),
                                         QStringLiteral(" X")};
        for (int c = 0; c < Span; ++c)
            for (int r = 0; r < Span; ++r) {
                // With density 30, 1..30 gives "X", 31..80 " ", 81..87 "L", 88..94 "M" and 95..100
                // one of the other texts. A higher density takes its share from the blanks alone,
                // as long as it stays at 80 or below.
                const int p = pick(1, 100);
                QString t;
                if (p <= density)
                    t = QStringLiteral("X");
                else if (p <= 80)
                    t = QStringLiteral(" ");
                else if (p <= 87)
                    t = QStringLiteral("L");
                else if (p <= 94)
                    t = QStringLiteral("M");
                else
                    t = others[pick(0, 3)];
                store.setText(c, r, t);
            }
    }
    // One draw in three is any value from -5 to 127; the rest come from the list of edges. Zero
    // and negative bounds are wanted: the sweeps do nothing with them and the board must do the
    // same. At -128, taking 1 away no longer fits in 8 bits.
    std::int8_t bound()
    {
        static const int edges[] = {-128, -1, 0, 1, 2, 3, 62, 63, 64, 65, 99, 125, 126, 127};
        if (pick(0, 2) == 0)
            return std::int8_t(pick(-5, 127));
        return std::int8_t(edges[pick(0, int(std::size(edges)) - 1)]);
    }

private:
    std::mt19937 m_rng;
};

void writeLive(CellStore &store, const std::initializer_list<std::pair<int, int>> &cells)
{
    for (const auto &[c, r] : cells)
        store.setCode(c, r, CellLive);
}

// A board the step mostly skips once it has run: blocks, still, every ten cells from (3, 3), a
// beehive, and two blinkers, one near each corner; everything else in the bounds " ".
void settledBoard(CellStore &store, int lastCol, int lastRow)
{
    // Empties only the cells within the bounds, so a store that already holds text in the header
    // or further out keeps it there.
    Board(store).clear(std::int8_t(lastCol), std::int8_t(lastRow));
    // With bounds of 60 the corners are 3, 13, ... 53 in each direction, 36 blocks in all. For i =
    // 0..3, i / 2 picks the column and i % 2 the row, giving the four cells of a 2 x 2 block.
    for (int c = 3; c + 1 <= lastCol - 3; c += 10)
        for (int r = 3; r + 1 <= lastRow - 3; r += 10)
            for (int i = 0; i < 4; ++i)
                store.setCode(c + i / 2, r + i % 2, CellLive);
    writeLive(store, {{27, 6}, {28, 6}, {26, 7}, {29, 7}, {27, 8}, {28, 8}});
    // Both blinkers start upright. With bounds of 60 they are centred on (8, 8) and (48, 48).
    for (const auto &[c, r] : {std::pair{8, 8}, {lastCol - 12, lastRow - 12}})
        for (int i = -1; i <= 1; ++i)
            store.setCode(c, r + i, CellLive);
}

// A paste, as Ctrl+Shift+V writes it.
void paste(CellStore &store, const char *rle, int col, int row)
{
    const Pattern pattern = Pattern::read(QString::fromLatin1(rle));
    // A pattern that can't be read is a mistake in the test's own data, so the whole run stops
    // instead of failing one row.
    if (pattern.isEmpty())
        qFatal("no pattern in %s", rle);
    pattern.writeCells(store, col, row, QRect(0, 0, 128, 128));
}

// What is done to a settled board between two full steps, on the board and on the sweeps alike.
struct Poke
{
    const char *name;
    // Held as int for the sweeps but narrowed to 8 bits for the board, so 127 is the largest
    // usable value.
    int lastCol, lastRow;
    // Null where the settled board needs nothing more; the test checks before calling. The poke is
    // called without a check and must be set.
    void (*setup)(CellStore &); // before the board settles
    void (*poke)(CellStore &, int lastCol, int lastRow);
};

// The lambdas capture nothing, which lets them turn into the plain function pointers of Poke. An
// entry that calls Board does so on both stores, so it exercises the steps that follow rather than
// the routine it calls.
const Poke pokes[] = {
    {"typed X beside a block", 60, 60, nullptr,
     [](CellStore &s, int, int) { s.setText(5, 3, QStringLiteral("X")); }},
    {"typed x over a beehive cell", 60, 60, nullptr,
     [](CellStore &s, int, int) { s.setText(27, 6, QStringLiteral("x")); }},
    {"Backspace on a beehive cell", 60, 60, nullptr,
     [](CellStore &s, int, int) { s.setText(28, 8, QString()); }},
    {"typed L beside a block", 60, 60, nullptr,
     [](CellStore &s, int, int) { s.setText(15, 13, QStringLiteral("L")); }},
    {"typed M into a block", 60, 60, nullptr,
     [](CellStore &s, int, int) { s.setText(33, 34, QStringLiteral("M")); }},
    {"mutation's rewrite", 60, 60, nullptr,
     [](CellStore &s, int, int) { Board(s).rewrite(25, 23, true); }},
    {"pasted glider", 60, 60, nullptr,
     [](CellStore &s, int, int) { paste(s, "x = 3, y = 3\nbo$2bo$3o!", 36, 6); }},
    {"row moved", 60, 60, nullptr, [](CellStore &s, int, int) { s.moveRow(13, 8); }},
    {"row moved down", 60, 60, nullptr, [](CellStore &s, int, int) { s.moveRow(4, 30); }},
    {"column moved", 60, 60, nullptr, [](CellStore &s, int, int) { s.moveColumn(23, 18); }},
    {"column moved right", 60, 60, nullptr, [](CellStore &s, int, int) { s.moveColumn(4, 50); }},
    {"births phase", 60, 60, nullptr,
     [](CellStore &s, int c, int r) { Board(s).markBirths(std::int8_t(c), std::int8_t(r)); }},
    {"deaths phase", 60, 60, nullptr,
     [](CellStore &s, int c, int r) { Board(s).markDeaths(std::int8_t(c), std::int8_t(r)); }},
    {"deaths and births phases", 60, 60, nullptr,
     [](CellStore &s, int c, int r) {
         // This X has no live neighbour, so the deaths phase has something to mark besides the
         // blinkers.
         s.setText(6, 4, QStringLiteral("X"));
         Board(s).markDeaths(std::int8_t(c), std::int8_t(r));
         // The reverse of the order within a step. By the sweeps' rule, a flat blinker at (7..9,
         // 8) has its ends marked first, and (8, 7) then sees one live cell instead of three and
         // isn't born.
         Board(s).markBirths(std::int8_t(c), std::int8_t(r));
     }},
    {"commit of typed marks", 60, 60, nullptr,
     [](CellStore &s, int c, int r) {
         // No step runs between these writes and the commit, so the commit meets marks that no
         // phase has placed.
         s.setText(16, 13, QStringLiteral("L"));
         s.setText(16, 14, QStringLiteral("L"));
         Board(s).commitMarks(std::int8_t(c), std::int8_t(r));
     }},
    // The clear cuts the block at (33..34, 33..34): the three cells left are born into a block.
    {"clear of a smaller board", 60, 60, nullptr,
     [](CellStore &s, int, int) { Board(s).clear(33, 33); }},
    // The blinker near the far corner lies beyond the smaller bounds.
    {"step with smaller bounds", 60, 60, nullptr,
     [](CellStore &s, int, int) { Board(s).step(40, 40); }},
    {"step with fewer rows", 60, 60, nullptr,
     [](CellStore &s, int, int) { Board(s).step(60, 40); }},
    {"step with fewer columns", 60, 60, nullptr,
     [](CellStore &s, int, int) { Board(s).step(40, 60); }},
    {"header column written", 60, 60, nullptr,
     [](CellStore &s, int, int) {
         // Three header cells give (1, 18) exactly three neighbours, so a cell is born in a column
         // that was quiet. The header cells are never swept and go on counting in later
         // generations.
         for (int r = 17; r <= 19; ++r)
             s.setText(0, r, QStringLiteral("X"));
     }},
    {"header row written", 60, 60, nullptr,
     [](CellStore &s, int, int) {
         // The same across rows: (18, 1) gets its three neighbours from the header row.
         for (int c = 17; c <= 19; ++c)
             s.setText(c, 0, QStringLiteral("X"));
     }},
    {"column beyond the bounds written", 60, 60,
     [](CellStore &s) {
         // A block against the last column stays still until the poke. The X at (61, 20) then
         // raises (60, 20) and (60, 21) from 3 neighbours to 4, so both die because of a write
         // outside the bounds.
         writeLive(s, {{59, 20}, {60, 20}, {59, 21}, {60, 21}});
     },
     [](CellStore &s, int, int) { s.setText(61, 20, QStringLiteral("X")); }},
    {"row beyond the bounds written", 60, 60,
     [](CellStore &s) {
         // The same block turned to the last row: the X at (20, 61) gives (20, 60) and (21, 60) a
         // fourth neighbour.
         writeLive(s, {{20, 59}, {21, 59}, {20, 60}, {21, 60}});
     },
     [](CellStore &s, int, int) { s.setText(20, 61, QStringLiteral("X")); }},
    {"column past the dense part written", 127, 127,
     [](CellStore &s) {
         // Column 128 is read as a neighbour of column 127 but lies past the dense part, so the
         // write that upsets this block goes to the other part of the store.
         writeLive(s, {{126, 20}, {127, 20}, {126, 21}, {127, 21}});
     },
     [](CellStore &s, int, int) { s.setText(128, 20, QStringLiteral("X")); }},
    {"row past the dense part written", 127, 127,
     [](CellStore &s) {
         writeLive(s, {{20, 126}, {21, 126}, {20, 127}, {21, 127}});
     },
     [](CellStore &s, int, int) { s.setText(20, 128, QStringLiteral("M")); }},
    // Each glider walks into columns that no step has touched, one to the right, one to the left.
    {"gliders into quiet columns", 60, 60, nullptr,
     [](CellStore &s, int, int) {
         // Thirteen steps follow the poke. A glider moves one cell diagonally every four, so each
         // travels three cells.
         paste(s, "x = 3, y = 3\nbo$2bo$3o!", 36, 6);
         paste(s, "x = 3, y = 3\n3o$o$bo!", 46, 46);
     }},
    // Period 2 and 3: every column they touch changes each generation, yet the board as a whole
    // comes back.
    {"oscillators", 99, 99, nullptr,
     [](CellStore &s, int, int) {
         paste(
             s,
             "x = 13, y = 13\n2b3o3b3o2$o4bobo4bo$o4bobo4bo$o4bobo4bo$2b3o3b3o2$2b3o3b3o$o4bobo4bo$"
             "o4bobo4bo$o4bobo4bo2$2b3o3b3o!",
             60, 5);
         paste(s, "x = 4, y = 2\nb3o$3o!", 76, 26);
     }},
};
} // namespace

// Lets Qt Test carry an Op in a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Op)

class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot ending in _data first to build the table, then runs the slot without
    // the suffix once for each row.
    void sameAsSweeps_data();
    void sameAsSweeps();
    void randomSequences();
    void changesAreTheChangedCells();
    void settledBoardPoked_data();
    void settledBoardPoked();
    void settledRandomSequences();
};

// Five routines with twelve bounds make 60 rows. At 1 x 1 the births sweep visits nothing and the
// deaths sweep one cell; at 2 x 2 births visits just (1, 1). Where either bound is 0 or negative,
// the whole store must come out unchanged.
void TestBoard::sameAsSweeps_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("lastCol");
    QTest::addColumn<int>("lastRow");
    for (Op op : {Op::Births, Op::Deaths, Op::Commit, Op::Step, Op::Clear}) {
        for (const auto &[c, r] : {std::pair{25, 25},
                                   {99, 99},
                                   {127, 127},
                                   {127, 5},
                                   {5, 127},
                                   {126, 126},
                                   {64, 63},
                                   {1, 1},
                                   {2, 2},
                                   {0, 10},
                                   {10, -3},
                                   {-128, -128}}) {
            // The values must follow the order and types of the columns added above.
            QTest::addRow("%s, bounds %d x %d", name(op), c, r) << op << c << r;
        }
    }
}

// Each routine on a dense soup of every code, marks and other texts included.
void TestBoard::sameAsSweeps()
{
    QFETCH(Op, op);
    QFETCH(int, lastCol);
    QFETCH(int, lastRow);
    for (int density : {30, 60}) {
        CellStore board;
        CellStore sweeps;
        // Two generators with one seed give both stores the same soup. A negative sum, as with
        // bounds of -128, wraps to a valid unsigned seed.
        Random fill(std::uint32_t(lastCol * 1000 + lastRow + density));
        fill.fill(board, density);
        Random again(std::uint32_t(lastCol * 1000 + lastRow + density));
        again.fill(sweeps, density);
        // Checked before the routine as well, so a store already broken by the fill isn't blamed
        // on the routine.
        VERIFY_INVARIANTS(board);
        runBoard(board, op, std::int8_t(lastCol), std::int8_t(lastRow));
        VERIFY_INVARIANTS(board);
        runSweeps(sweeps, op, lastCol, lastRow);
        VERIFY_INVARIANTS(sweeps);
        const QString why = difference(board, sweeps);
        if (!why.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1% live: %2").arg(density).arg(why)));
    }
}

// Random sequences of routines and bounds on one board: each starts from what the ones before
// left, marks included.
void TestBoard::randomSequences()
{
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        // The generator that picks routines and bounds is separate from those that fill, so it
        // starts from the seed whatever the fill consumed.
        Random rng(seed);
        CellStore board;
        CellStore sweeps;
        Random fill(seed);
        fill.fill(board, 35);
        Random again(seed);
        again.fill(sweeps, 35);
        // Collects every routine with its bounds, so that a failure shows the sequence that led to
        // it.
        QString done;
        for (int i = 0; i < 12; ++i) {
            // Step is listed twice and so comes up one time in three.
            static const Op ops[] = {Op::Births, Op::Deaths, Op::Commit,
                                     Op::Step,   Op::Step,   Op::Clear};
            const Op op = ops[rng.pick(0, int(std::size(ops)) - 1)];
            const std::int8_t lastCol = rng.bound();
            const std::int8_t lastRow = rng.bound();
            done += QStringLiteral(" %1(%2, %3)")
                        .arg(QLatin1String(name(op)))
                        .arg(lastCol)
                        .arg(lastRow);
            runBoard(board, op, lastCol, lastRow);
            VERIFY_INVARIANTS(board);
            runSweeps(sweeps, op, lastCol, lastRow);
            // Between routines the user rewrites a few cells: what a routine left in the store
            // must read back the same afterwards (an empty text must not bring back an old one).
            for (int w = 0; w < 40; ++w) {
                // No marks are typed here; those on the board come from the fill or from an
                // earlier phase.
                static const QString texts[] = {QString(), QStringLiteral("x"), QStringLiteral("X"),
                                                QStringLiteral(" ")};
                const int c = rng.pick(0, Span - 1);
                const int r = rng.pick(0, Span - 1);
                const QString &t = texts[rng.pick(0, 3)];
                board.setText(c, r, t);
                VERIFY_INVARIANTS(board);
                sweeps.setText(c, r, t);
            }
            const QString why = difference(board, sweeps);
            if (!why.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, after%2: %3").arg(seed).arg(done, why)));
        }
    }
}

// The store's record of a routine's pass holds exactly the cells whose text changed, and the
// report covers them.
void TestBoard::changesAreTheChangedCells()
{
    for (Op op : {Op::Births, Op::Deaths, Op::Commit, Op::Step, Op::Clear}) {
        CellStore store;
        Random(7).fill(store, 30);
        CellStore before;
        // A second fill with the same seed serves as the picture of the store before the routine.
        Random(7).fill(before, 30);
        // Forgets the writes of the fill, so the record holds only what the routine does. The
        // handler is set after the fill for the same reason.
        store.clearChanges();
        QRect reported;
        int reports = 0;
        store.setChangeHandler([&](const QRect &cells) {
            // Uniting with a null rectangle gives the other one, so the first report needs no
            // special case.
            reported |= cells;
            ++reports;
        });
        runBoard(store, op, 99, 99);
        VERIFY_INVARIANTS(store);
        // One report for a whole routine, even for a step with its three phases.
        QCOMPARE(reports, 1);
        QRect changed;
        for (int c = 0; c < Span; ++c) {
            for (int r = 0; r < Span; ++r) {
                const bool differs = store.text(c, r) != before.text(c, r);
                // Grows to the smallest rectangle around the changed cells. The exact set of cells
                // is checked one by one below.
                if (differs)
                    changed |= QRect(c, r, 1, 1);
                // inDense comes first so that rows() isn't asked about a column outside the dense
                // part. A change out there would count as unrecorded and fail the test.
                const bool recorded =
                    CellStore::inDense(c, r) && hasRow(store.changes().rows(c), r);
                if (differs != recorded)
                    QFAIL(qPrintable(QStringLiteral("%1: cell (%2, %3) %4 but is %5 as changed")
                                         .arg(QLatin1String(name(op)))
                                         .arg(c)
                                         .arg(r)
                                         .arg(differs ? "changed" : "did not change",
                                              differs ? "not recorded" : "recorded")));
            }
        }
        // A routine that changed nothing would make the comparisons below pass without showing
        // anything.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(reported, changed);
        QCOMPARE(store.changes().bounds(), changed);
    }
}

void TestBoard::settledBoardPoked_data()
{
    // The row carries an index into the table, so Poke needs no metatype.
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(pokes)); ++i)
        QTest::newRow(pokes[i].name) << i;
}

// The step skips the columns that no write touched since the step before: a board that has
// settled, then one write path, then steps; the board must go on as the sweeps do, which visit
// every cell.
void TestBoard::settledBoardPoked()
{
    QFETCH(int, index);
    const Poke &p = pokes[index];
    CellStore board;
    CellStore sweeps;
    for (CellStore *s : {&board, &sweeps}) {
        settledBoard(*s, p.lastCol, p.lastRow);
        if (p.setup)
            p.setup(*s);
    }
    const auto lastCol = std::int8_t(p.lastCol);
    const auto lastRow = std::int8_t(p.lastRow);
    // Three steps let the board settle, the poke comes before the fourth, and generations 4 to 16
    // show whether anything it touched was skipped.
    for (int g = 1; g <= 16; ++g) {
        if (g == 4) {
            p.poke(board, p.lastCol, p.lastRow);
            p.poke(sweeps, p.lastCol, p.lastRow);
            // Compared before the next step, so that a difference made by the write itself isn't
            // reported as one made by the step.
            const QString why = difference(board, sweeps);
            if (!why.isEmpty())
                QFAIL(qPrintable(QStringLiteral("right after the write: %1").arg(why)));
        }
        runBoard(board, Op::Step, lastCol, lastRow);
        VERIFY_INVARIANTS(board);
        runSweeps(sweeps, Op::Step, p.lastCol, p.lastRow);
        const QString why = difference(board, sweeps);
        if (!why.isEmpty())
            QFAIL(qPrintable(QStringLiteral("generation %1: %2").arg(g).arg(why)));
    }
}

// Long runs of full steps with the same bounds on sparse boards, broken by any routine, a write,
// a move or other bounds now and then.
void TestBoard::settledRandomSequences()
{
    static const int bounds[] = {25, 60, 99, 126, 127};
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        Random rng(seed);
        const int lastCol = bounds[rng.pick(0, int(std::size(bounds)) - 1)];
        const int lastRow = bounds[rng.pick(0, int(std::size(bounds)) - 1)];
        CellStore board;
        CellStore sweeps;
        for (CellStore *s : {&board, &sweeps}) {
            // Made anew for each store, so both get the same cells.
            Random fill(seed);
            Board(*s).clear(std::int8_t(lastCol), std::int8_t(lastRow));
            // With bounds of 60 x 60 this is 600 draws. Repeated draws hit the same cell, so
            // somewhat less than a sixth of the board is live.
            for (int i = 0; i < lastCol * lastRow / 6; ++i)
                s->setCode(fill.pick(1, lastCol), fill.pick(1, lastRow), CellLive);
        }
        QString done;
        for (int i = 0; i < 80; ++i) {
            // Out of 20 values, 0..2 run a single phase, 3 uses other bounds, 4..6 write a cell, 7
            // moves a row or column, and the remaining 12 are full steps.
            const int kind = rng.pick(0, 19);
            int c = lastCol;
            int r = lastRow;
            Op op = Op::Step;
            if (kind == 0 || kind == 1) {
                op = kind == 0 ? Op::Births : Op::Deaths;
            } else if (kind == 2) {
                op = Op::Commit;
            } else if (kind == 3) {
                // A clear comes up in one of four such rounds, so about once in 80 overall;
                // otherwise it is a step on a part of the board.
                op = rng.pick(0, 3) == 0 ? Op::Clear : Op::Step;
                c = rng.pick(1, lastCol);
                r = rng.pick(1, lastRow);
            }
            if (kind <= 3) {
                done += QStringLiteral(" %1(%2, %3)").arg(QLatin1String(name(op))).arg(c).arg(r);
                runBoard(board, op, std::int8_t(c), std::int8_t(r));
                runSweeps(sweeps, op, c, r);
            } else if (kind <= 6) {
                static const QString texts[] = {QString(),           QStringLiteral("x"),
                                                QStringLiteral("X"), QStringLiteral(" "),
                                                QStringLiteral("M"), QStringLiteral("L")};
                // Reaches from the header at 0 to two cells beyond the bounds. With a bound of 127
                // that is 129, past the dense part but still within the compared cells.
                const int col = rng.pick(0, std::min(lastCol + 2, Span - 1));
                const int row = rng.pick(0, std::min(lastRow + 2, Span - 1));
                const QString &t = texts[rng.pick(0, int(std::size(texts)) - 1)];
                done += QStringLiteral(" write(%1, %2, \"%3\")").arg(col).arg(row).arg(t);
                board.setText(col, row, t);
                sweeps.setText(col, row, t);
            } else if (kind == 7) {
                const bool rows = rng.pick(0, 1) == 0;
                // Both ends lie within 1 and the bound, so the header is never moved. They can be
                // equal.
                const int from = rng.pick(1, rows ? lastRow : lastCol);
                const int to = rng.pick(1, rows ? lastRow : lastCol);
                done += QStringLiteral(" move%1(%2, %3)")
                            .arg(rows ? "Row" : "Column")
                            .arg(from)
                            .arg(to);
                for (CellStore *s : {&board, &sweeps})
                    rows ? s->moveRow(from, to) : s->moveColumn(from, to);
            } else {
                done += QStringLiteral(" step");
                runBoard(board, Op::Step, std::int8_t(lastCol), std::int8_t(lastRow));
                runSweeps(sweeps, Op::Step, lastCol, lastRow);
            }
            // One check after every kind of action, so the first one that makes the stores differ
            // ends the test.
            VERIFY_INVARIANTS(board);
            const QString why = difference(board, sweeps);
            if (!why.isEmpty())
                QFAIL(qPrintable(QStringLiteral("seed %1, bounds %2 x %3, after%4: %5")
                                     .arg(seed)
                                     .arg(lastCol)
                                     .arg(lastRow)
                                     .arg(done.right(400), why)));
        }
    }
}

// Runs the slots with a QCoreApplication and no GUI. The class with Q_OBJECT is defined in this
// source file, which is why the moc output has to be included below.
QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
