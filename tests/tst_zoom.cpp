/*
 * Drives the zoom of a TForm1's grid through Button4Click and Button5Click and tests the
 * FontMetrics conversions between font size and font height. In the zoom tests a data row gives
 * the presses and the level expected afterwards, the test body builds a fresh form, and press()
 * replays the string while checking the form's zoom variables after each click. The body then
 * compares the grid itself. Snapshots from levelOf() and untouched() are plain copies, so they
 * have to be taken before the presses they are compared across. The conversion tests need no form.
 */
#include "game.h"
#include "support.h"
#include "toolkit/graphics.h"
#include "toolkit/stringgrid.h"

#include <QLabel>
#include <QTest>

namespace {
struct Level
{
    int width;
    int height;
    int size;
};

// The values fill Level by position and all three are int, so a changed order here or in the
// struct would still compile and mix up width, height and size.
Level levelOf(const StringGrid &g)
{
    return {g.DefaultColWidth(), g.DefaultRowHeight(), g.fontSize()};
}

// Everything the zoom must leave alone.
QStringList untouched(const TForm1 &f)
{
    const StringGrid &g = *f.StringGrid1;
    QStringList lines;
    // Covers columns and rows 0 to 27 whatever the grid's real size; the counts in the last line
    // reveal a resize.
    for (int c = 0; c < 28; ++c) {
        QStringList column;
        for (int r = 0; r < 28; ++r)
            column << g.cell(c, r);
        lines << column.join('|');
    }
    // The two texts go into one arg() call, which replaces %6 and %7 in a single pass. Chained
    // calls would let a counter text that itself contains "%7" be expanded.
    lines << QStringLiteral("grid %1 x %2, bounds %3 x %4, moves %5, counter '%6', memory '%7'")
                 .arg(g.ColCount())
                 .arg(g.RowCount())
                 .arg(f.LastCol)
                 .arg(f.LastRow)
                 .arg(f.MoveCount)
                 .arg(f.StaticText1->text(), f.Memory[0][0]);
    return lines;
}

// Presses "+" for '+' and "-" for '-', checking after each that the zoom variables hold what
// the press read.
bool press(TForm1 &f, const QString &buttons)
{
    // An empty string makes no click and returns true, so the "start" row checks the level a form
    // has before any press.
    for (QChar b : buttons) {
        // Has to be read before the click. From 20/20/14 a "+" takes the grid to 25/25/17 while
        // the zoom variables must hold 20/20/14. A press stopped at a limit must still leave them
        // equal to the grid.
        const Level read = levelOf(*f.StringGrid1);
        if (b == '+') {
            f.Button4Click();
        } else if (b == '-') {
            f.Button5Click();
        } else {
            // Failure is returned, not asserted, because QVERIFY leaves only the function it
            // stands in; callers wrap press() in QVERIFY to end the test.
            qWarning("no button '%c'", b.toLatin1());
            return false;
        }
        if (f.ZoomColWidth != read.width || f.ZoomRowHeight != read.height ||
            f.ZoomFontSize != read.size) {
            qWarning("zoom variables %d/%d/%d after reading %d/%d/%d", f.ZoomColWidth,
                     f.ZoomRowHeight, f.ZoomFontSize, read.width, read.height, read.size);
            return false;
        }
    }
    return true;
}
} // namespace

class TestZoom : public QObject
{
    Q_OBJECT
private slots:
    void levels_data();
    void levels();
    void limitsGoByWidth_data();
    void limitsGoByWidth();
    void newCellsTakeTheLevel_data();
    void newCellsTakeTheLevel();
    void sizeAndHeight_data();
    void sizeAndHeight();
};

void TestZoom::levels_data()
{
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("fontHeight");

    // A press moves width and height by 5 and the size by 3. The font height is the negated size *
    // 96 / 72, rounded: 17 gives 22.67, so -23. These rows therefore hold at 96 pixels per inch.
    QTest::newRow("start") << "" << 20 << 20 << 14 << -19;
    QTest::newRow("in") << "+" << 25 << 25 << 17 << -23;
    QTest::newRow("in twice") << "++" << 30 << 30 << 20 << -27;
    QTest::newRow("in stops at 30") << "+++" << 30 << 30 << 20 << -27;
    QTest::newRow("out") << "-" << 15 << 15 << 11 << -15;
    QTest::newRow("out twice") << "--" << 10 << 10 << 8 << -11;
    QTest::newRow("out stops at 10") << "---" << 10 << 10 << 8 << -11;
    QTest::newRow("in then out is the start") << "+-" << 20 << 20 << 14 << -19;
    QTest::newRow("out then in is the start") << "-+" << 20 << 20 << 14 << -19;
    // Widths run 25, 30, 30, 30, then 25, 20, 15, 10, 10, 10, then 15, 20, 25, 20, 25, 20. Presses
    // at a limit must change nothing, or the way back would miss 20.
    QTest::newRow("against both limits and back, no drift")
        << "++++------+++-+-" << 20 << 20 << 14 << -19;
}

void TestZoom::levels()
{
    QFETCH(QString, buttons);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, size);
    QFETCH(int, fontHeight);
    TForm1 f;
    f.FormActivate();
    StringGrid &g = *f.StringGrid1;
    g.setCell(3, 3, QStringLiteral("X"));
    g.setCell(26, 2, QStringLiteral("far"));
    f.N2Click();
    f.Memory[0][0] = QStringLiteral("k");
    // Taken after the cells, the counter and the memory have been set up, so that the comparison
    // at the end covers more than a blank form.
    const QStringList before = untouched(f);

    QVERIFY(press(f, buttons));
    QCOMPARE(g.DefaultColWidth(), width);
    QCOMPARE(g.DefaultRowHeight(), height);
    QCOMPARE(g.fontSize(), size);
    QCOMPARE(g.fontHeight(), fontHeight);
    QCOMPARE(untouched(f), before);
}

void TestZoom::limitsGoByWidth_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("width"); // before
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<int>("newHeight");
    QTest::addColumn<int>("newSize");
    // Only the width decides whether a press counts, and then all three values move together
    // without being clamped: 29/40/25 becomes 34/45/28, though height 40 is already above 30.
    QTest::newRow("in at width 30, small height and size") << "+" << 30 << 12 << 6 << 30 << 12 << 6;
    QTest::newRow("in at width 29 steps past 30") << "+" << 29 << 40 << 25 << 34 << 45 << 28;
    QTest::newRow("out at width 10, large height and size")
        << "-" << 10 << 30 << 20 << 10 << 30 << 20;
    QTest::newRow("out at width 11 steps below 10") << "-" << 11 << 20 << 14 << 6 << 15 << 11;
}

void TestZoom::limitsGoByWidth()
{
    QFETCH(QString, button);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, size);
    QFETCH(int, newWidth);
    QFETCH(int, newHeight);
    QFETCH(int, newSize);
    TForm1 f;
    f.FormActivate();
    StringGrid &g = *f.StringGrid1;
    // Set directly because presses from 20 reach only 10, 15, 20, 25 and 30, never 11 or 29.
    g.setDefaultColWidth(width);
    g.setDefaultRowHeight(height);
    g.setFontSize(size);
    QVERIFY(press(f, button));
    QCOMPARE(g.DefaultColWidth(), newWidth);
    QCOMPARE(g.DefaultRowHeight(), newHeight);
    QCOMPARE(g.fontSize(), newSize);
}

void TestZoom::newCellsTakeTheLevel_data()
{
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("zoomed in") << "++" << 30 << 30;
    QTest::newRow("zoomed out") << "--" << 10 << 10;
}

void TestZoom::newCellsTakeTheLevel()
{
    QFETCH(QString, buttons);
    QFETCH(int, width);
    QFETCH(int, height);
    TForm1 f;
    ParametersDialog dialog;
    QVERIFY(showActive(f));
    StringGrid &g = *f.StringGrid1;
    // Zooming comes before the enlargement, so the added cells have to pick up a level that is
    // already in force.
    QVERIFY(press(f, buttons));
    const int font = g.fontHeight();
    QVERIFY(runParameters(f, 60, 60).closedByScript);
    // Index 59 is the last column and row of a 60 by 60 grid.
    g.setCurrentCell(59, 59);
    QCOMPARE(g.cellRect(59, 59).size(), QSize(width, height));
    QCOMPARE(g.cellRect(0, 59).size(), QSize(width, height)); // the header follows too
    QCOMPARE(g.fontHeight(), font);
}

void TestZoom::sizeAndHeight_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("result");

    // The five zoom levels both ways at 96 pixels per inch.
    QTest::newRow("size of -11 px (8.25)") << "size" << -11 << 96 << 0 << 8;
    QTest::newRow("size of -15 px (11.25)") << "size" << -15 << 96 << 0 << 11;
    QTest::newRow("size of -19 px (14.25)") << "size" << -19 << 96 << 0 << 14;
    QTest::newRow("size of -23 px (17.25)") << "size" << -23 << 96 << 0 << 17;
    QTest::newRow("size of -27 px (20.25)") << "size" << -27 << 96 << 0 << 20;
    // Together with the rows above, this shows that rounding loses no level: 8 pt gives -11 px,
    // and -11 px gives 8.25, which rounds back to 8.
    QTest::newRow("height of 8 pt (10.67)") << "height" << 8 << 96 << 0 << -11;
    QTest::newRow("height of 11 pt (14.67)") << "height" << 11 << 96 << 0 << -15;
    QTest::newRow("height of 14 pt (18.67)") << "height" << 14 << 96 << 0 << -19;
    QTest::newRow("height of 17 pt (22.67)") << "height" << 17 << 96 << 0 << -23;
    QTest::newRow("height of 20 pt (26.67)") << "height" << 20 << 96 << 0 << -27;
    // The other stored fonts.
    QTest::newRow("size of -16 px (12)") << "size" << -16 << 96 << 0 << 12;
    QTest::newRow("size of -21 px (15.75)") << "size" << -21 << 96 << 0 << 16;
    // Ties go away from zero.
    QTest::newRow("size of -2 px (1.5)") << "size" << -2 << 96 << 0 << 2;
    QTest::newRow("size of -6 px (4.5)") << "size" << -6 << 96 << 0 << 5;
    QTest::newRow("size of +2 px (-1.5)") << "size" << 2 << 96 << 0 << -2;
    QTest::newRow("height of 1 pt at 36 dpi (0.5)") << "height" << 1 << 36 << 0 << -1;
    QTest::newRow("height of 3 pt at 120 dpi (5)") << "height" << 3 << 120 << 0 << -5;
    QTest::newRow("size of -19 px at 120 dpi (11.4)") << "size" << -19 << 120 << 0 << 11;
    QTest::newRow("mulDiv 3 * 1 / 2") << "mulDiv" << 3 << 1 << 2 << 2;
    QTest::newRow("mulDiv -3 * 1 / 2") << "mulDiv" << -3 << 1 << 2 << -2;
    QTest::newRow("mulDiv 3 * 1 / -2") << "mulDiv" << 3 << 1 << -2 << -2;
    QTest::newRow("mulDiv -3 * -1 / -2") << "mulDiv" << -3 << -1 << -2 << -2;
    QTest::newRow("mulDiv 5 * 1 / 2") << "mulDiv" << 5 << 1 << 2 << 3;
    QTest::newRow("mulDiv 7 * 2 / 4") << "mulDiv" << 7 << 2 << 4 << 4;
    QTest::newRow("mulDiv 1 * 1 / 3 rounds down") << "mulDiv" << 1 << 1 << 3 << 0;
    QTest::newRow("mulDiv 2 * 1 / 3 rounds up") << "mulDiv" << 2 << 1 << 3 << 1;
    QTest::newRow("mulDiv -2 * 1 / 3") << "mulDiv" << -2 << 1 << 3 << -1;
    QTest::newRow("mulDiv zero") << "mulDiv" << 0 << 5 << 7 << 0;
    // The product is 10000000000, beyond the int limit of 2147483647, so it needs a wider type
    // before the division brings it back to 10000.
    QTest::newRow("mulDiv product past 32 bits")
        << "mulDiv" << 100000 << 100000 << 1000000 << 10000;
}

void TestZoom::sizeAndHeight()
{
    QFETCH(QString, function);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, result);
    // Only mulDivRound reads c, so the 0 in the other rows is never a divisor.
    if (function == "size")
        QCOMPARE(FontMetrics::sizeFromHeight(a, b), result);
    else if (function == "height")
        QCOMPARE(FontMetrics::heightFromSize(a, b), result);
    else
        QCOMPARE(FontMetrics::mulDivRound(a, b, c), result);
}

// Runs the private slots, feeding each test from the slot of the same name plus "_data". The moc
// include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestZoom)
#include "tst_zoom.moc"
