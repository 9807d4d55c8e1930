// The board routines on a bare cell store, against the sweeps written out cell by cell: every
// cell, every code, other texts, marks left by earlier phases, neighbours in the header and
// beyond the bounds, and every bound the 8-bit bounds can hold. QtCore only.

#include "engine/board.h"
#include "engine/cellstore.h"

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
    // The store is held by reference, so it must outlive this object, and writes go straight into
    // it.
    explicit Sweeps(CellStore &store) : m_store(store) {}

    // Marks an empty cell that has exactly three live neighbours. The last column and the last row
    // are left out: with bounds 2 x 2 only cell (1, 1) can be born, while deaths() covers all four
    // cells from (1, 1) to (2, 2). Since CellBirth does not count as a neighbour here, a mark just
    // written cannot influence the cells visited after it.
    void births(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol - 1; ++c)
            for (int r = 1; r <= lastRow - 1; ++r)
                if (code(c, r) == CellEmpty && neighbours(c, r, false) == 3)
                    m_store.setCode(c, r, CellBirth);
    }
    // Marks live cells with fewer than two or more than three neighbours, the last column and row
    // included.
    void deaths(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                if (code(c, r) == CellLive) {
                    // A neighbour already marked for death still counts, because it was live when
                    // the sweep began. Without that the result would depend on the order of
                    // visiting: the left one of two adjacent cells would lower the count of the
                    // right one.
                    const int n = neighbours(c, r, true);
                    if (n < 2 || n > 3)
                        m_store.setCode(c, r, CellDeath);
                }
    }
    // Turns marks into their final codes. A cell that has just become live fails the second test,
    // so no cell is converted twice.
    void commit(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r) {
                if (code(c, r) == CellBirth)
                    m_store.setCode(c, r, CellLive);
                if (code(c, r) == CellDeath)
                    m_store.setCode(c, r, CellEmpty);
            }
    }
    // Overwrites everything in range with a space, marks and other texts too. Row 0 and column 0
    // keep what they hold.
    void clear(int lastCol, int lastRow)
    {
        for (int c = 1; c <= lastCol; ++c)
            for (int r = 1; r <= lastRow; ++r)
                m_store.setCode(c, r, CellEmpty);
    }

private:
    CellCode code(int c, int r) const { return m_store.code(c, r); }
    // Counts the eight cells around (c, r). Callers start at 1, so the lowest index read is 0 and
    // a live code in the header counts like any other. At a bound of 127 the reads reach 128,
    // which is past the dense part.
    int neighbours(int c, int r, bool marksToo) const
    {
        int n = 0;
        for (const auto &[dc, dr] :
             {std::pair{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}) {
            const CellCode k = code(c + dc, r + dr);
            n += k == CellLive || (marksToo && k == CellDeath);
        }
        return n;
    }
    CellStore &m_store;
};

// Step stands for births, deaths and commit in that order; the other values are one routine each.
enum class Op
{
    Births,
    Deaths,
    Commit,
    Step,
    Clear
};

// Supplies the text for row names and failure messages. The final return is reached only by a
// value outside the enumeration.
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

// The Board is made anew for each call, so whatever passes from one routine to the next in a
// sequence has to be in the store.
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

// The counterpart of runBoard(). Its bounds are plain int, so a loop up to 127 can step to 128 and
// end.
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
        // Births must come before deaths, because births() does not count cells marked for death.
        // An empty cell with three live neighbours, one of them dying, would otherwise see two and
        // stay empty.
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
    // Texts are compared and not codes, since "x" and the empty text are both CellOther yet must
    // be told apart. The scan covers indexes 0 to 130, so a stray write to the header or beyond
    // the bounds shows as well.
    for (int c = 0; c < Span; ++c)
        for (int r = 0; r < Span; ++r)
            if (got.text(c, r) != want.text(c, r))
                return QStringLiteral("cell (%1, %2) holds \"%3\", the sweeps give \"%4\"")
                    .arg(c)
                    .arg(r)
                    .arg(got.text(c, r), want.text(c, r));
    return QString();
}

// A repeatable source: two objects with the same seed give the same values as long as the same
// calls are made on them in the same order.
class Random
{
public:
    explicit Random(std::uint32_t seed) : m_rng(seed) {}
    // Both ends are included and lo must not exceed hi. For pick(-5, 127) the remainder is taken
    // by 133, giving 0 to 132, and so a result from -5 to 127.
    int pick(int lo, int hi) { return lo + int(m_rng() % std::uint32_t(hi - lo + 1)); }

    // A soup of every kind of text, dense where `density` says so.
    void fill(CellStore &store, int density)
    {
        static const QString others[] = {QString(), QStringLiteral("x"), QStringLiteral("XX"),
                                         QStringLiteral(" X")};
        for (int c = 0; c < Span; ++c)
            for (int r = 0; r < Span; ++r) {
                // With density 30 about 30% of the cells are live, 50% blank, 7% birth marks, 7%
                // death marks and 6% other texts. At 60 the live share grows at the cost of blanks
                // alone, which holds up to a density of 80.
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
    // Two draws in three come from the list of edges and the third is spread evenly over -5 to
    // 127. Negative and zero bounds are wanted too: they describe an empty range, which must leave
    // the store alone.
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
} // namespace

// Makes Op usable as a column type in the test data table.
Q_DECLARE_METATYPE(Op)

class TestBoard : public QObject
{
    Q_OBJECT
private slots:
    void sameAsSweeps_data();
    void sameAsSweeps();
    void randomSequences();
    void changesAreTheChangedCells();
};

// Five operations times twelve pairs of bounds give sixty rows. At 1 x 1 the births range is empty
// while the deaths range still holds one cell; a bound of zero or less empties every range.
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
        // Two generators with one seed fill both stores alike. For bounds 127 x 5 at density 30
        // the seed is 127035; a negative sum wraps to a large unsigned value, which is just as
        // repeatable.
        Random fill(std::uint32_t(lastCol * 1000 + lastRow + density));
        fill.fill(board, density);
        Random again(std::uint32_t(lastCol * 1000 + lastRow + density));
        again.fill(sweeps, density);
        VERIFY_INVARIANTS(board);
        // Every bound in the table lies within -128 to 127, so the narrowing keeps its value.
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
        // This generator chooses the operations, bounds and rewrites. The two below only fill the
        // stores, so each must start from the seed afresh to produce the same soup.
        Random rng(seed);
        CellStore board;
        CellStore sweeps;
        Random fill(seed);
        fill.fill(board, 35);
        Random again(seed);
        again.fill(sweeps, 35);
        // Collects the calls made so far, so that a failure names the seed and the whole sequence
        // that led to it.
        QString done;
        for (int i = 0; i < 12; ++i) {
            // Step is listed twice and so comes up in two draws of six.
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
                static const QString texts[] = {QString(), QStringLiteral("x"), QStringLiteral("X"),
                                                QStringLiteral(" ")};
                const int c = rng.pick(0, Span - 1);
                const int r = rng.pick(0, Span - 1);
                const QString &t = texts[rng.pick(0, 3)];
                // Both stores get the same text at the same place, so they stay comparable in the
                // next round.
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
        Random(7).fill(before, 30);
        // Filling the store records changes of its own. They are dropped here, and the handler is
        // set only afterwards, so that both show the routine's work alone.
        store.clearChanges();
        QRect reported;
        int reports = 0;
        store.setChangeHandler([&](const QRect &cells) {
            reported |= cells;
            ++reports;
        });
        runBoard(store, op, 99, 99);
        VERIFY_INVARIANTS(store);
        // A routine reports once for its whole pass, and that holds for Step with its three phases
        // too.
        QCOMPARE(reports, 1);
        QRect changed;
        for (int c = 0; c < Span; ++c) {
            for (int r = 0; r < Span; ++r) {
                const bool differs = store.text(c, r) != before.text(c, r);
                if (differs)
                    changed |= QRect(c, r, 1, 1);
                // The dense test comes first so that the row bits are consulted only for an index
                // they cover. A cell beyond the dense part counts as not recorded, which fits
                // bounds of 99.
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
        // Guards against an empty pass: if nothing had changed, the comparisons above would agree
        // without showing anything.
        QVERIFY(!changed.isEmpty());
        // The reported rectangle must be the exact bounding box of the changed cells, so a report
        // that is merely large enough fails.
        QCOMPARE(reported, changed);
        QCOMPARE(store.changes().bounds(), changed);
    }
}

QTEST_GUILESS_MAIN(TestBoard)
#include "tst_board.moc"
