// Benchmarks of the board commands and of the grid's paint, each printed beside a reference
// measured in the same run on the same board, followed by a summary of the targets.
//
// Every iteration puts its board back into the same state outside the measured time (manual
// timing), so each figure is the cost of one command on one fixed board.

#include "fixture.h"
#include "reference.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int Repetitions = 10;
constexpr double MinTime = 0.04; // seconds of measured time per repetition
constexpr double Density = 0.3;
constexpr unsigned SoupSeed = 20240501;
constexpr unsigned OtherSoupSeed = 77;
constexpr int PaintCell = 10;
constexpr int PaintFontHeight = -11;
constexpr int PaintViewport = 1111; // the 100 columns and rows, header included, take 1100 px

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs `setup` unmeasured and `op` measured, once per iteration.
template <class Setup, class Op> void measure(benchmark::State &state, Setup setup, Op op)
{
    for (auto _ : state) {
        setup();
        const auto start = Clock::now();
        op();
        state.SetIterationTime(since(start));
    }
}

void nothing() {}

// ---------------------------------------------------------------------------------------------
// The boards

struct Boards
{
    Soup soup24{24, Density, SoupSeed};
    Soup soup99{99, Density, SoupSeed};
    Soup other24{24, Density, OtherSoupSeed};
    Soup other99{99, Density, OtherSoupSeed};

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
        : bytes25(b.soup24, 25), bytes100(b.soup99, 99), naiveSoup(b.soup99, 99),
          naiveBirths(b.soup99, 99), naiveDeaths(b.soup99, 99), copy25(b.soup24, 25),
          copy100(b.soup99, 99)
    {
        naiveBirths.markBirths();
        naiveBirths.save();
        naiveDeaths.markBirths();
        naiveDeaths.markDeaths();
        naiveDeaths.save();
    }

    ByteBoard bytes25;
    ByteBoard bytes100;
    NaiveBoard naiveSoup;   // the soup
    NaiveBoard naiveBirths; // the soup after the birth sweep
    NaiveBoard naiveDeaths; // ... and the death sweep
    ByteMutation mutation25{25};
    ByteMutation mutation100{99};
    StringCopy copy25;
    StringCopy copy100;
};

// One full step on each board agrees with both references, so all three compute the same
// generation: printed, never fatal.
void checkAgreement(Boards &b)
{
    const auto check = [](const char *what, Window &w, const GridState &start, const Soup &soup) {
        start.restore(w.grid);
        w.form.N2Click();
        ByteBoard bytes(soup, w.last());
        bytes.step();
        NaiveBoard naive(soup, w.last());
        naive.step();
        int byteDiffs = 0;
        int naiveDiffs = 0;
        int live = 0;
        for (int c = 1; c <= w.last(); ++c) {
            for (int r = 1; r <= w.last(); ++r) {
                const CellCode code = w.grid.store().code(c, r);
                const bool alive = code == CellLive;
                live += alive;
                byteDiffs += alive != bytes.nextAlive(c, r) || code == CellOther;
                naiveDiffs += w.grid.cell(c, r) != naive.cell(c, r);
            }
        }
        std::printf("check %s: one step from the soup leaves %d live cells; differing cells: "
                    "byte reference %d, naive reference %d%s\n",
                    what, live, byteDiffs, naiveDiffs,
                    byteDiffs || naiveDiffs ? "  <-- MISMATCH" : "");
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

// ---------------------------------------------------------------------------------------------
// Registration

benchmark::internal::Benchmark *add(const std::string &name,
                                    std::function<void(benchmark::State &)> fn)
{
    return benchmark::RegisterBenchmark(name.c_str(),
                                        [fn = std::move(fn)](benchmark::State &s) { fn(s); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(MinTime)
        ->Repetitions(Repetitions)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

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
            const auto t0 = Clock::now();
            w.form.N2Click();
            const auto t1 = Clock::now();
            missed += !w.pumpUntilPainted();
            const auto t2 = Clock::now();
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

void registerAll(Boards &b, References &r)
{
    addCommand("step/25x25", b.small, b.soup25, &TForm1::N2Click);
    add("ref/byte_step/25x25", [&](benchmark::State &s) {
        measure(s, nothing, [&] {
            r.bytes25.step();
            benchmark::ClobberMemory();
        });
    });
    addCommand("step/100x100", b.large, b.soup100, &TForm1::N2Click);
    add("ref/byte_step/100x100", [&](benchmark::State &s) {
        measure(s, nothing, [&] {
            r.bytes100.step();
            benchmark::ClobberMemory();
        });
    });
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
    for (auto [name, w, board, other] :
         {std::tuple{"memory_read/25x25", &b.small, &b.soup25, &b.otherSoup25},
          std::tuple{"memory_read/100x100", &b.large, &b.soup100, &b.otherSoup100}}) {
        add(name, [w, board, other](benchmark::State &s) {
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

    addPaint("paint/100x100@10px", b.full, b.soup100);
    addPaint("ref/paint_blank/100x100@10px", b.full, b.blank100);

    addStepRepaint("step_repaint/100x100@10px/soup", b.full, b.soup100, true);
    addStepRepaint("step_repaint/100x100@10px/blinker", b.full, b.blinker100, false);
    addStepRepaint("step_repaint/100x100@10px/two_blinkers", b.full, b.twoBlinkers100, false);
}

// ---------------------------------------------------------------------------------------------
// Summary

struct Figure
{
    double median = 0; // seconds
    double min = 0;
    std::map<std::string, double> counters; // medians
};

// The console output, keeping the median and the minimum of every benchmark for the summary.
class Reporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, Figure> figures;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.error_occurred ||
                run.aggregate_unit != benchmark::kTime)
                continue;
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Figure &f = figures[run.run_name.function_name];
            if (run.aggregate_name == "median") {
                f.median = seconds;
                for (const auto &[key, counter] : run.counters)
                    f.counters[key] = counter.value;
            } else if (run.aggregate_name == "min") {
                f.min = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

std::string formatTime(double seconds)
{
    char buf[32];
    if (seconds >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.2f ms", seconds * 1e3);
    else if (seconds >= 10e-6)
        std::snprintf(buf, sizeof buf, "%.1f µs", seconds * 1e6);
    else
        std::snprintf(buf, sizeof buf, "%.2f µs", seconds * 1e6);
    return buf;
}

std::string format(const char *fmt, std::optional<double> value)
{
    if (!value)
        return "n/a";
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, *value);
    return buf;
}

class Summary
{
public:
    explicit Summary(const std::map<std::string, Figure> &figures) : m_figures(figures) {}

    const Figure *find(const std::string &name) const
    {
        const auto it = m_figures.find(name);
        return it == m_figures.end() ? nullptr : &it->second;
    }
    std::string time(const std::string &name) const
    {
        const Figure *f = find(name);
        return f ? formatTime(f->median) + " (" + formatTime(f->min) + ")" : "n/a";
    }
    std::optional<double> median(const std::string &name) const
    {
        const Figure *f = find(name);
        return f ? std::optional<double>(f->median) : std::nullopt;
    }
    std::optional<double> counter(const std::string &name, const std::string &key) const
    {
        const Figure *f = find(name);
        if (!f || !f->counters.count(key))
            return std::nullopt;
        return f->counters.at(key);
    }
    std::optional<double> ratio(const std::string &num, const std::string &den) const
    {
        const auto a = median(num);
        const auto b = median(den);
        if (!a || !b || *b <= 0)
            return std::nullopt;
        return *a / *b;
    }
    static std::string verdict(std::optional<double> value, bool pass)
    {
        return value ? (pass ? "PASS" : "MISS") : "n/a";
    }

    void row(const std::string &what, const std::string &name, const std::string &reference,
             const std::string &refName, const std::string &ratio, const std::string &target = {},
             const std::string &result = {}) const
    {
        std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), time(name).c_str(),
                    reference.c_str(), refName.empty() ? "" : time(refName).c_str(), ratio.c_str(),
                    target.c_str(), result.c_str());
    }

private:
    const std::map<std::string, Figure> &m_figures;
};

void printSummary(const std::map<std::string, Figure> &figures)
{
    const Summary s(figures);
    std::printf("\n## Summary: medians (and minima) of %d repetitions\n\n", Repetitions);
    std::printf("| Figure | Time | Reference | Ref. time | Ratio of medians | Target | Result |\n");
    std::printf("|---|---|---|---|---|---|---|\n");

    s.row("full step 25×25", "step/25x25", "byte step 25×25", "ref/byte_step/25x25",
          "step / ref " + format("%.1f", s.ratio("step/25x25", "ref/byte_step/25x25")));
    const auto stepRatio = s.ratio("step/100x100", "ref/byte_step/100x100");
    s.row("full step 100×100", "step/100x100", "byte step 100×100", "ref/byte_step/100x100",
          "step / ref " + format("%.1f", stepRatio), "≤ 25",
          Summary::verdict(stepRatio, stepRatio <= 25.0));
    const auto naiveRatio = s.ratio("ref/naive_step/100x100", "step/100x100");
    s.row("naive QString sweeps 100×100", "ref/naive_step/100x100", "full step 100×100",
          "step/100x100", "naive / step " + format("%.1f", naiveRatio), "≥ 5",
          Summary::verdict(naiveRatio, naiveRatio >= 5.0));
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
            s.row(op + " " + size, name, "QString array copy", ref,
                  "figure / ref " + format("%.1f", s.ratio(name, ref)));
        }
    }
    const auto paint = s.median("paint/100x100@10px");
    const std::optional<double> paintMs =
        paint ? std::optional<double>(*paint * 1e3) : std::nullopt;
    s.row("paint 100×100 @10px, 30 % soup", "paint/100x100@10px", "blank board",
          "ref/paint_blank/100x100@10px",
          "soup / blank " +
              format("%.1f", s.ratio("paint/100x100@10px", "ref/paint_blank/100x100@10px")),
          "≤ 4 ms", Summary::verdict(paintMs, paintMs <= 4.0));

    const auto stepRepaint = [&](const std::string &what, const std::string &name,
                                 const std::string &target = {}, const std::string &result = {}) {
        s.row(what, name,
              "step " + format("%.0f µs", s.counter(name, "step_us")) + " + repaint " +
                  format("%.0f µs", s.counter(name, "repaint_us")),
              "", "area " + format("%.2f %%", s.counter(name, "area_pct")) + " of the viewport",
              target, result);
    };
    stepRepaint("step + repaint 100×100 @10px, soup", "step_repaint/100x100@10px/soup");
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
    // Repetitions of all benchmarks run in a shuffled order, so that a figure and its reference
    // share the machine's ups and downs; a flag given on the command line overrides this one.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    args.push_back(nullptr);
    int count = argc + 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    previousHandler = qInstallMessageHandler(messageHandler);
    QApplication app(count, args.data());

    Boards boards;
    checkAgreement(boards);

    References references(boards);
    registerAll(boards, references);

    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printSummary(reporter.figures);
    benchmark::Shutdown();
    return 0;
}
