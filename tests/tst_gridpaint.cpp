// What the board grid leaves on the screen after each kind of command, compared pixel for pixel
// with a whole repaint of the same board. The paint after a command draws only the changed cells
// over what the backing store holds, so every fault in what it draws, or in what it takes to be
// unchanged, shows as a difference.

#include "dependency.h"
#include "game.h"
#include "support.h"
#include "toolkit/graphics.h"
#include "toolkit/stringgrid.h"
#include "xvfb.h"

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>
#include <random>

namespace {
// The main window, shown and active, with a 100 x 100 board (bounds 99) holding a soup.
struct Game
{
    TForm1 form;
    StringGrid &grid = *form.StringGrid1;
    PaintCounter paints{grid.viewport()};
    bool ready = false; // the window became active

    // `screen`: where the window goes before it is shown, if not to the primary screen.
    explicit Game(QScreen *screen = nullptr)
    {
        form.setMutationSeedSource([n = 0u]() mutable { return (n++) * 2654435761u; });
        if (screen) {
            form.setScreen(screen);
            form.move(screen->geometry().topLeft() + QPoint(40, 30));
        }
        ready = showActive(form);
        grid.setColCount(100);
        grid.setRowCount(100);
        form.LastCol = form.LastRow = 99;
        form.MutationRate = 12;
        form.N8Click();
        std::mt19937 rng(20240501);
        for (int c = 1; c <= 99; ++c)
            for (int r = 1; r <= 99; ++r)
                if (rng() % 10 < 3)
                    grid.setCell(c, r, QStringLiteral("X"));
    }
};

// The viewport as the screen has it: what the backing store holds, painted or not.
QImage onScreen(const StringGrid &grid)
{
    return screenDevicePixels(*grid.viewport());
}

// The viewport painted whole, into an image of the window's size with the viewport at its place
// in the window, as the backing store has it: a dotted line that runs out of the viewport then
// keeps its dot phase, which it would not if the viewport were an image of its own.
QImage repaintedWhole(const StringGrid &grid)
{
    return repaintedDevicePixels(*grid.viewport());
}

// Where the two images first differ, for the failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("first at (%1, %2): screen %3, whole repaint %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QString();
}
} // namespace

class TestGridPaint : public QObject
{
    Q_OBJECT
private slots:
    void screenIsWholeRepaint_data();
    void screenIsWholeRepaint();
    void unchangedCellsAreNotRepainted();
    void placementChangesBeforePaint_data();
    void placementChangesBeforePaint();
    void gridLinesOnDevicePixels_data();
    void gridLinesOnDevicePixels();
    void windowMovesToAScreenOfAnotherRatio();
};

void TestGridPaint::screenIsWholeRepaint_data()
{
    QTest::addColumn<QString>("actions");
    // s step, b births, d deaths, c commit, m mutation, + and - zoom, > scroll right, v scroll
    // down, w wider window, n narrower window, e type X into the current cell (its editor stays
    // open), f focus to a button (the current cell is drawn highlighted), k the window's bottom
    // edge cuts the framed current cell in half, h text in a header cell, t write other texts
    // into the board, x toggle the current cell between "X" and " ", p paste a glider with
    // Ctrl+Shift+V, g and G press a column's or a row's header and drag it on (the drop mark
    // shows), r release it; actions in brackets run together, before the paint system runs
    QTest::newRow("steps") << "sss";
    QTest::newRow("phase marks") << "bdcbbd";
    QTest::newRow("marks then steps") << "bdsbs";
    QTest::newRow("mutations") << "mmmsm";
    QTest::newRow("zoom out then steps") << "--s-sb";
    QTest::newRow("zoom in then steps") << "+s+s";
    QTest::newRow("scrolled") << ">vs>sb";
    QTest::newRow("resized") << "wsnsws";
    QTest::newRow("editor open over a changing cell") << "esbse";
    QTest::newRow("highlighted current cell") << "fsbs";
    QTest::newRow("current cell changes, framed") << "xsx(xs)";
    QTest::newRow("current cell changes, highlighted") << "fxsx(xs)";
    QTest::newRow("header and other texts") << "htsts";
    QTest::newRow("everything") << "s-b>dwcvm+snfs";
    QTest::newRow("zoom before the step's paint") << "(s-)(b+)";
    QTest::newRow("scroll before the step's paint") << "(s>)(dv)";
    QTest::newRow("resize before the step's paint") << "(sw)(mn)";
    QTest::newRow("editor opens before the step's paint") << "(se)(fs)";
    QTest::newRow("framed current cell cut by the viewport's edge") << "ksk";
    QTest::newRow("paste") << "psp";
    QTest::newRow("column header dragged") << "gsr";
    QTest::newRow("row header dragged, scrolled") << "vGrs";
}

void TestGridPaint::screenIsWholeRepaint()
{
    QFETCH(QString, actions);
    Game g;
    QVERIFY(g.ready);
    QVERIFY(g.paints.settle());
    QVERIFY2(onScreen(g.grid) == repaintedWhole(g.grid),
             qPrintable(firstDifference(onScreen(g.grid), repaintedWhole(g.grid))));
    int step = 0;
    bool together = false;
    for (QChar a : actions) {
        ++step;
        switch (a.unicode()) {
        case '(':
            together = true;
            continue;
        case ')':
            together = false;
            break;
        case 's':
            g.form.N2Click();
            break;
        case 'b':
            g.form.Button1Click();
            break;
        case 'd':
            g.form.Button2Click();
            break;
        case 'c':
            g.form.Button3Click();
            break;
        case 'm':
            g.form.Button6Click();
            break;
        case '+':
            g.form.Button4Click();
            break;
        case '-':
            g.form.Button5Click();
            break;
        case '>':
            g.grid.horizontalScrollBar()->setValue(g.grid.horizontalScrollBar()->value() + 3);
            break;
        case 'v':
            g.grid.verticalScrollBar()->setValue(g.grid.verticalScrollBar()->value() + 5);
            break;
        case 'w':
            g.form.resize(g.form.size() + QSize(90, 70));
            break;
        case 'n':
            g.form.resize(g.form.size() - QSize(120, 60));
            break;
        case 'e':
            g.grid.setFocus();
            g.grid.setCurrentCell(g.grid.leftCol() + 2, g.grid.topRow() + 3);
            QTest::keyClick(&g.grid, 'X');
            QVERIFY(g.grid.isEditing());
            break;
        case 'f':
            g.form.Button1->setFocus();
            break;
        case 'k': {
            // The window shrinks until its bottom edge halves the current cell.
            g.grid.setFocus();
            g.grid.setCurrentCell(g.grid.leftCol() + 2, g.grid.topRow() + 3);
            const QRect cell = g.grid.cellRect(g.grid.currentCol(), g.grid.currentRow());
            const int cut = g.grid.viewport()->height() - (cell.top() + cell.height() / 2);
            g.form.resize(g.form.size() - QSize(0, cut));
            break;
        }
        case 'x': {
            const int c = g.grid.currentCol();
            const int r = g.grid.currentRow();
            g.grid.setCell(c, r,
                           g.grid.cell(c, r) == "X" ? QStringLiteral(" ") : QStringLiteral("X"));
            break;
        }
        case 'h':
            g.grid.setCell(3, 0, QStringLiteral("L"));
            g.grid.setCell(0, 4, QStringLiteral("X"));
            break;
        case 'p':
            QGuiApplication::clipboard()->setText(
                QStringLiteral("x = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n"));
            g.grid.setFocus();
            g.grid.setCurrentCell(g.grid.leftCol() + 4, g.grid.topRow() + 2);
            QTest::keyClick(&g.grid, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case 'g':
        case 'G': {
            const bool rows = a == 'G';
            const int from = rows ? g.grid.topRow() + 1 : g.grid.leftCol() + 1;
            const auto header = [&](int i) {
                return (rows ? g.grid.cellRect(0, i) : g.grid.cellRect(i, 0)).center();
            };
            QTest::mousePress(g.grid.viewport(), Qt::LeftButton, {}, header(from));
            QTest::mouseMove(g.grid.viewport(), header(from + 3));
            break;
        }
        case 'r': {
            const QPoint at = g.grid.viewport()->mapFromGlobal(QCursor::pos());
            QTest::mouseRelease(g.grid.viewport(), Qt::LeftButton, {}, at);
            break;
        }
        case 't':
            for (int i = 1; i < 12; ++i)
                g.grid.setCell(i + g.grid.leftCol(), 2 * i % 9 + g.grid.topRow(),
                               i % 2 ? QStringLiteral("x") : QStringLiteral("абв"));
            break;
        }
        if (together)
            continue;
        QVERIFY(g.paints.settle());
        if (onScreen(g.grid) != repaintedWhole(g.grid))
            QFAIL(qPrintable(
                QStringLiteral("after action %1 ('%2') of \"%3\": %4")
                    .arg(step)
                    .arg(a)
                    .arg(actions, firstDifference(onScreen(g.grid), repaintedWhole(g.grid)))));
    }
}

// A pixel changed behind the grid's back in a cell that a step leaves alone stays as it is:
// the step's paint draws the changed cells only, though the area it hands over covers that
// cell. A resize repaints whole and puts it right.
void TestGridPaint::unchangedCellsAreNotRepainted()
{
    Game g;
    QVERIFY(g.ready);
    g.form.N8Click();
    // A block, still, in the middle of twelve blinkers around it: 48 changed cells, more than
    // are handed over one by one, so their bounding rectangle covers the block.
    for (const auto &[c, r] : {std::pair{10, 10}, {10, 11}, {11, 10}, {11, 11}})
        g.grid.setCell(c, r, QStringLiteral("X"));
    for (int i = 0; i < 12; ++i) {
        const int c = 2 + (i % 4) * 5;
        const int r = 3 + (i / 4) * 7;
        for (int k = 0; k < 3; ++k)
            g.grid.setCell(c, r + k, QStringLiteral("X"));
    }
    QVERIFY(g.paints.settle());
    QVERIFY(onScreen(g.grid) == repaintedWhole(g.grid));

    // A device pixel in the middle of cell (10, 10), in the window and in the viewport's image.
    const QPoint centre = g.grid.viewport()->mapTo(&g.form, g.grid.cellRect(10, 10).center());
    QVERIFY(!g.grid.cellRect(10, 10).isEmpty());
    const QPoint inWindow = deviceRect(g.form, QRect(centre, QSize(1, 1))).topLeft();
    const QPoint marked =
        inWindow - deviceRect(g.form, QRect(g.grid.viewport()->mapTo(&g.form, QPoint()),
                                            g.grid.viewport()->size()))
                       .topLeft();
    auto *screenImage = static_cast<QImage *>(g.form.backingStore()->paintDevice());
    QVERIFY(screenImage && screenImage->rect().contains(inWindow));
    const QRgb magenta = qRgb(255, 0, 255);
    screenImage->setPixel(inWindow, magenta);

    g.form.N2Click();
    QCOMPARE(g.grid.cell(2, 4), QStringLiteral("X"));
    QCOMPARE(g.grid.cell(1, 4), QStringLiteral("X"));
    // Everything but the marked pixel is as a whole repaint has it.
    const auto marksOnly = [&] {
        QImage shot = onScreen(g.grid);
        if (shot.pixel(marked) != magenta)
            return false;
        shot.setPixel(marked, repaintedWhole(g.grid).pixel(marked));
        return shot == repaintedWhole(g.grid);
    };
    QVERIFY(g.paints.settle());
    QVERIFY(marksOnly());

    g.form.resize(g.form.size() + QSize(0, 30));
    QVERIFY(g.paints.settle());
    QVERIFY(onScreen(g.grid) == repaintedWhole(g.grid));
}

namespace {
// A grid of fixed size in a plain window, with a button above it in a layout.
struct Fixture
{
    QWidget window;
    QPushButton *above = new QPushButton(QStringLiteral("above"), &window);
    StringGrid *grid = new StringGrid(&window);
    bool ready = false; // the window became active

    Fixture()
    {
        grid->setColCount(30);
        grid->setRowCount(30);
        grid->setDefaultColWidth(20);
        grid->setDefaultRowHeight(20);
        grid->setFixedSize(300, 250);
        above->setFocusPolicy(Qt::NoFocus); // hiding it moves no focus, which would repaint
        auto *box = new QVBoxLayout(&window);
        box->addWidget(above);
        box->addWidget(grid);
        box->addStretch();
        window.resize(400, 320);
        ready = showActive(window);
    }

    // More changed cells than are handed over one by one, so that the area handed over is
    // their bounding rectangle, with unchanged cells in it.
    void writeRing(const QString &text)
    {
        for (int c = 2; c <= 9; ++c)
            for (int r = 2; r <= 9; ++r)
                if (c == 2 || c == 9 || r == 2 || r == 9 || (c + r) % 5 == 0)
                    grid->setCell(c, r, text);
    }
};
} // namespace

// What lies behind the viewport changes while changed cells wait for their paint: a new backing
// store, or the grid at another place in it. The paint must then draw the area whole, the
// unchanged cells between the changed ones included.
void TestGridPaint::placementChangesBeforePaint_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("window grows around the grid") << "grow window";
    QTest::newRow("grid moves up in its window") << "hide above";
}

void TestGridPaint::placementChangesBeforePaint()
{
    QFETCH(QString, change);
    Fixture f;
    QVERIFY(f.ready);
    PaintCounter paints(f.grid->viewport());
    f.writeRing(QStringLiteral("X"));
    QVERIFY(paints.settle());
    QVERIFY(onScreen(*f.grid) == repaintedWhole(*f.grid));
    if (change == "grow window")
        f.window.resize(f.window.size() + QSize(20, 30));
    else
        f.above->hide();
    // Handed to the paint system before the change above is carried out.
    f.writeRing(QStringLiteral(" "));
    QVERIFY(paints.settle());
    QVERIFY(onScreen(*f.grid) == repaintedWhole(*f.grid));
}

namespace {
// The colours of a board with no text and no current cell shown.
struct BoardColours
{
    QRgb cell, fixed, line = qRgb(192, 192, 192);
};

// Checks one device row (or column) of the viewport's image of such a board: only the board's
// colours; the header first; grid lines, each `line` device pixels wide, ending at each boundary
// of two columns (rows) after the header's, one logical pitch apart, within half a device pixel.
// `origin` is the viewport's logical position in its window along the line.
QString checkLine(const QImage &image, bool across, int at, int origin, int pitch, qreal dpr,
                  int line, const BoardColours &colours, int minLines)
{
    const int length = across ? image.width() : image.height();
    const auto pixel = [&](int i) { return across ? image.pixel(i, at) : image.pixel(at, i); };
    if (pixel(0) != colours.fixed)
        return QStringLiteral("the header's colour is %1").arg(pixel(0), 8, 16);
    int lines = 0;
    for (int i = 0; i < length;) {
        const QRgb c = pixel(i);
        if (c != colours.cell && c != colours.fixed && c != colours.line)
            return QStringLiteral("colour %1 at %2").arg(c, 8, 16).arg(i);
        int end = i;
        while (end < length && pixel(end) == c)
            ++end;
        if (c == colours.line) {
            const qreal boundary = (origin + pitch * (lines + 2)) * dpr - qRound(origin * dpr);
            if (end < length && end - i != line)
                return QStringLiteral("a grid line %1 device pixels wide at %2")
                    .arg(end - i)
                    .arg(i);
            if (std::abs(end - boundary) > 0.5 + 1e-9)
                return QStringLiteral("grid line %1 ends at %2, not at %3")
                    .arg(lines)
                    .arg(end)
                    .arg(boundary);
            ++lines;
        }
        i = end;
    }
    if (lines < minLines)
        return QStringLiteral("%1 grid lines, not %2").arg(lines).arg(minLines);
    return QString();
}
} // namespace

// The cleared board, on the screen and painted whole, at each zoom: every pixel is the cell
// colour, a header's or a grid line's, and the lines sit where they belong, all equally wide in
// device pixels.
void TestGridPaint::gridLinesOnDevicePixels_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::newRow("start size") << QString();
    QTest::newRow("zoomed out") << "--";
    QTest::newRow("zoomed in") << "+";
}

void TestGridPaint::gridLinesOnDevicePixels()
{
    QFETCH(QString, zoom);
    Game g;
    QVERIFY(g.ready);
    for (QChar z : zoom)
        z == '+' ? g.form.Button4Click() : g.form.Button5Click();
    g.form.N8Click();
    g.form.N2Click(); // a step's paint after a whole one
    // The current cell out of sight.
    g.grid.horizontalScrollBar()->setValue(g.grid.horizontalScrollBar()->value() + 3);
    QVERIFY(g.grid.leftCol() > g.grid.currentCol());
    QVERIFY(g.paints.settle());
    const qreal dpr = g.form.devicePixelRatioF();
    const int line = std::max(1, qRound(dpr));
    const BoardColours colours{g.grid.palette().color(QPalette::Base).rgb(),
                               Colors::clBtnFace(g.grid.palette()).rgb()};
    const int pitchX = g.grid.DefaultColWidth() + 1;
    const int pitchY = g.grid.DefaultRowHeight() + 1;
    const QSize viewport = g.grid.viewport()->size();
    const QPoint origin = g.grid.viewport()->mapTo(&g.form, QPoint());
    for (const auto &[name, image] : {std::pair{"screen", onScreen(g.grid)},
                                      std::pair{"whole repaint", repaintedWhole(g.grid)}}) {
        // Through the middle of the third shown row and of the third shown column.
        const int midY = qRound(pitchY * 3.5 * dpr);
        const int midX = qRound(pitchX * 3.5 * dpr);
        const QString across = checkLine(image, true, midY, origin.x(), pitchX, dpr, line, colours,
                                         viewport.width() / pitchX - 1);
        QVERIFY2(across.isEmpty(), qPrintable(QStringLiteral("%1, across: %2").arg(name, across)));
        const QString down = checkLine(image, false, midX, origin.y(), pitchY, dpr, line, colours,
                                       viewport.height() / pitchY - 1);
        QVERIFY2(down.isEmpty(), qPrintable(QStringLiteral("%1, down: %2").arg(name, down)));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                if (c != colours.cell && c != colours.fixed && c != colours.line)
                    QFAIL(qPrintable(QStringLiteral("%1: colour %2 at (%3, %4)")
                                         .arg(name)
                                         .arg(c, 8, 16)
                                         .arg(x)
                                         .arg(y)));
            }
    }
}

// A window moved to a screen of another pixel ratio paints as a window that was there from the
// start: nothing drawn for the old ratio is used again. Runs where there are two screens of
// different ratios (tests/screens-two-ratios.json with QT_SCREEN_SCALE_FACTORS).
void TestGridPaint::windowMovesToAScreenOfAnotherRatio()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (screens.size() < 2 || screens[0]->devicePixelRatio() == screens[1]->devicePixelRatio())
        QSKIP("needs two screens of different pixel ratios");
    QScreen *other = screens[1];
    // The current cell out of sight: its look follows the window's activation.
    const auto prepare = [](Game &g) {
        g.form.N2Click();
        g.grid.horizontalScrollBar()->setValue(g.grid.horizontalScrollBar()->value() + 3);
    };
    QImage reference;
    {
        Game fresh(other);
        QVERIFY(fresh.ready);
        QCOMPARE(fresh.form.screen(), other);
        prepare(fresh);
        QVERIFY(fresh.paints.settle());
        reference = repaintedWhole(fresh.grid);
        QCOMPARE(onScreen(fresh.grid), reference);
    }
    Game g;
    QVERIFY(g.ready);
    QVERIFY(g.form.screen() != other);
    prepare(g);
    QVERIFY(g.paints.settle());
    QCOMPARE(onScreen(g.grid), repaintedWhole(g.grid));
    QVERIFY(onScreen(g.grid).size() != reference.size());

    g.form.move(other->geometry().topLeft() + QPoint(40, 30));
    QTRY_COMPARE(g.form.screen(), other);
    QTRY_COMPARE(g.form.devicePixelRatioF(), other->devicePixelRatio());
    QVERIFY(g.paints.settle());
    QCOMPARE(onScreen(g.grid), reference);
    QCOMPARE(repaintedWhole(g.grid), reference);
    // And the paint of a step there.
    g.form.N2Click();
    QVERIFY(g.paints.settle());
    QCOMPARE(onScreen(g.grid), repaintedWhole(g.grid));
}

// With LIFE_GRIDPAINT_XVFB set the tests run on a private X server through the xcb platform, so
// that the screen is what the X server holds; exits with 77 (skipped) where Xvfb is missing.
int main(int argc, char **argv)
{
    std::optional<Xvfb> xvfb;
    if (qEnvironmentVariableIsSet("LIFE_GRIDPAINT_XVFB")) {
        xvfb.emplace();
        if (!xvfb->start(QStringLiteral("2560x2048x24"))) {
            std::fputs("Xvfb is not installed or did not start (package xvfb)\n", stderr);
            // In CI, where scripts/install-deps test installs it, a failure rather than a skip.
            return runningInCi() ? 1 : 77;
        }
        qputenv("DISPLAY", xvfb->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    TestGridPaint test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_gridpaint.moc"
