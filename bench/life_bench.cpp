// Benchmarks of the program's board commands and of the grid's paint, each printed beside a
// reference measured in the same run on the same board, followed by a summary of the targets.
//
// Every iteration puts its board back into the same state outside the measured time (manual
// timing), so each figure is the cost of one command on one fixed board. Cold figures evict the
// caches before every iteration (see cache.h).

#include "benchsupport.h"
#include "cache.h"
#include "fixture.h"
#include "paintreference.h"
#include "reference.h"
#include "storememory.h"

#include "toolkit/graphics.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {
using bench::add;
using bench::cat;
using bench::measure;
using bench::nothing;

constexpr unsigned OtherSoupSeed = 77;
constexpr int PaintCell = 10;
constexpr int PaintFontHeight = -11;
constexpr int PaintViewport = 1111; // the 100 columns and rows, header included, take 1100 px

// ---------------------------------------------------------------------------------------------
// The boards

struct Boards
{
    Soup soup24{24};
    Soup soup99{99};
    Soup other24{24, Soup::Density, OtherSoupSeed};
    Soup other99{99, Soup::Density, OtherSoupSeed};

    // The start window (25 x 25, 20 px cells) and a 100 x 100 board in a window of the start
    // size, both showing a part of their board as the program does.
    Window small{25};
    Window large{100};
    // 100 x 100 at 10 px cells, every cell shown.
    Window full{100, PaintCell, PaintFontHeight, QSize(PaintViewport, PaintViewport)};

    GridState soup25{soup24, 25};
    GridState soup100{soup99, 99};
    GridState otherSoup25{other24, 25};
    GridState otherSoup100{other99, 99};
    GridState afterBirths100;
    GridState afterDeaths100;
    GridState blank100 = GridState::blank(99);
    GridState blinker100 = GridState::blank(99, {{50, 49}, {50, 50}, {50, 51}});
    GridState twoBlinkers100 =
        GridState::blank(99, {{5, 4}, {5, 5}, {5, 6}, {94, 93}, {94, 94}, {94, 95}});

    Boards()
    {
        soup100.restore(large.grid);
        large.form.Button1Click();
        afterBirths100 = GridState(large.grid, 99);
        large.form.Button2Click();
        afterDeaths100 = GridState(large.grid, 99);
        for (Window *w : {&small, &large}) {
            w->form.MutationRate = 12;
            w->form.setMutationSeedSource(ByteMutation::countingSeeds());
        }
    }
};

// The references, built from the same soups.
struct References
{
    explicit References(const Boards &b)
        : bits25(b.soup24, 25), bits100(b.soup99, 99), bytes25(b.soup24, 25),
          bytes100(b.soup99, 99), naiveSoup(b.soup99, 99), naiveBirths(b.soup99, 99),
          naiveDeaths(b.soup99, 99), copy25(b.soup24, 25), copy100(b.soup99, 99),
          changedCells(bits100, 99, PaintCell,
                       FontMetrics::makeFont(b.full.grid.fontFamily(), PaintFontHeight),
                       b.full.grid.palette().color(QPalette::Base), b.full.grid.fontColor())
    {
        naiveBirths.markBirths();
        naiveBirths.save();
        naiveDeaths.markBirths();
        naiveDeaths.markDeaths();
        naiveDeaths.save();
    }

    BitBoard bits25;
    BitBoard bits100;
    ByteBoard bytes25;
    ByteBoard bytes100;
    NaiveBoard naiveSoup;   // the soup
    NaiveBoard naiveBirths; // the soup after the birth sweep
    NaiveBoard naiveDeaths; // ... and the death sweep
    ByteMutation mutation25{25};
    ByteMutation mutation100{99};
    StringCopy copy25;
    StringCopy copy100;
    ChangedCellsPaint changedCells; // one step from the soup of bits100, at 10 px
};

// One full step on each board agrees with the step references, so all compute the same
// generation: printed, never fatal.
void checkAgreement(Boards &b)
{
    const auto check = [](const char *what, Window &w, const GridState &start, const Soup &soup) {
        start.restore(w.grid);
        w.form.N2Click();
        BitBoard bits(soup, w.last());
        bits.step();
        ByteBoard bytes(soup, w.last());
        bytes.step();
        NaiveBoard naive(soup, w.last());
        naive.step();
        int bitDiffs = 0;
        int byteDiffs = 0;
        int naiveDiffs = 0;
        int live = 0;
        for (int c = 1; c <= w.last(); ++c) {
            for (int r = 1; r <= w.last(); ++r) {
                const CellCode code = w.grid.store().code(c, r);
                const bool alive = code == CellLive;
                live += alive;
                bitDiffs += alive != bits.nextAlive(c, r) || code == CellOther;
                byteDiffs += alive != bytes.nextAlive(c, r);
                naiveDiffs += w.grid.cell(c, r) != naive.cell(c, r);
            }
        }
        std::printf("check %s: one step from the soup leaves %d live cells; differing cells: "
                    "bit reference %d, byte reference %d, naive reference %d%s\n",
                    what, live, bitDiffs, byteDiffs, naiveDiffs,
                    bitDiffs || byteDiffs || naiveDiffs ? "  <-- MISMATCH" : "");
        start.restore(w.grid);
    };
    check("25x25", b.small, b.soup25, b.soup24);
    check("100x100", b.large, b.soup100, b.soup99);
    std::printf("grid viewports: start window %dx%d, 100x100 window %dx%d, full view %dx%d\n",
                b.small.grid.viewport()->width(), b.small.grid.viewport()->height(),
                b.large.grid.viewport()->width(), b.large.grid.viewport()->height(),
                b.full.grid.viewport()->width(), b.full.grid.viewport()->height());
    std::fflush(stdout);
}

// The paint reference draws exactly the cells that the program's step changes: once painted,
// its image shows the program's next generation in every cell, and it drew no other cell.
// Printed, never fatal.
void checkPaintReference(Boards &b, ChangedCellsPaint &ref)
{
    b.soup100.restore(b.large.grid);
    b.large.form.N2Click();
    ref.paint();
    int changed = 0;
    int wrong = 0;
    for (int c = 1; c <= 99; ++c) {
        for (int r = 1; r <= 99; ++r) {
            const bool alive = b.large.grid.store().code(c, r) == CellLive;
            changed += alive != (b.soup100.code(c, r) == CellLive);
            wrong += !(alive ? ref.showsLive(c, r) : ref.showsDead(c, r));
        }
    }
    const bool mismatch = wrong || changed != ref.changedCells();
    std::printf("check paint reference: the step changes %d cells, the reference draws %d; cells "
                "shown wrong after its paint: %d%s\n",
                changed, ref.changedCells(), wrong, mismatch ? "  <-- MISMATCH" : "");
    b.soup100.restore(b.large.grid);
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// Registration

// A command of the main window on a board put back to `start` before every iteration.
void addCommand(const std::string &name, Window &w, const GridState &start,
                void (TForm1::*command)())
{
    add(name, [&w, &start, command](benchmark::State &state) {
        measure(
            state, [&] { start.restore(w.grid); }, [&] { (w.form.*command)(); });
    });
}

// The same command, the board left as the command leaves it (commands that change next to
// nothing, or whose every run sees the same board).
void addRepeated(const std::string &name, Window &w, const GridState &start,
                 void (TForm1::*command)())
{
    add(name, [&w, &start, command](benchmark::State &state) {
        start.restore(w.grid);
        measure(state, nothing, [&] { (w.form.*command)(); });
    });
}

void addPaint(const std::string &name, Window &w, const GridState &board)
{
    add(name, [&w, &board](benchmark::State &state) {
        board.restore(w.grid);
        Window::processEvents();
        QImage image(w.grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        w.grid.viewport()->render(&image); // fills the glyph cache
        measure(state, nothing, [&] { w.grid.viewport()->render(&image); });
        w.meter.reset();
    });
}

// A full step and the repaint that it causes, as F5 gets them from the event loop. The area
// counter is the share of the viewport that the paint events covered, in percent.
void addStepRepaint(const std::string &name, Window &w, const GridState &start, bool restore)
{
    add(name, [&w, &start, restore](benchmark::State &state) {
        start.restore(w.grid);
        w.pumpUntilPainted();
        double step = 0;
        double paint = 0;
        double area = 0;
        int missed = 0;
        for (auto _ : state) {
            if (restore) {
                start.restore(w.grid);
                w.pumpUntilPainted();
            }
            w.meter.reset();
            const auto t0 = bench::Clock::now();
            w.form.N2Click();
            const auto t1 = bench::Clock::now();
            missed += !w.pumpUntilPainted();
            const auto t2 = bench::Clock::now();
            state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
            step += std::chrono::duration<double>(t1 - t0).count();
            paint += std::chrono::duration<double>(t2 - t1).count();
            area +=
                100.0 * static_cast<double>(w.meter.area) / static_cast<double>(w.viewportArea());
        }
        using benchmark::Counter;
        state.counters["step_us"] = Counter(step * 1e6, Counter::kAvgIterations);
        state.counters["repaint_us"] = Counter(paint * 1e6, Counter::kAvgIterations);
        state.counters["area_pct"] = Counter(area, Counter::kAvgIterations);
        state.counters["no_paint"] = Counter(missed);
    });
}

// The full step warm and with the caches evicted, beside the two step references.
void addSteps(const std::string &size, Window &w, const GridState &start, BitBoard &bits,
              ByteBoard &bytes)
{
    for (bool cold : {false, true})
        bench::addStep(
            "step/" + size, cold, [&w] { return storeMemory(w.grid.store()); },
            [&w, &start] { start.restore(w.grid); }, [&w] { w.form.N2Click(); });
    bench::addReferenceSteps(size, bits, bytes);
}

void registerAll(Boards &b, References &r)
{
    addSteps("25x25", b.small, b.soup25, r.bits25, r.bytes25);
    addSteps("100x100", b.large, b.soup100, r.bits100, r.bytes100);
    add("ref/naive_step/100x100", [&](benchmark::State &s) {
        measure(
            s, [&] { r.naiveSoup.reset(); }, [&] { r.naiveSoup.step(); });
    });

    addCommand("births/100x100", b.large, b.soup100, &TForm1::Button1Click);
    add("ref/naive_births/100x100", [&](benchmark::State &s) {
        measure(
            s, [&] { r.naiveSoup.reset(); }, [&] { r.naiveSoup.markBirths(); });
    });
    addCommand("deaths/100x100", b.large, b.afterBirths100, &TForm1::Button2Click);
    add("ref/naive_deaths/100x100", [&](benchmark::State &s) {
        measure(
            s, [&] { r.naiveBirths.reset(); }, [&] { r.naiveBirths.markDeaths(); });
    });
    addCommand("commit/100x100", b.large, b.afterDeaths100, &TForm1::Button3Click);
    add("ref/naive_commit/100x100", [&](benchmark::State &s) {
        measure(
            s, [&] { r.naiveDeaths.reset(); }, [&] { r.naiveDeaths.commitMarks(); });
    });

    addRepeated("mutation/25x25", b.small, b.soup25, &TForm1::Button6Click);
    addRepeated("mutation/100x100", b.large, b.soup100, &TForm1::Button6Click);
    add("ref/byte_mutation/25x25",
        [&](benchmark::State &s) { measure(s, nothing, [&] { r.mutation25.run(12); }); });
    add("ref/byte_mutation/100x100",
        [&](benchmark::State &s) { measure(s, nothing, [&] { r.mutation100.run(12); }); });

    addRepeated("memory_write/25x25", b.small, b.soup25, &TForm1::N6Click);
    addRepeated("memory_write/100x100", b.large, b.soup100, &TForm1::N6Click);
    // The memory holds the other soup; the board is put back to the first before every read.
    for (const auto &read :
         {std::tuple{"memory_read/25x25", &b.small, &b.soup25, &b.otherSoup25},
          std::tuple{"memory_read/100x100", &b.large, &b.soup100, &b.otherSoup100}}) {
        // Named copies, not structured bindings: clang 14 cannot capture those.
        auto *w = std::get<1>(read);
        auto *board = std::get<2>(read);
        auto *other = std::get<3>(read);
        add(std::get<0>(read), [w, board, other](benchmark::State &s) {
            other->restore(w->grid);
            w->form.N6Click();
            measure(
                s, [&] { board->restore(w->grid); }, [&] { w->form.N7Click(); });
        });
    }
    add("ref/qstring_copy/25x25",
        [&](benchmark::State &s) { measure(s, nothing, [&] { r.copy25.run(); }); });
    add("ref/qstring_copy/100x100",
        [&](benchmark::State &s) { measure(s, nothing, [&] { r.copy100.run(); }); });

    // Ctrl+Shift+C on the soup, and Ctrl+Shift+V of that soup's RLE at (1, 1) over the other
    // soup, put back before every paste.
    addRepeated("pattern_copy/100x100", b.large, b.soup100, &TForm1::copyPattern);
    add("pattern_paste/100x100", [&b](benchmark::State &s) {
        b.soup100.restore(b.large.grid);
        b.large.form.copyPattern();
        b.large.grid.setCurrentCell(1, 1);
        measure(
            s, [&] { b.otherSoup100.restore(b.large.grid); }, [&] { b.large.form.pastePattern(); });
    });

    // A run's generation (its timer's tick) on the soup, beside F5's step/100x100.
    addCommand("run_generation/100x100", b.large, b.soup100, &TForm1::runGeneration);
    // Ctrl+Z of one F5 on the soup, and Ctrl+Shift+Z of it again; the F5 is step/100x100.
    add("undo_step/100x100", [&b](benchmark::State &s) {
        measure(
            s,
            [&] {
                b.soup100.restore(b.large.grid);
                b.large.form.N2Click();
            },
            [&] { b.large.form.undo(); });
    });
    add("redo_step/100x100", [&b](benchmark::State &s) {
        measure(
            s,
            [&] {
                b.soup100.restore(b.large.grid);
                b.large.form.N2Click();
                b.large.form.undo();
            },
            [&] { b.large.form.redo(); });
    });

    addPaint("paint/100x100@10px", b.full, b.soup100);
    addPaint("ref/paint_blank/100x100@10px", b.full, b.blank100);
    add("ref/changed_cells_paint/100x100@10px",
        [&](benchmark::State &s) { measure(s, nothing, [&] { r.changedCells.paint(); }); });

    addStepRepaint("step_repaint/100x100@10px/soup", b.full, b.soup100, true);
    addStepRepaint("step_repaint/100x100@10px/blinker", b.full, b.blinker100, false);
    addStepRepaint("step_repaint/100x100@10px/two_blinkers", b.full, b.twoBlinkers100, false);
}

// The memory that 1,000 F5 steps from the 100 x 100 soup keep in the undo history.
void printUndoMemory(Boards &b)
{
    b.soup100.restore(b.large.grid);
    // The restore becomes a step of its own, taken back and done again: the board is the soup.
    b.large.form.undo();
    b.large.form.redo();
    const History &h = b.large.form.history();
    const qsizetype before = h.bytes();
    const qsizetype stepsBefore = h.undoSteps();
    for (int i = 0; i < 1000; ++i)
        b.large.form.N2Click();
    std::printf("undo history: 1,000 F5 from the 100x100 soup add %lld steps and %.2f MiB "
                "(bound %.0f MiB)\n",
                static_cast<long long>(h.undoSteps() - stepsBefore),
                double(h.bytes() - before) / (1024.0 * 1024.0),
                double(h.budget()) / (1024.0 * 1024.0));
}

// ---------------------------------------------------------------------------------------------
// Summary

void printSummary(const bench::Summary &s)
{
    using bench::format;
    using bench::Summary;
    std::printf("\n## Summary: medians (and minima) of %d repetitions\n\n", bench::Repetitions);
    std::printf("The step's ratios carry no target: the step is under 1 %% of F5 to frame. The "
                "targets are on what a user sees.\n\n");
    s.header();
    for (const std::string size : {"25x25", "100x100"}) {
        for (const std::string cold : {"", "/cold"}) {
            const std::string what =
                cat("full step ", size, cold.empty() ? ", warm" : ", caches evicted");
            const std::string step = cat("step/", size, cold);
            s.ratioRow(what, step, "SSE2 bit step", cat("ref/bit_step/", size, cold));
            s.ratioRow(what, step, "compare-based byte step", cat("ref/byte_step/", size, cold));
        }
    }
    const auto naiveRatio = s.ratio("ref/naive_step/100x100", "step/100x100");
    s.row("naive QString sweeps 100×100", "ref/naive_step/100x100", "full step 100×100",
          "step/100x100", "naive / step " + format("%.1f", naiveRatio));
    for (const std::string phase : {"births", "deaths", "commit"}) {
        const std::string name = phase + "/100x100";
        const std::string ref = "ref/naive_" + phase + "/100x100";
        s.row(phase + " sweep 100×100", name, "naive " + phase, ref,
              "naive / sweep " + format("%.1f", s.ratio(ref, name)));
    }
    for (const std::string size : {"25x25", "100x100"}) {
        s.row("mutation " + size + " (rate 12)", "mutation/" + size, "same draws into bytes",
              "ref/byte_mutation/" + size,
              "figure / ref " +
                  format("%.1f", s.ratio("mutation/" + size, "ref/byte_mutation/" + size)));
    }
    for (const std::string op : {"memory write", "memory read"}) {
        for (const std::string size : {"25x25", "100x100"}) {
            const std::string name =
                (op == "memory write" ? "memory_write/" : "memory_read/") + size;
            const std::string ref = "ref/qstring_copy/" + size;
            s.row(cat(op, " ", size), name, "QString array copy", ref,
                  "figure / ref " + format("%.1f", s.ratio(name, ref)));
        }
    }
    for (const std::string op : {"copy", "paste"}) {
        const std::string name = "pattern_" + op + "/100x100";
        const auto t = s.median(name);
        const std::optional<double> ms = t ? std::optional<double>(*t * 1e3) : std::nullopt;
        s.row("pattern " + op + " 100×100 (RLE, clipboard)", name, "QString array copy",
              "ref/qstring_copy/100x100",
              "figure / ref " + format("%.1f", s.ratio(name, "ref/qstring_copy/100x100")), "≤ 5 ms",
              Summary::verdict(ms, ms <= 5.0));
    }
    const auto paint = s.median("paint/100x100@10px");
    const std::optional<double> paintMs =
        paint ? std::optional<double>(*paint * 1e3) : std::nullopt;
    s.row("whole repaint 100×100 @10px, 30 % soup", "paint/100x100@10px", "blank board",
          "ref/paint_blank/100x100@10px",
          "soup / blank " +
              format("%.1f", s.ratio("paint/100x100@10px", "ref/paint_blank/100x100@10px")),
          "≤ 4 ms", Summary::verdict(paintMs, paintMs <= 4.0));

    // The paint after F5: from the step's return until the paint system has painted, beside
    // QPainter drawing the same changed cells on a pre-drawn image.
    const std::string soup = "step_repaint/100x100@10px/soup";
    const std::string changedRef = "ref/changed_cells_paint/100x100@10px";
    const auto repaint = s.counter(soup, "repaint_us");
    const auto ref = s.median(changedRef);
    const std::optional<double> paintRatio =
        repaint && ref ? std::optional<double>(*repaint * 1e-6 / *ref) : std::nullopt;
    std::printf("| paint after F5, 100×100 @10px, soup | %s | changed cells on a pre-drawn board "
                "| %s | %s | ≤ 1.3 | %s |\n",
                format("%.0f µs", repaint).c_str(), s.time(changedRef).c_str(),
                format("%.2f", paintRatio).c_str(),
                Summary::verdict(paintRatio, paintRatio <= 1.3).c_str());

    const auto stepRepaint = [&](const std::string &what, const std::string &name,
                                 const std::string &target = {}, const std::string &result = {}) {
        s.row(what, name,
              "step " + format("%.0f µs", s.counter(name, "step_us")) + " + repaint " +
                  format("%.0f µs", s.counter(name, "repaint_us")),
              "", "area " + format("%.2f %%", s.counter(name, "area_pct")) + " of the viewport",
              target, result);
    };
    stepRepaint("step + repaint 100×100 @10px, soup", soup);
    const auto blinker = s.counter("step_repaint/100x100@10px/blinker", "area_pct");
    stepRepaint("step + repaint, one blinker", "step_repaint/100x100@10px/blinker", "area ≤ 1 %",
                Summary::verdict(blinker, blinker <= 1.0));
    stepRepaint("step + repaint, two blinkers in opposite corners",
                "step_repaint/100x100@10px/two_blinkers");
    for (const char *name : {"step_repaint/100x100@10px/soup", "step_repaint/100x100@10px/blinker",
                             "step_repaint/100x100@10px/two_blinkers"}) {
        const auto missed = s.counter(name, "no_paint");
        if (missed && *missed > 0)
            std::printf("\nnote: %s: %.0f iterations saw no paint event\n", name, *missed);
    }
    std::fflush(stdout);
}

QtMessageHandler previousHandler = nullptr;

// The offscreen platform says this for every window shown; nothing else is dropped.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<char *> args;
    if (!bench::initialize(argc, argv, args))
        return 1;
    previousHandler = qInstallMessageHandler(messageHandler);
    QApplication app(argc, argv);

    Boards boards;
    checkAgreement(boards);

    References references(boards);
    checkPaintReference(boards, references.changedCells);
    printUndoMemory(boards);
    registerAll(boards, references);

    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(bench::Summary(reporter.figures));
    benchmark::Shutdown();
    return 0;
}
