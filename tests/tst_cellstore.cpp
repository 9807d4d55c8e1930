// The cell store on its own: codes beside texts, storage everywhere, moves, change reports.
// QtCore only: no window system is needed.

#include "engine/cellstore.h"
#include "engine/changedcells.h"

#include <QTest>

#include <climits>

#include <vector>

// Fails the test with the broken invariant, if any.
#define VERIFY_INVARIANTS(store)                                                                   \
    do {                                                                                           \
        QString broken;                                                                            \
        QVERIFY2((store).checkInvariants(&broken), qPrintable(broken));                            \
    } while (false)

namespace {
// Cells on both sides of the dense part's edge and far beyond it.
const QList<QPoint> Places = {{4, 4}, {127, 127}, {128, 3}, {3, 128}, {5000, 70000}};

struct Report
{
    std::vector<QRect> rects;
};
} // namespace

class TestCellStore : public QObject
{
    Q_OBJECT
private slots:
    void codes_data();
    void codes();
    void codeOverOtherTextAndBack();
    void changesAreReported();
    void moveKeepsCodes_data();
    void moveKeepsCodes();
    void changedCellsView_data();
    void changedCellsView();
    void readCodes_data();
    void readCodes();
};

void TestCellStore::codes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("X") << "X" << int(CellLive);
    QTest::newRow("space") << " " << int(CellEmpty);
    QTest::newRow("L") << "L" << int(CellBirth);
    QTest::newRow("M") << "M" << int(CellDeath);
    QTest::newRow("empty text") << "" << int(CellOther);
    QTest::newRow("lower-case x") << "x" << int(CellOther);
    QTest::newRow("Cyrillic Kha") << QStringLiteral("Х") << int(CellOther);
    QTest::newRow("space before X") << " X" << int(CellOther);
    QTest::newRow("space after X") << "X " << int(CellOther);
    QTest::newRow("two spaces") << "  " << int(CellOther);
    QTest::newRow("XX") << "XX" << int(CellOther);
    QTest::newRow("lower-case l") << "l" << int(CellOther);
}

// Inside the dense part a code is kept as a bit and its text derived; beyond it the code
// follows from the stored text. Both must read the same.
void TestCellStore::codes()
{
    QFETCH(QString, text);
    QFETCH(int, code);
    QCOMPARE(int(cellCode(text)), code);
    CellStore store;
    for (const QPoint &at : Places) {
        store.setText(at.x(), at.y(), text);
        VERIFY_INVARIANTS(store);
        QCOMPARE(int(store.code(at.x(), at.y())), code);
        QCOMPARE(store.text(at.x(), at.y()), text);
        if (code != CellOther) {
            store.setCode(at.x() + 1, at.y(), CellCode(code));
            VERIFY_INVARIANTS(store);
            QCOMPARE(store.text(at.x() + 1, at.y()), text);
        }
    }
}

void TestCellStore::codeOverOtherTextAndBack()
{
    CellStore store;
    for (const QPoint &at : Places) {
        const int c = at.x();
        const int r = at.y();
        store.setText(c, r, QStringLiteral("abc"));
        VERIFY_INVARIANTS(store);
        store.setCode(c, r, CellLive);
        VERIFY_INVARIANTS(store);
        QCOMPARE(store.text(c, r), QStringLiteral("X"));
        store.setText(c, r, QString());
        VERIFY_INVARIANTS(store);
        QCOMPARE(store.code(c, r), CellOther);
        QCOMPARE(store.text(c, r), QString());
        store.setText(c, r, QStringLiteral("abc"));
        VERIFY_INVARIANTS(store);
        QCOMPARE(store.text(c, r), QStringLiteral("abc"));
        store.setCode(c, r, CellDeath);
        VERIFY_INVARIANTS(store);
        store.setCode(c, r, CellOther); // the empty text
        VERIFY_INVARIANTS(store);
        QCOMPARE(store.text(c, r), QString());
        QCOMPARE(store.code(c, r), CellOther);
    }
}

void TestCellStore::changesAreReported()
{
    CellStore store;
    Report report;
    store.setChangeHandler([&](const QRect &cells) { report.rects.push_back(cells); });

    store.setText(3, 4, QStringLiteral("X"));
    VERIFY_INVARIANTS(store);
    store.setCode(3, 5, CellBirth);
    VERIFY_INVARIANTS(store);
    store.setText(200, 7, QStringLiteral("far"));
    VERIFY_INVARIANTS(store);
    QCOMPARE(report.rects.size(), std::size_t(3));
    QCOMPARE(report.rects[0], QRect(3, 4, 1, 1));
    QCOMPARE(report.rects[2], QRect(200, 7, 1, 1));
    QCOMPARE(store.changes().bounds(), QRect(QPoint(3, 4), QPoint(200, 7)));
    QCOMPARE(store.changes().farBounds(), QRect(200, 7, 1, 1));
    QVERIFY(store.changes().rows(3) == ((RowBits(1) << 4) | (RowBits(1) << 5)));

    // Writing what a cell holds, or a negative index, changes nothing and reports nothing.
    store.clearChanges();
    VERIFY_INVARIANTS(store);
    report.rects.clear();
    store.setText(3, 4, QStringLiteral("X"));
    VERIFY_INVARIANTS(store);
    store.setCode(3, 4, CellLive);
    VERIFY_INVARIANTS(store);
    store.setText(200, 7, QStringLiteral("far"));
    VERIFY_INVARIANTS(store);
    store.setText(9, 9, QString());
    VERIFY_INVARIANTS(store);
    store.setText(-1, 2, QStringLiteral("X"));
    VERIFY_INVARIANTS(store);
    store.setCode(2, -1, CellLive);
    VERIFY_INVARIANTS(store);
    QVERIFY(report.rects.empty());
    QVERIFY(store.changes().isEmpty());
    QVERIFY(store.changes().rows(3) == 0);

    // The largest indexes are stored and reported like any other.
    store.clearChanges();
    VERIFY_INVARIANTS(store);
    report.rects.clear();
    store.setText(INT_MAX, 0, QStringLiteral("X"));
    VERIFY_INVARIANTS(store);
    store.setText(0, INT_MAX, QStringLiteral("y"));
    VERIFY_INVARIANTS(store);
    QCOMPARE(store.text(INT_MAX, 0), QStringLiteral("X"));
    QCOMPARE(store.code(INT_MAX, 0), CellLive);
    QCOMPARE(report.rects.size(), std::size_t(2));
    QCOMPARE(report.rects[0].left(), INT_MAX);
    QCOMPARE(report.rects[0].right(), INT_MAX);
    QCOMPARE(store.changes().bounds(), QRect(QPoint(0, 0), QPoint(INT_MAX, INT_MAX)));
    report.rects.clear();

    // Another text that is no code is a change, and so is its removal.
    store.setText(6, 6, QStringLiteral("a"));
    VERIFY_INVARIANTS(store);
    store.setText(6, 6, QStringLiteral("b"));
    VERIFY_INVARIANTS(store);
    store.setText(6, 6, QString());
    VERIFY_INVARIANTS(store);
    QCOMPARE(report.rects.size(), std::size_t(3));
}

void TestCellStore::moveKeepsCodes_data()
{
    QTest::addColumn<bool>("rows");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("row 2 onto row 126") << true << 2 << 126;
    QTest::newRow("row 130 onto row 1") << true << 130 << 1;
    QTest::newRow("column 127 onto column 128") << false << 127 << 128;
    QTest::newRow("column 9 onto column 0") << false << 9 << 0;
}

// Every kind of cell moves with its line: codes, other texts and the empty text, on both sides
// of the dense part's edge.
void TestCellStore::moveKeepsCodes()
{
    QFETCH(bool, rows);
    QFETCH(int, from);
    QFETCH(int, to);
    const QStringList texts = {"X", " ", "L", "M", "x", "", "XX"};
    const QList<int> others = {0, 1, 5, 127, 128, 300};
    CellStore store;
    const auto at = [&](int line, int other) {
        return rows ? QPoint(other, line) : QPoint(line, other);
    };
    for (int i = 0; i < others.size(); ++i) {
        const QPoint p = at(from, others[i]);
        store.setText(p.x(), p.y(), texts[i % texts.size()]);
        VERIFY_INVARIANTS(store);
        const QPoint q = at(to, others[i]);
        store.setText(q.x(), q.y(), QStringLiteral("was at %1").arg(to));
        VERIFY_INVARIANTS(store);
    }
    if (rows)
        store.moveRow(from, to);
    else
        store.moveColumn(from, to);
    VERIFY_INVARIANTS(store);
    const int step = from < to ? -1 : 1; // where the line at `to` went
    for (int i = 0; i < others.size(); ++i) {
        const QPoint p = at(to, others[i]);
        const QString &text = texts[i % texts.size()];
        QCOMPARE(store.text(p.x(), p.y()), text);
        QCOMPARE(store.code(p.x(), p.y()), cellCode(text));
        const QPoint q = at(to + step, others[i]);
        QCOMPARE(store.text(q.x(), q.y()), QStringLiteral("was at %1").arg(to));
    }
}

void TestCellStore::changedCellsView_data()
{
    QTest::addColumn<QRect>("area");
    QTest::newRow("the whole dense part") << QRect(0, 0, 128, 128);
    QTest::newRow("scrolled, rows across the word halves") << QRect(5, 60, 10, 6);
    QTest::newRow("scrolled to the far edge") << QRect(64, 100, 100, 100);
    QTest::newRow("nothing shown but the fixed row and column") << QRect(1, 1, 0, 0);
}

// The view hands out exactly the changed dense cells within the area or in the fixed row and
// column, column 0 first, then by column and row, each with the code its cell holds now; the
// far cells only by their bounds.
void TestCellStore::changedCellsView()
{
    QFETCH(QRect, area);
    CellStore store;
    store.setCode(9, 9, CellLive);
    store.clearChanges(); // a cell changed before is no change now
    const QList<std::pair<QPoint, QString>> writes = {
        {{0, 3}, "X"},     {{0, 0}, "X"},    {{5, 0}, "L"},   {{5, 63}, "M"},  {{5, 64}, " "},
        {{5, 127}, "X"},   {{7, 62}, "abc"}, {{7, 65}, "L"},  {{127, 1}, "M"}, {{64, 100}, "L"},
        {{127, 127}, " "}, {{130, 5}, "X"},  {{5, 130}, "X"}, {{9, 9}, "abc"}, {{6, 61}, "X"},
    };
    for (const auto &[at, text] : writes)
        store.setText(at.x(), at.y(), text);
    store.setText(6, 61, QString()); // changed twice, back to the empty text
    const CellChanges &changes = store.changes();

    QList<std::tuple<int, int, CellCode>> want;
    for (int c = 0; c < 128; ++c) {
        for (int r = 0; r < 128; ++r) {
            const bool inArea = (c == 0 || (c >= area.left() && c <= area.right())) &&
                                (r == 0 || (r >= area.top() && r <= area.bottom()));
            if (inArea && changes.contains(c, r))
                want.append({c, r, store.code(c, r)});
        }
    }
    QList<std::tuple<int, int, CellCode>> got;
    forEachChanged(store, changes, area, [&](const ChangedRows &rows) {
        QList<int> rowList;
        rows.forEachRow([&](int r) { rowList.append(r); });
        QCOMPARE(rows.count(), rowList.size());
        QCOMPARE(rows.firstRow(), rowList.first());
        QCOMPARE(rows.lastRow(), rowList.last());
        QList<int> cellRows;
        rows.forEachCell([&](int r, CellCode code) {
            cellRows.append(r);
            got.append({rows.col(), r, code});
        });
        QCOMPARE(cellRows, rowList);
    });
    QCOMPARE(got, want);
    QVERIFY(!want.isEmpty());

    // Beyond the dense part a cell counts as changed where the far changes' bounds hold it.
    QVERIFY(changes.contains(130, 5));
    QVERIFY(changes.contains(5, 130));
    QVERIFY(changes.contains(100, 129)); // inside the far bounds, never written
    QVERIFY(!changes.contains(131, 5));
    QVERIFY(!changes.contains(9, 10));
    QVERIFY(changes.contains(9, 9));
}

void TestCellStore::readCodes_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("count");
    QTest::newRow("a dense column, whole") << 5 << 0 << 128;
    QTest::newRow("unaligned, across the word halves") << 6 << 59 << 11;
    QTest::newRow("shorter than eight") << 7 << 3 << 5;
    QTest::newRow("across the dense part's edge") << 8 << 117 << 16;
    QTest::newRow("negative rows first") << 9 << -3 << 12;
    QTest::newRow("column 0") << 0 << 0 << 136;
    QTest::newRow("the last dense column") << 127 << 100 << 36;
    QTest::newRow("a far column") << 129 << 0 << 136;
    QTest::newRow("a negative column") << -1 << 0 << 4;
    QTest::newRow("no rows") << 5 << 4 << 0;
}

// readCodes() reads what code() reads, cell for cell, wherever the rows start and end.
void TestCellStore::readCodes()
{
    QFETCH(int, col);
    QFETCH(int, firstRow);
    QFETCH(int, count);
    CellStore store;
    const QString texts[] = {QString(), "X", " ", "L", "M", "abc"};
    for (int c = 0; c <= 130; ++c)
        for (int r = 0; r <= 135; ++r)
            store.setText(c, r, texts[(c * 7 + r * 3 + r / 5) % 6]);
    std::vector<CellCode> got(std::size_t(count) + 1, CellCode(0xee));
    store.readCodes(col, firstRow, std::span(got).first(std::size_t(count)));
    for (int i = 0; i < count; ++i)
        QVERIFY2(got[std::size_t(i)] == store.code(col, firstRow + i),
                 qPrintable(QStringLiteral("row %1").arg(firstRow + i)));
    QCOMPARE(got.back(), CellCode(0xee)); // nothing past the end written
}

QTEST_GUILESS_MAIN(TestCellStore)
#include "tst_cellstore.moc"
