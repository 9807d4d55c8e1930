#pragma once

#include "cache.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// What life_bench and engine_bench share: registration with manual timing, the console report
// that keeps every median and minimum, and the summary table printed beside the references.

class BitBoard;
class ByteBoard;

namespace bench {
using Clock = std::chrono::steady_clock;

constexpr int Repetitions = 10;
constexpr double MinTime = 0.04; // seconds of measured time per repetition
// Iterations per repetition of a cold-cache figure, whose unmeasured eviction takes a millisecond
// or more.
constexpr int ColdIterations = 100;

inline double since(Clock::time_point start)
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

inline void nothing() {}

// Manual time in microseconds, Repetitions repetitions reported as median, minimum and the rest;
// each repetition runs `iterations` times, or for MinTime when that is 0.
benchmark::internal::Benchmark *add(const std::string &name,
                                    std::function<void(benchmark::State &)> fn, int iterations = 0);

// A step figure, warm or with the caches evicted before every iteration: the name gets "/cold"
// then. `prepare` puts the board back, `memory` names what the step reads and writes.
template <class Memory, class Prepare, class Step>
void addStep(const std::string &name, bool cold, Memory memory, Prepare prepare, Step step)
{
    add(
        name + (cold ? "/cold" : ""),
        [=](benchmark::State &state) {
            measure(
                state,
                [&] {
                    prepare();
                    if (cold)
                        evictCaches(memory());
                },
                step);
        },
        cold ? ColdIterations : 0);
}

// The two step references of `size` ("100x100"), warm and cold: ref/bit_step/SIZE and
// ref/byte_step/SIZE.
void addReferenceSteps(const std::string &size, BitBoard &bits, ByteBoard &bytes);

// Runs the benchmarks in shuffled order, so that a figure and its reference share the machine's
// ups and downs; a flag given on the command line overrides this one. False on a bad argument.
bool initialize(int &argc, char **&argv, std::vector<char *> &args);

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
    void ReportRuns(const std::vector<Run> &runs) override;
};

// The parts joined into one string, without the temporaries of a chain of +.
template <typename... Parts> std::string cat(const Parts &...parts)
{
    std::string joined;
    ((joined += parts), ...);
    return joined;
}

std::string formatTime(double seconds);
std::string format(const char *fmt, std::optional<double> value);

class Summary
{
public:
    explicit Summary(const std::map<std::string, Figure> &figures) : m_figures(figures) {}

    const Figure *find(const std::string &name) const;
    std::string time(const std::string &name) const; // "median (minimum)"
    std::optional<double> median(const std::string &name) const;
    std::optional<double> counter(const std::string &name, const std::string &key) const;
    std::optional<double> ratio(const std::string &num, const std::string &den) const;
    static std::string verdict(std::optional<double> value, bool pass);

    void header() const;
    void row(const std::string &what, const std::string &name, const std::string &reference,
             const std::string &refName, const std::string &ratio, const std::string &target = {},
             const std::string &result = {}) const;
    // A figure beside its reference, judged against a largest ratio when `target` is set.
    void ratioRow(const std::string &what, const std::string &name, const std::string &reference,
                  const std::string &refName, std::optional<double> target = std::nullopt) const;

private:
    const std::map<std::string, Figure> &m_figures;
};
} // namespace bench
