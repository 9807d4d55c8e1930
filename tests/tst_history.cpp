// The board's undo history on a cell store: every kind of write taken back and done again
// exactly, wherever the cells are stored; what is a step and what is none; the bound.

#include "engine/board.h"
#include "engine/changedcells.h"
#include "engine/history.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>

#include <cstdint>
#include <functional>
#include <limits>

namespace {
using Cells = QMap<QPair<int, int>, QString>;

// The lines a board routine reaches: its bounds are signed 8-bit, their neighbours one further.
constexpr int Reach = std::numeric_limits<std::int8_t>::max() + 2;

// Every text the store holds: cell by cell where the board routines write codes, and beyond
// that the store's own list of texts.
Cells dump(const CellStore &store)
{
    Cells cells;
    for (int c = 0; c < Reach; ++c)
        for (int r = 0; r < Reach; ++r)
            if (const QString t = store.text(c, r); !t.isEmpty())
                cells.insert({c, r}, t);
    const CellStore::Texts &texts = store.texts();
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        cells.insert({CellStore::keyCol(it.key()), CellStore::keyRow(it.key())}, it.value());
    return cells;
}

void soup(CellStore &store, int size, quint32 seed)
{
    QRandomGenerator random(seed);
    for (int c = 1; c <= size; ++c)
        for (int r = 1; r <= size; ++r)
            store.setCode(c, r, random.bounded(2) ? CellLive : CellEmpty);
}

using Write = std::function<void(CellStore &)>;
const History::Counter Start{0, QStringLiteral(" ")};
const History::Counter Later{7, QStringLiteral("7")};
} // namespace
Q_DECLARE_METATYPE(Write)

class TestHistory : public QObject
{
    Q_OBJECT
private slots:
    void undoAndRedo_data();
    void undoAndRedo();
    void noChangeIsNoStep();
    void newChangeDropsRedo();
    void stepsCostWhatTheyChange();
    void boundDropsTheOldest();
    void thousandGenerations();
};

void TestHistory::undoAndRedo_data()
{
    QTest::addColumn<Write>("setUp");
    QTest::addColumn<Write>("change");

    const Write glider = [](CellStore &s) {
        s.setCode(4, 3, CellLive);
        s.setCode(5, 4, CellLive);
        s.setCode(3, 5, CellLive);
        s.setCode(4, 5, CellLive);
        s.setCode(5, 5, CellLive);
        s.setText(200, 7, QStringLiteral("X"));
        s.setText(6, 6, QStringLiteral("note"));
    };
    QTest::newRow("one code") << glider << Write([](CellStore &s) { s.setCode(9, 9, CellLive); });
    QTest::newRow("code to text") << glider << Write([](CellStore &s) {
        s.setText(4, 3, QStringLiteral("abc"));
    });
    QTest::newRow("text to code") << glider << Write([](CellStore &s) {
        s.setText(6, 6, QStringLiteral("M"));
    });
    QTest::newRow("text to other text")
        << glider << Write([](CellStore &s) { s.setText(6, 6, QStringLiteral("tone")); });
    QTest::newRow("text to empty")
        << glider << Write([](CellStore &s) { s.setText(6, 6, QString()); });
    QTest::newRow("far cell written")
        << glider << Write([](CellStore &s) { s.setText(200, 7, QStringLiteral(" ")); });
    QTest::newRow("far cell added")
        << glider << Write([](CellStore &s) { s.setText(3, 5000, QStringLiteral("X")); });
    QTest::newRow("header cells") << glider << Write([](CellStore &s) {
        s.setText(0, 4, QStringLiteral("X"));
        s.setText(4, 0, QStringLiteral("h"));
    });
    QTest::newRow("generation") << glider << Write([](CellStore &s) { Board(s).step(25, 25); });
    QTest::newRow("generation over texts") << Write([](CellStore &s) {
        soup(s, 30, 5);
        s.setText(7, 8, QStringLiteral("L"));
        s.setText(9, 9, QStringLiteral("zz"));
    }) << Write([](CellStore &s) { Board(s).step(30, 30); });
    QTest::newRow("clear") << glider << Write([](CellStore &s) { Board(s).clear(25, 25); });
    QTest::newRow("row move with far texts")
        << glider << Write([](CellStore &s) { s.moveRow(7, 3); });
    QTest::newRow("column move to the far part")
        << glider << Write([](CellStore &s) { s.moveColumn(4, 150); });
    QTest::newRow("many writes of one cell") << glider << Write([](CellStore &s) {
        for (const char *t : {"a", "ab", "abc", "X", "", " "})
            s.setText(12, 12, QString::fromLatin1(t));
    });
}

void TestHistory::undoAndRedo()
{
    QFETCH(Write, setUp);
    QFETCH(Write, change);
    CellStore store;
    setUp(store);
    History history;
    history.reset(store, Start);
    const Cells before = dump(store);
    change(store);
    const Cells after = dump(store);
    QVERIFY(before != after);
    QVERIFY(history.record(store, Later));
    QCOMPARE(history.undoSteps(), 1);

    QCOMPARE(history.undo(store), Start);
    QCOMPARE(dump(store), before);
    QString broken;
    QVERIFY2(store.checkInvariants(&broken), qPrintable(broken));
    QVERIFY(!history.canUndo());
    QCOMPARE(history.redo(store), Later);
    QCOMPARE(dump(store), after);
    QVERIFY2(store.checkInvariants(&broken), qPrintable(broken));
    // An undo or a redo is no change of its own.
    QVERIFY(!history.record(store, Later));
    QCOMPARE(history.undo(store), Start);
    QCOMPARE(dump(store), before);
}

void TestHistory::noChangeIsNoStep()
{
    CellStore store;
    soup(store, 20, 1);
    History history;
    history.reset(store, Start);
    QVERIFY(!history.record(store, Start));
    store.setText(3, 3, QStringLiteral("q"));
    store.setText(3, 3, cellText(CellEmpty));
    store.setText(
        3, 3, store.text(3, 3) == QStringLiteral("X") ? QStringLiteral("X") : QStringLiteral(" "));
    // A counter that moved with no cell changed is no step, but the next step starts from it.
    QVERIFY(!history.record(store, Later));
    QVERIFY(!history.canUndo());
    store.setCode(30, 30, CellLive);
    QVERIFY(history.record(store, {8, QStringLiteral("8")}));
    QCOMPARE(history.undo(store), Later);
}

void TestHistory::newChangeDropsRedo()
{
    CellStore store;
    History history;
    history.reset(store, Start);
    for (int i = 1; i <= 3; ++i) {
        store.setCode(i, i, CellLive);
        QVERIFY(history.record(store, {i, QString::number(i)}));
    }
    history.undo(store);
    history.undo(store);
    QCOMPARE(history.redoSteps(), 2);
    const qsizetype bytes = history.bytes();
    store.setCode(9, 9, CellLive);
    QVERIFY(history.record(store, Later));
    QCOMPARE(history.redoSteps(), 0);
    QCOMPARE(history.undoSteps(), 2);
    QVERIFY(history.bytes() < bytes);
    QCOMPARE(history.undo(store), History::Counter({1, QStringLiteral("1")}));
    QCOMPARE(store.text(9, 9), QString());
    QCOMPARE(store.text(2, 2), QString());
    QCOMPARE(store.text(1, 1), QStringLiteral("X"));
}

// One cell costs the same on an empty board and on a full one; a generation that changes many
// cells costs about a byte for each.
void TestHistory::stepsCostWhatTheyChange()
{
    const auto oneCell = [](bool full) {
        CellStore store;
        if (full) {
            soup(store, 120, 3);
            for (int i = 0; i < 1000; ++i)
                store.setText(300 + i, 5, QStringLiteral("far"));
        }
        store.setCode(5, 5, CellEmpty);
        History history;
        history.reset(store, Start);
        store.setText(5, 5, QStringLiteral("abc"));
        history.record(store, Start);
        return history.bytes();
    };
    QCOMPARE(oneCell(true), oneCell(false));
    QVERIFY(oneCell(false) < 300);

    CellStore store;
    soup(store, 100, 4);
    History history;
    history.reset(store, Start);
    Board(store).step(100, 100);
    int changed = 0;
    forEachChanged(store, store.changes(), QRect(0, 0, Reach, Reach),
                   [&](const ChangedRows &rows) { changed += rows.count(); });
    history.record(store, Later);
    QVERIFY(changed > 1000);
    QVERIFY2(history.bytes() < changed + 100 * 40 + 200,
             qPrintable(QStringLiteral("%1 bytes for %2 cells").arg(history.bytes()).arg(changed)));
}

void TestHistory::boundDropsTheOldest()
{
    CellStore store;
    History history(4000);
    history.reset(store, Start);
    for (int i = 1; i <= 100; ++i) {
        store.setText(i, 1, QStringLiteral("text %1").arg(i));
        QVERIFY(history.record(store, {i, QString::number(i)}));
        QVERIFY(history.bytes() <= history.budget());
    }
    const qsizetype kept = history.undoSteps();
    QVERIFY(kept > 5 && kept < 100);
    for (qsizetype i = 0; i < kept; ++i)
        history.undo(store);
    QVERIFY(!history.canUndo());
    // Back to the oldest step kept: the ones before it are gone, their cells stay.
    QCOMPARE(store.text(100 - kept, 1), QStringLiteral("text %1").arg(100 - kept));
    QCOMPARE(store.text(101 - kept, 1), QString());

    // A step larger than the whole bound is kept alone.
    for (int c = 1; c <= 100; ++c)
        store.setText(c, 2, QStringLiteral("a longer text that fills the bound"));
    QVERIFY(history.record(store, Later));
    QCOMPARE(history.undoSteps(), 1);
    QCOMPARE(history.redoSteps(), 0);
}

// The depth a player needs: 1,000 generations of a 100 x 100 soup fit the default bound, and
// taking them all back gives the soup.
void TestHistory::thousandGenerations()
{
    CellStore store;
    soup(store, 100, 9);
    const Cells start = dump(store);
    History history;
    history.reset(store, Start);
    int steps = 0;
    for (int i = 0; i < 1000; ++i) {
        Board(store).step(100, 100);
        steps += history.record(store, {i + 1, QString::number(i + 1)});
    }
    QCOMPARE(history.undoSteps(), steps);
    QVERIFY(steps > 500);
    while (history.canUndo())
        history.undo(store);
    QCOMPARE(dump(store), start);
}

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
