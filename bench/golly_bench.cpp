// The engine's full step against Golly's QuickLife (bgolly, Debian package golly) on the same
// 99 x 99 soup, per generation, while the soup is active and once it has settled, in one run.
// QtCore only: no window is made.
//
// bgolly runs the soup in the bounded plane "B3/S23:P99,99". The engine runs it with the bounds
// at 100: as the check against Golly in the tests explains, column and row 100 then see no
// births and hold " ", column and row 0 hold the empty text, and the board lives exactly in
// Golly's bounded plane, so both settle into the same board at the same generation. The
// program's own largest board (Parameters 100 x 100, bounds 99, no births in column and row 99)
// is measured beside it on the same soup: it settles elsewhere.
//
// bgolly is timed as a whole process, so each of its figures is the difference of two run
// lengths (-m g0 and -m g1) divided by g1 - g0: loading the program and the pattern cancels
// out. The engine is timed in process over the same generations g0..g1, from a copy of its
// board at g0. Both are warm: bgolly runs the soup to g0 first, the engine times the same run
// over and over.

#include "reference.h"

#include "engine/board.h"
#include "engine/cellstore.h"
#include "engine/pattern.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int Extent = 99;
// Runs of each length, bgolly's and the engine's, interleaved.
constexpr int Runs = 15;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double minimum(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// The soup's live cells in columns and rows 1..Extent, everything else in 1..last " ".
CellStore soupStore(const Soup &soup, int last)
{
    CellStore store;
    Board(store).clear(std::int8_t(last), std::int8_t(last));
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            if (soup.alive(c, r))
                store.setCode(c, r, CellLive);
    store.clearChanges();
    return store;
}

// The soup as an RLE pattern whose header size is the bounded plane's, so that Golly puts it at
// the plane's top-left corner: y is the board's row, x its column.
QByteArray soupRle(const Soup &soup)
{
    QByteArray rle = "x = " + QByteArray::number(soup.extent()) +
                     ", y = " + QByteArray::number(soup.extent()) + ", rule = B3/S23:P" +
                     QByteArray::number(soup.extent()) + "," + QByteArray::number(soup.extent()) +
                     "\n";
    for (int r = 1; r <= soup.extent(); ++r) {
        for (int c = 1; c <= soup.extent(); ++c)
            rle += soup.alive(c, r) ? 'o' : 'b';
        rle += r < soup.extent() ? "$\n" : "!\n";
    }
    return rle;
}

// The live cells of the board within the bounds, column by column: the step changes no other.
std::vector<bool> liveCells(const CellStore &store, int last)
{
    std::vector<bool> live;
    live.reserve(std::size_t(last) * std::size_t(last));
    for (int c = 1; c <= last; ++c)
        for (int r = 1; r <= last; ++r)
            live.push_back(store.code(c, r) == CellLive);
    return live;
}

int population(const CellStore &store, int last)
{
    const std::vector<bool> live = liveCells(store, last);
    return int(std::count(live.begin(), live.end(), true));
}

// The board's course from the soup: the first generation from which it repeats with a period
// of at most MaxPeriod, and the boards the runs start from, each as the steps left it.
struct Course
{
    static constexpr int MaxPeriod = 60;
    int last;
    int settled = -1;
    int period = 0;
    int settledPopulation = 0;
    CellStore first; // after one generation
    CellStore atSettled;

    Course(const Soup &soup, int last, int limit) : last(last)
    {
        std::vector<std::vector<bool>> lives;
        CellStore store = soupStore(soup, last);
        lives.push_back(liveCells(store, last));
        for (int g = 1; g <= limit && settled < 0; ++g) {
            Board(store).step(std::int8_t(last), std::int8_t(last));
            if (g == 1)
                first = store;
            lives.push_back(liveCells(store, last));
            for (int p = 1; p <= std::min(g, MaxPeriod); ++p) {
                if (lives[std::size_t(g - p)] == lives.back()) {
                    settled = g - p;
                    period = p;
                    break;
                }
            }
        }
    }

    // Steps a copy of the soup to generation g.
    void runTo(const Soup &soup, int g)
    {
        atSettled = soupStore(soup, last);
        for (int i = 0; i < g; ++i)
            Board(atSettled).step(std::int8_t(last), std::int8_t(last));
        settledPopulation = population(atSettled, last);
    }
};

// One timed engine run over generations g0..g1, from a copy of the board at g0.
double engineRun(const Course &course, int g0, int g1)
{
    CellStore store = g0 == 1 ? course.first : course.atSettled;
    const auto last = std::int8_t(course.last);
    QElapsedTimer timer;
    timer.start();
    for (int g = g0; g < g1; ++g)
        Board(store).step(last, last);
    const double ns = double(timer.nsecsElapsed());
    // The result is used: the compiler keeps the steps.
    if (population(store, course.last) < 0)
        std::printf("?");
    return ns;
}

double bgollyRun(const QString &bgolly, const QString &pattern, int generations)
{
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(bgolly, {QStringLiteral("-q"), QStringLiteral("-q"), QStringLiteral("-a"),
                           QStringLiteral("QuickLife"), QStringLiteral("-m"),
                           QString::number(generations), pattern});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "bgolly failed: %s\n", process.readAllStandardError().constData());
        std::exit(1);
    }
    return double(timer.nsecsElapsed());
}

// Whether bgolly's board after `generations` is the engine's on the plane (bounds 100), as the
// live cells' bounding boxes: bgolly writes its box without its place.
bool sameAsGolly(const QString &bgolly, const QString &pattern, const Soup &soup, int generations)
{
    const QString out = pattern + QStringLiteral(".out.rle");
    QProcess process;
    process.start(bgolly, {QStringLiteral("-q"), QStringLiteral("-q"), QStringLiteral("-a"),
                           QStringLiteral("QuickLife"), QStringLiteral("-m"),
                           QString::number(generations), QStringLiteral("-o"), out, pattern});
    QFile written(out);
    if (!process.waitForFinished(60000) || process.exitCode() != 0 ||
        !written.open(QIODevice::ReadOnly))
        return false;
    CellStore store = soupStore(soup, Extent + 1);
    for (int g = 0; g < generations; ++g)
        Board(store).step(std::int8_t(Extent + 1), std::int8_t(Extent + 1));
    return Pattern::read(QString::fromUtf8(written.readAll())) ==
           Pattern::fromCells(store, QRect(1, 1, Extent, Extent));
}

struct Figure
{
    double median, min; // ns per generation
};

Figure engineFigure(const Course &course, int g0, int g1)
{
    std::vector<double> runs;
    runs.reserve(Runs);
    for (int i = 0; i < Runs; ++i)
        runs.push_back(engineRun(course, g0, g1) / (g1 - g0));
    return {median(runs), minimum(runs)};
}

Figure bgollyFigure(const QString &bgolly, const QString &pattern, int g0, int g1)
{
    std::vector<double> shorter;
    std::vector<double> longer;
    shorter.reserve(Runs);
    longer.reserve(Runs);
    for (int i = 0; i < Runs; ++i) {
        shorter.push_back(bgollyRun(bgolly, pattern, g0));
        longer.push_back(bgollyRun(bgolly, pattern, g1));
    }
    const double n = g1 - g0;
    return {(median(longer) - median(shorter)) / n, (minimum(longer) - minimum(shorter)) / n};
}

QString us(double ns)
{
    return QString::number(ns / 1000, 'f', 2) + QStringLiteral(" µs");
}

void row(const char *what, const Figure &engine, const Figure &golly)
{
    const double ratio = engine.median / golly.median;
    std::printf("| %s | %s (%s) | %s (%s) | %.2f | ≤ 1 | %s |\n", what,
                qPrintable(us(engine.median)), qPrintable(us(engine.min)),
                qPrintable(us(golly.median)), qPrintable(us(golly.min)), ratio,
                ratio <= 1 ? "PASS" : "FAIL");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString bgolly = QStandardPaths::findExecutable(QStringLiteral("bgolly"));
    if (bgolly.isEmpty()) {
        std::fprintf(stderr,
                     "bgolly not found (Debian package golly, scripts/install-deps bench)\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString pattern = dir.filePath(QStringLiteral("soup.rle"));
    const Soup soup(Extent);
    QFile file(pattern);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(soupRle(soup)) < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(pattern));
        return 1;
    }
    file.close();

    // The plane's board and the program's largest, followed until both have settled.
    Course plane(soup, Extent + 1, 20000);
    Course program(soup, Extent, 20000);
    for (const Course *c : {&plane, &program}) {
        if (c->settled < 0) {
            std::fprintf(stderr, "the soup with bounds %d has not settled by 20000\n", c->last);
            return 1;
        }
    }
    // Active: the first generations, while at least half the soup's course lies ahead. Settled:
    // 20,000 generations from the later of the two settling points.
    const int active = std::min(plane.settled, program.settled) / 2;
    const int settled = std::max(plane.settled, program.settled);
    const int settledEnd = settled + 20000;
    plane.runTo(soup, settled);
    program.runTo(soup, settled);
    std::printf("# The step against Golly's QuickLife, %d x %d soup (%.0f %% live, seed %u)\n\n",
                Extent, Extent, Soup::Density * 100, Soup::Seed);
    for (const Course *c : {&plane, &program})
        std::printf("- bounds %d%s: settles at generation %d with period %d, %d live\n", c->last,
                    c == &plane ? " (Golly's bounded plane)" : " (the program's 100 x 100 board)",
                    c->settled, c->period, c->settledPopulation);
    for (const int g : {active, settled + 1000})
        std::printf("check: bgolly's board after %d generations is the engine's with bounds %d: "
                    "%s\n",
                    g, Extent + 1,
                    sameAsGolly(bgolly, pattern, soup, g) ? "yes" : "NO  <-- MISMATCH");
    std::printf(
        "\nActive: generations 1..%d; settled: %d..%d. Medians (and minima) of %d runs.\n\n",
        active, settled, settledEnd, Runs);

    const Figure gollyActive = bgollyFigure(bgolly, pattern, 1, active);
    const Figure gollySettled = bgollyFigure(bgolly, pattern, settled, settledEnd);
    std::printf("| Figure | Engine | bgolly QuickLife | Ratio of medians | Target | Result |\n");
    std::printf("|---|---|---|---|---|---|\n");
    row("active, bounds 100 (same plane)", engineFigure(plane, 1, active), gollyActive);
    row("settled, bounds 100 (same plane)", engineFigure(plane, settled, settledEnd), gollySettled);
    row("active, bounds 99 (program's board)", engineFigure(program, 1, active), gollyActive);
    row("settled, bounds 99 (program's board)", engineFigure(program, settled, settledEnd),
        gollySettled);
    std::fflush(stdout);
    return 0;
}
