// The mutation by its behaviour: the draws it asks for (count, then column, row and kind of each
// rewrite, with their bounds), what it writes for them, the seed taken at each press. Nothing
// here depends on which generator the program uses: scripted draws fix the rule, and the tests
// with the generator check only what any uniform generator gives.

#include "game.h"
#include "support.h"
#include "toolkit/random.h"
#include "toolkit/stringgrid.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>

#include <map>
#include <set>
#include <utility>

namespace {
using Cell = std::pair<int, int>;
using Rewrites = std::map<Cell, QString>;

// What the board holds before each press: no cell is "X" or " ", so every rewrite shows, and
// the marks, typed text and never-written cells all take part.
QString filler(int col, int row)
{
    static const QString texts[] = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("ab"),
                                    QString()};
    return texts[(col + 2 * row) % 4];
}

// Times of day spread over the whole day, as seeds.
quint32 timeOfDay(int i, int count)
{
    return quint32((qint64(i) * 86400000 + 12345) / count);
}

// A started window given an X x Y board by the Parameters command (0: the start's bounds of 25 on
// the 25 x 25 grid) and the rate, the board filled one column and row past the bounds, the
// header included. Its seed source hands out `seed`; scripted draws, once set, come from a list.
struct Board
{
    TForm1 form;
    ParametersDialog dialog;
    StringGrid &grid = *form.StringGrid1;
    bool ready = false;
    quint32 seed = 0;
    int seedCalls = 0;
    QList<quint32> asked; // what the press asked of the source, in order: 0 for the seed, else
                          // the bound of a draw
    QList<quint32> script;

    // With ownSeeds false the window keeps its own seed source.
    Board(int x, int y, int rate, bool ownSeeds = true)
    {
        form.FormActivate();
        if (x > 0) {
            ready =
                runParameters(form, QString::number(x), QString::number(y), QString::number(rate))
                    .closedByScript;
        } else {
            form.MutationRate = static_cast<std::int8_t>(rate);
            ready = true;
        }
        if (ownSeeds)
            useOwnSeeds();
        for (int c = 0; c <= lastCol() + 1; ++c)
            for (int r = 0; r <= lastRow() + 1; ++r)
                grid.setCell(c, r, filler(c, r));
    }
    int lastCol() const { return form.LastCol; }
    int lastRow() const { return form.LastRow; }

    void useOwnSeeds()
    {
        form.setMutationSeedSource([this] {
            ++seedCalls;
            asked << 0;
            return seed;
        });
    }

    void scriptDraws(const QList<quint32> &draws)
    {
        script = draws;
        form.setMutationDrawSource([this](quint32 bound) {
            asked << bound;
            return script.isEmpty() ? 0 : script.takeFirst();
        });
    }

    // The cells a press rewrote, given back their filler. Rewrites write only "X" and " ", which
    // the filler never holds.
    Rewrites takeChanges()
    {
        Rewrites changes;
        for (int c = 0; c <= lastCol() + 1; ++c) {
            for (int r = 0; r <= lastRow() + 1; ++r) {
                const CellCode code = grid.store().code(c, r);
                if (code == CellLive || code == CellEmpty) {
                    changes[{c, r}] = grid.cell(c, r);
                    grid.setCell(c, r, filler(c, r));
                }
            }
        }
        return changes;
    }
};

bool sameRewrites(const Rewrites &actual, const Rewrites &expected)
{
    if (actual == expected)
        return true;
    qWarning("%zu cells changed, %zu expected", actual.size(), expected.size());
    for (const auto &[cell, text] : actual)
        qWarning("  changed (%d, %d) to \"%s\"", cell.first, cell.second, qPrintable(text));
    for (const auto &[cell, text] : expected)
        qWarning("  expected (%d, %d) \"%s\"", cell.first, cell.second, qPrintable(text));
    return false;
}

Rewrites live(std::initializer_list<Cell> x, std::initializer_list<Cell> empty = {})
{
    Rewrites r;
    for (const Cell &c : x)
        r[c] = QStringLiteral("X");
    for (const Cell &c : empty)
        r[c] = QStringLiteral(" ");
    return r;
}
} // namespace

Q_DECLARE_METATYPE(Rewrites)

class TestMutation : public QObject
{
    Q_OBJECT
private slots:
    void scriptedDraws_data();
    void scriptedDraws();
    void generatorDrawsFollowTheSeed_data();
    void generatorDrawsFollowTheSeed();
    void generatorRewritesStayInRange_data();
    void generatorRewritesStayInRange();
    void aQuarterBecomeLive();
    void everyPressReseeds();
    void differentTimesGiveDifferentRewrites();
    void seedIsTakenFromTheClock();
};

void TestMutation::scriptedDraws_data()
{
    QTest::addColumn<int>("x"); // Parameters X and Y, 0 for the start: the bounds are X - 1, Y - 1
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QList<quint32>>("draws"); // the count, then column, row, kind per rewrite
    QTest::addColumn<Rewrites>("rewrites");

    QTest::newRow("count 0 rewrites nothing") << 0 << 0 << 7 << QList<quint32>{0} << Rewrites{};
    QTest::newRow("kinds 0, 1 and 2 write a space, 3 an X")
        << 0 << 0 << 7 << QList<quint32>{4, 0, 0, 0, 1, 0, 1, 2, 0, 2, 3, 0, 3}
        << live({{4, 1}}, {{1, 1}, {2, 1}, {3, 1}});
    QTest::newRow("highest column and row draws at start pick 24, the last shown")
        << 0 << 0 << 7 << QList<quint32>{1, 23, 23, 3} << live({{24, 24}});
    QTest::newRow("count 6, the most at rate 7")
        << 0 << 0 << 7 << QList<quint32>{6, 0, 5, 3, 1, 6, 3, 2, 7, 0, 3, 8, 3, 4, 9, 1, 5, 10, 3}
        << live({{1, 6}, {2, 7}, {4, 9}, {6, 11}}, {{3, 8}, {5, 10}});
    QTest::newRow("a cell drawn twice keeps the last rewrite")
        << 0 << 0 << 7 << QList<quint32>{2, 4, 4, 3, 4, 4, 0} << live({}, {{5, 5}});
    QTest::newRow("smallest board at rate 12: columns and rows 1 to 8")
        << 10 << 10 << 12 << QList<quint32>{11, 7, 7, 3, 0, 0, 3, 7, 0, 0, 0, 7, 3, 3, 4, 2, 6,
                                            5,  3, 1, 1, 1, 2, 2, 3, 4, 4, 3, 5, 3, 0, 6, 6, 3}
        << live({{8, 8}, {1, 1}, {1, 8}, {7, 6}, {3, 3}, {5, 5}, {7, 7}},
                {{8, 1}, {4, 5}, {2, 2}, {6, 4}});
    QTest::newRow("wide and low: columns and rows not swapped")
        << 60 << 12 << 9 << QList<quint32>{2, 57, 9, 3, 0, 9, 0} << live({{58, 10}}, {{1, 10}});
    QTest::newRow("largest board")
        << 100 << 100 << 12 << QList<quint32>{1, 97, 97, 3} << live({{98, 98}});
}

// Compared cell by cell, one cell past the bounds and with the header; and the draws asked for,
// bound by bound, after the seed.
void TestMutation::scriptedDraws()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, rate);
    QFETCH(QList<quint32>, draws);
    QFETCH(Rewrites, rewrites);
    Board b(x, y, rate);
    QVERIFY(b.ready);
    b.form.MoveCount = 41;
    b.form.StaticText1->setText(QStringLiteral("41"));
    b.form.CurCol = 77; // the mutation keeps its counters to itself
    b.form.CurRow = 66;
    const int lastCol = b.lastCol();
    const int lastRow = b.lastRow();
    QList<quint32> bounds = {0, quint32(rate)};
    for (quint32 i = 0; i < draws.first(); ++i)
        bounds << quint32(lastCol - 1) << quint32(lastRow - 1) << 4;

    b.scriptDraws(draws);
    b.form.Button6Click();
    QVERIFY(sameRewrites(b.takeChanges(), rewrites));
    QCOMPARE(b.asked, bounds);
    QCOMPARE(b.form.MoveCount, 41);
    QCOMPARE(b.form.StaticText1->text(), QStringLiteral("41"));
    QCOMPARE(b.form.CurCol, 77);
    QCOMPARE(b.form.CurRow, 66);
    QCOMPARE(b.form.LastCol, lastCol);
    QCOMPARE(b.form.LastRow, lastRow);
    QCOMPARE(b.form.MutationRate, rate);
}

// Boards and rates the tests with the generator run on.
void TestMutation::generatorDrawsFollowTheSeed_data()
{
    QTest::addColumn<int>("x"); // Parameters X and Y, 0 for the start: the bounds are X - 1, Y - 1
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("rate");
    QTest::newRow("start: bounds 25, rate 7") << 0 << 0 << 7;
    QTest::newRow("rate 1 never rewrites") << 0 << 0 << 1;
    QTest::newRow("rate 2 rewrites at most one") << 0 << 0 << 2;
    QTest::newRow("smallest board, highest rate") << 10 << 10 << 12;
    QTest::newRow("largest board") << 100 << 100 << 12;
    QTest::newRow("wide and low") << 60 << 12 << 12;
    QTest::newRow("narrow and high") << 10 << 100 << 12;
}

// Without a script the draws come from the generator seeded afresh with the press's seed: the
// same rewrites as a script taken from a new generator given that seed.
void TestMutation::generatorDrawsFollowTheSeed()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, rate);
    Board b(x, y, rate);
    QVERIFY(b.ready);
    for (int i = 0; i < 200; ++i) {
        b.seed = timeOfDay(i, 200);
        b.form.setMutationDrawSource({});
        b.form.Button6Click();
        const Rewrites real = b.takeChanges();
        Random fresh;
        fresh.seed(b.seed);
        b.form.setMutationDrawSource([&fresh](quint32 bound) { return fresh.below(bound); });
        b.form.Button6Click();
        QVERIFY2(sameRewrites(real, b.takeChanges()), qPrintable(QString::number(b.seed)));
    }
    QCOMPARE(b.seedCalls, 400);
}

void TestMutation::generatorRewritesStayInRange_data()
{
    generatorDrawsFollowTheSeed_data();
}

// With the generator, over presses at many times of day: at most rate - 1 rewrites each, only "X"
// and " ", only in columns 1 to LastCol - 1 and rows 1 to LastRow - 1, and every one of those
// columns and rows reached.
void TestMutation::generatorRewritesStayInRange()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, rate);
    Board b(x, y, rate);
    QVERIFY(b.ready);
    const int lastCol = b.lastCol();
    const int lastRow = b.lastRow();
    std::set<int> cols, rows;
    constexpr int Presses = 1000;
    for (int i = 0; i < Presses; ++i) {
        b.seed = timeOfDay(i, Presses);
        b.form.Button6Click();
        const Rewrites changes = b.takeChanges();
        QVERIFY(int(changes.size()) <= rate - 1);
        for (const auto &[cell, text] : changes) {
            QVERIFY2(cell.first >= 1 && cell.first <= lastCol - 1, qPrintable(text));
            QVERIFY(cell.second >= 1 && cell.second <= lastRow - 1);
            cols.insert(cell.first);
            rows.insert(cell.second);
        }
    }
    QCOMPARE(b.seedCalls, Presses);
    QCOMPARE(int(cols.size()), rate > 1 ? lastCol - 1 : 0);
    QCOMPARE(int(rows.size()), rate > 1 ? lastRow - 1 : 0);
}

void TestMutation::aQuarterBecomeLive()
{
    Board b(0, 0, 7);
    int changed = 0;
    int live = 0;
    for (int i = 0; i < 4000; ++i) {
        b.seed = timeOfDay(i, 4000);
        b.form.Button6Click();
        for (const auto &[cell, text] : b.takeChanges()) {
            ++changed;
            live += text == QStringLiteral("X") ? 1 : 0;
        }
    }
    // About 11,000 cells change: one standard deviation of the share is 0.004, and the seeds
    // are fixed, so the outcome never varies.
    QVERIFY2(changed > 10000, qPrintable(QString::number(changed)));
    const double share = double(live) / changed;
    QVERIFY2(qAbs(share - 0.25) < 0.02, qPrintable(QString::number(share)));
}

void TestMutation::everyPressReseeds()
{
    Board b(0, 0, 12);
    // A time at which a press rewrites something, whatever the generator.
    Rewrites first;
    for (int i = 0; i < 100 && first.empty(); ++i) {
        b.seed = timeOfDay(i, 100);
        b.form.Button6Click();
        first = b.takeChanges();
    }
    QVERIFY(!first.empty());
    const int calls = b.seedCalls;
    b.form.Button6Click();
    QCOMPARE(b.takeChanges(), first);
    QCOMPARE(b.seedCalls, calls + 1);
}

// Presses a millisecond apart, at times spread over the day. Two presses that both draw a count of
// 0 look alike, one pair in 144 for independent draws (rather more for a generator whose first
// draws follow the seed closely), so most pairs, not all, must differ.
void TestMutation::differentTimesGiveDifferentRewrites()
{
    Board b(0, 0, 12);
    constexpr int Pairs = 50;
    int differ = 0;
    for (int i = 0; i < Pairs; ++i) {
        b.seed = timeOfDay(i, Pairs);
        b.form.Button6Click();
        const Rewrites first = b.takeChanges();
        b.seed += 1;
        b.form.Button6Click();
        differ += b.takeChanges() != first ? 1 : 0;
    }
    QVERIFY2(differ >= Pairs * 8 / 10, qPrintable(QString::number(differ)));
}

namespace {
// A press on a window that seeds from the clock, its rewrites compared with those of the seeds
// the time of day gave just before and just after it. Empty if they match; the window then seeds
// from the board's `seed`.
QString pressMatchesClock(Board &b)
{
    // Presses until one rewrites something: one time of day in twelve draws a count of 0, and
    // many presses fall into the same millisecond.
    const QDeadlineTimer deadline(2000);
    while (!deadline.hasExpired()) {
        const quint32 before = Random::timeOfDaySeed();
        b.form.Button6Click();
        const quint32 after = Random::timeOfDaySeed();
        const Rewrites real = b.takeChanges();
        if (real.empty() || after < before)
            continue; // nothing to tell the seeds apart by, or midnight in between
        b.useOwnSeeds();
        for (b.seed = before; b.seed <= after; ++b.seed) {
            b.form.Button6Click();
            if (b.takeChanges() == real)
                return QString();
        }
        return QStringLiteral("no seed in %1..%2 gives the rewrites").arg(before).arg(after);
    }
    return QStringLiteral("no press rewrote anything");
}
} // namespace

// A press seeds from the clock unless a test gives a seed source: as the window is made, and
// again once the test's source is taken away.
void TestMutation::seedIsTakenFromTheClock()
{
    Board b(0, 0, 12, false);
    QString mismatch = pressMatchesClock(b);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    b.form.setMutationSeedSource({});
    mismatch = pressMatchesClock(b);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

QTEST_MAIN(TestMutation)
#include "tst_mutation.moc"
