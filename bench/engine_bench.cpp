// The board engine alone, on a bare cell store, beside the step references in the same run:
// warm, and with the caches evicted before every iteration. QtCore only: no window is made.

#include "benchsupport.h"
#include "cache.h"
#include "reference.h"
#include "storememory.h"

#include "engine/board.h"
#include "engine/cellstore.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
using bench::add;
using bench::cat;
using bench::measure;
using bench::nothing;

// The program's board after start-up, Parameters 100 x 100 and Clear (bounds 99), holding the
// soup's live cells.
CellStore soupStore(const Soup &soup, int last)
{
    CellStore store;
    // The bounds travel as int8_t, so last must not exceed 127.
    Board(store).clear(std::int8_t(last), std::int8_t(last));
    for (int c = 1; c <= soup.extent(); ++c)
        for (int r = 1; r <= soup.extent(); ++r)
            if (soup.alive(c, r))
                store.setCode(c, r, CellLive);
    store.clearChanges();
    return store;
}

// One board size with all its inputs. The members initialise in declaration order and each builds
// on earlier ones, so reordering them would read unconstructed stores. The snapshots start,
// afterBirths and afterDeaths stay unchanged once built; store is the working copy that the
// benchmarks overwrite. Registered benchmarks hold references to the object, so it must stay in
// place until they have run.
struct Subject
{
    int last;
    Soup soup;
    CellStore start = soupStore(soup, last);
    // Runs the real births phase once, so that the deaths phase is later measured on the marks it
    // would meet within a step.
    CellStore afterBirths = [this] {
        CellStore s = start;
        Board(s).markBirths(std::int8_t(last), std::int8_t(last));
        return s;
    }();
    CellStore afterDeaths = [this] {
        CellStore s = afterBirths;
        Board(s).markDeaths(std::int8_t(last), std::int8_t(last));
        return s;
    }();
    CellStore store = start;
    BitBoard bits{soup, last};
    ByteBoard bytes{soup, last};

    explicit Subject(int last) : last(last), soup(last) {}
};

// One step from the soup agrees with both references: printed, never fatal.
void checkAgreement(Subject &s)
{
    // Works on a copy, so the start snapshot stays fit for the benchmarks registered afterwards.
    CellStore store = s.start;
    Board(store).step(std::int8_t(s.last), std::int8_t(s.last));
    s.bits.step();
    s.bytes.step();
    int bitDiffs = 0;
    int byteDiffs = 0;
    int changed = 0;
    for (int c = 1; c <= s.last; ++c) {
        for (int r = 1; r <= s.last; ++r) {
            const bool alive = store.code(c, r) == CellLive;
            // Each comparison adds 0 or 1, so the sums count differing cells.
            bitDiffs += alive != s.bits.nextAlive(c, r);
            byteDiffs += alive != s.bytes.nextAlive(c, r);
            // Counts how many cells the step changed; with 0 here, agreement between the boards
            // would prove little.
            changed += s.bits.alive(c, r) != s.bits.nextAlive(c, r);
        }
    }
    std::printf("check %dx%d: one step changes %d cells; differing cells: bit reference %d, "
                "byte reference %d%s\n",
                s.last + 1, s.last + 1, changed, bitDiffs, byteDiffs,
                bitDiffs || byteDiffs ? "  <-- MISMATCH" : "");
}

void registerAll(Subject &s)
{
    // The names are built from the highest index plus one, so 24 gives "25x25". printSummary
    // spells the same sizes out, and the two must match for its lookups to succeed.
    const std::string size = std::to_string(s.last + 1) + "x" + std::to_string(s.last + 1);
    const auto last = std::int8_t(s.last);
    // Every iteration restores the soup before the eviction, both unmeasured. In the other order
    // the copy would bring the store back into the caches.
    for (bool cold : {false, true})
        bench::addStep(
            "engine/step/" + size, cold, [&s] { return storeMemory(s.store); },
            [&s] { s.store = s.start; }, [&s, last] { Board(s.store).step(last, last); });
    bench::addReferenceSteps(size, s.bits, s.bytes);
    const auto phase = [&](const std::string &name, const CellStore &from,
                           void (Board::*routine)(std::int8_t, std::int8_t)) {
        // Capturing from by reference binds to the Subject's snapshot itself, not to the
        // parameter, so it stays valid after phase returns.
        add("engine/" + name + "/" + size, [&s, &from, last, routine](benchmark::State &state) {
            measure(
                state, [&] { s.store = from; }, [&] { (Board(s.store).*routine)(last, last); });
        });
    };
    // Each phase starts from the snapshot that the phase before it left, so every iteration does
    // the same work.
    phase("births", s.start, &Board::markBirths);
    phase("deaths", s.afterBirths, &Board::markDeaths);
    phase("commit", s.afterDeaths, &Board::commitMarks);
    add("engine/clear/" + size, [&s, last](benchmark::State &state) {
        measure(
            state, [&] { s.store = s.start; }, [&] { Board(s.store).clear(last, last); });
    });
}

void printSummary(const bench::Summary &s)
{
    std::printf("\n## Engine summary: medians (and minima) of %d repetitions\n\n",
                bench::Repetitions);
    std::printf("The step's ratios carry no target: the step is under 1 %% of F5 to frame.\n\n");
    s.header();
    for (const std::string size : {"25x25", "100x100"}) {
        for (const std::string cold : {"", "/cold"}) {
            const std::string what = cold.empty() ? ", warm" : ", caches evicted";
            const std::string step = cat("engine/step/", size, cold);
            // The same suffix goes on both names, so a cold step is set against a cold reference
            // and a warm one against a warm one.
            s.ratioRow(cat("engine step ", size, what), step, "SSE2 bit step",
                       cat("ref/bit_step/", size, cold));
            s.ratioRow(cat("engine step ", size, what), step, "compare-based byte step",
                       cat("ref/byte_step/", size, cold));
        }
        // The single phases are registered warm only, hence the warm reference. Each ratio sets
        // one phase against a whole reference step, so it is not a like-for-like comparison.
        for (const std::string phase : {"births", "deaths", "commit", "clear"})
            s.ratioRow(cat(phase, " ", size), cat("engine/", phase, "/", size), "SSE2 bit step",
                       cat("ref/bit_step/", size));
    }
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    // Backs argv after initialize, so it has to live as long as the application object that
    // receives argv.
    std::vector<char *> args;
    // Comes before the application object so that the benchmark flags are already taken out of
    // argc and argv.
    if (!bench::initialize(argc, argv, args))
        return 1;
    QCoreApplication app(argc, argv);

    // Declared here in main because the registered closures refer to both subjects until
    // RunSpecifiedBenchmarks returns.
    Subject small(24);
    Subject large(99);
    checkAgreement(small);
    checkAgreement(large);
    registerAll(small);
    registerAll(large);

    bench::Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The figures are complete only after the run; the temporary Summary reads them in place from
    // the reporter.
    printSummary(bench::Summary(reporter.figures));
    benchmark::Shutdown();
    return 0;
}
