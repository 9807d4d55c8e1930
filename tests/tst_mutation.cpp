#include "game.h"
#include "toolkit/stringgrid.h"

#include <QLabel>
#include <QTest>

#include <map>
#include <utility>

namespace {
using Cell = std::pair<int, int>;

// The draws a press must make, from a generator written out here on its own: state' = state *
// 134775813 + 1 (mod 2^32), a draw below n is the upper half of the 64-bit state' * n. Order:
// the number of rewrites, then column, row and the four-way pick of each rewrite.
std::map<Cell, QString> expectedRewrites(quint32 seed, int rate, int lastCol, int lastRow)
{
    quint32 state = seed;
    const auto below = [&state](quint32 n) {
        state = state * 134775813u + 1u;
        return static_cast<int>((static_cast<quint64>(state) * n) >> 32);
    };
    std::map<Cell, QString> rewrites;
    for (int n = below(rate); n > 0; --n) {
        const int col = 1 + below(lastCol - 1);
        const int row = 1 + below(lastRow - 1);
        rewrites[{col, row}] = below(4) == 3 ? QStringLiteral("X") : QStringLiteral(" ");
    }
    return rewrites;
}

// What the board holds before each press: no cell is "X" or " ", so every rewrite shows, and
// the marks, typed text and never-written cells all take part.
QString filler(int col, int row)
{
    static const QString texts[] = {QStringLiteral("L"), QStringLiteral("M"), QStringLiteral("ab"),
                                    QString()};
    return texts[(col + 2 * row) % 4];
}

// A started window, given an X x Y grid as the Parameters command does (0: as at start), the
// board filled one column and row past the bounds, the header included.
struct Board
{
    TForm1 form;
    StringGrid &grid = *form.StringGrid1;
    quint32 seed = 0;
    int seedCalls = 0;

    Board(int x, int y, int rate)
    {
        form.FormActivate();
        if (x > 0) {
            grid.setColCount(x);
            grid.setRowCount(y);
            form.LastCol = static_cast<std::int8_t>(x - 1);
            form.LastRow = static_cast<std::int8_t>(y - 1);
        }
        form.MutationRate = static_cast<std::int8_t>(rate);
        form.setMutationSeedSource([this] {
            ++seedCalls;
            return seed;
        });
        for (int c = 0; c <= lastCol() + 1; ++c)
            for (int r = 0; r <= lastRow() + 1; ++r)
                grid.setCell(c, r, filler(c, r));
    }
    int lastCol() const { return form.LastCol; }
    int lastRow() const { return form.LastRow; }

    // The cells whose text differs from the filler, restoring them.
    std::map<Cell, QString> takeChanges()
    {
        std::map<Cell, QString> changes;
        for (int c = 0; c <= lastCol() + 1; ++c) {
            for (int r = 0; r <= lastRow() + 1; ++r) {
                if (grid.cell(c, r) != filler(c, r)) {
                    changes[{c, r}] = grid.cell(c, r);
                    grid.setCell(c, r, filler(c, r));
                }
            }
        }
        return changes;
    }
};

bool sameRewrites(const std::map<Cell, QString> &actual, const std::map<Cell, QString> &expected,
                  quint32 seed)
{
    if (actual == expected)
        return true;
    qWarning("seed %u: %zu cells changed, %zu expected", seed, actual.size(), expected.size());
    for (const auto &[cell, text] : actual)
        qWarning("  changed (%d, %d) to \"%s\"", cell.first, cell.second, qPrintable(text));
    for (const auto &[cell, text] : expected)
        qWarning("  expected (%d, %d) \"%s\"", cell.first, cell.second, qPrintable(text));
    return false;
}
} // namespace

class TestMutation : public QObject
{
    Q_OBJECT
private slots:
    void rewrites_data();
    void rewrites();
    void aQuarterBecomeLive();
    void everyPressReseeds();
};

void TestMutation::rewrites_data()
{
    QTest::addColumn<int>("x"); // Parameters X and Y, 0 for the start: the bounds are X - 1, Y - 1
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("rate");
    // At start the bounds are 25 on a 25 x 25 grid: picks fall in 1..24, all the shown field.
    QTest::newRow("start: bounds 25, rate 7") << 0 << 0 << 7;
    QTest::newRow("rate 1 never rewrites") << 0 << 0 << 1;
    QTest::newRow("rate 2 rewrites at most one") << 0 << 0 << 2;
    QTest::newRow("smallest board, highest rate") << 10 << 10 << 12;
    QTest::newRow("largest board") << 100 << 100 << 12;
    QTest::newRow("wide and low: columns and rows not swapped") << 60 << 12 << 9;
    QTest::newRow("narrow and high") << 10 << 100 << 5;
}

// Compared cell by cell, one cell past the bounds and with the header, for many seeds: that
// fixes the draw order, the bounds and the texts exactly.
void TestMutation::rewrites()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, rate);
    Board b(x, y, rate);
    b.form.MoveCount = 41;
    b.form.StaticText1->setText(QStringLiteral("41"));
    b.form.CurCol = 77; // the mutation keeps its counters to itself
    b.form.CurRow = 66;
    const int lastCol = b.lastCol();
    const int lastRow = b.lastRow();
    for (quint32 seed = 0; seed < 300; ++seed) {
        b.seed = seed;
        b.form.Button6Click();
        const auto changes = b.takeChanges();
        QVERIFY(sameRewrites(changes, expectedRewrites(seed, rate, lastCol, lastRow), seed));
        QVERIFY(int(changes.size()) <= rate - 1);
        for (const auto &[cell, text] : changes) {
            QVERIFY(cell.first >= 1 && cell.first <= lastCol - 1);
            QVERIFY(cell.second >= 1 && cell.second <= lastRow - 1);
        }
    }
    QCOMPARE(b.seedCalls, 300);
    QCOMPARE(b.form.MoveCount, 41);
    QCOMPARE(b.form.StaticText1->text(), QStringLiteral("41"));
    QCOMPARE(b.form.CurCol, 77);
    QCOMPARE(b.form.CurRow, 66);
    QCOMPARE(b.form.LastCol, lastCol);
    QCOMPARE(b.form.LastRow, lastRow);
    QCOMPARE(b.form.MutationRate, rate);
}

void TestMutation::aQuarterBecomeLive()
{
    Board b(0, 0, 7);
    int changed = 0;
    int live = 0;
    for (quint32 seed = 0; seed < 4000; ++seed) {
        b.seed = seed;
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
    b.seed = 2024;
    b.form.Button6Click();
    const auto first = b.takeChanges();
    QVERIFY(!first.empty());
    b.form.Button6Click();
    QCOMPARE(b.takeChanges(), first);
    QCOMPARE(b.seedCalls, 2);
}

QTEST_MAIN(TestMutation)
#include "tst_mutation.moc"
