/*
 * Registers benchmarks with Google Benchmark, collects the times it reports and prints them as a
 * Markdown table. The benchmark name ties the steps together: add registers under it, Reporter
 * files each median and minimum under it, and Summary looks them up by it. A Summary only refers
 * to the reporter's map, so that map has to outlive it and be filled by the run before printing. A
 * name without a result shows as "n/a" instead of stopping the table.
 */
#include "benchsupport.h"

#include "reference.h"

#include <algorithm>
#include <cstdio>

namespace bench {

benchmark::internal::Benchmark *add(const std::string &name,
                                    std::function<void(benchmark::State &)> fn, int iterations)
{
    // The registered closure owns fn, but anything fn captured by reference must stay alive until
    // the benchmarks have run.
    auto *b = benchmark::RegisterBenchmark(name.c_str(),
                                           [fn = std::move(fn)](benchmark::State &s) { fn(s); });
    // The library accepts a fixed count or a minimum time, not both. MinTime counts measured time
    // alone, so a slow unmeasured setup would stretch the real run far beyond it; a fixed count
    // bounds that.
    if (iterations > 0)
        b->Iterations(iterations);
    else
        b->MinTime(MinTime);
    // Manual time makes the library use what SetIterationTime reported, which leaves the setup
    // out. The statistic's name "min" is the one Reporter::ReportRuns looks for.
    return b->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(Repetitions)
        ->ComputeStatistics(
            "min",
            [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ReportAggregatesOnly(true);
}

void addReferenceSteps(const std::string &size, BitBoard &bits, ByteBoard &bytes)
{
    for (bool cold : {false, true}) {
        addStep(
            "ref/bit_step/" + size, cold, [&bits] { return bits.memory(); }, nothing,
            [&bits] {
                bits.step();
                // Makes the compiler treat the step's writes as observed, so it cannot drop them
                // as dead stores.
                benchmark::ClobberMemory();
            });
        addStep(
            "ref/byte_step/" + size, cold, [&bytes] { return bytes.memory(); }, nothing,
            [&bytes] {
                bytes.step();
                benchmark::ClobberMemory();
            });
    }
}

bool initialize(int &argc, char **&argv, std::vector<char *> &args)
{
    // Static and writable because argv holds plain char pointers that must stay valid after this
    // function returns.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.assign(argv, argv + argc);
    // Placed straight after the program name, so the same flag from the command line is parsed
    // later and wins.
    args.insert(args.begin() + 1, interleave);
    args.push_back(nullptr);
    // The closing null is not counted: a program name and one flag become four entries and an argc
    // of 3.
    argc = static_cast<int>(args.size()) - 1;
    // From here argv points into args, so the caller must keep args alive and unchanged while it
    // uses argv.
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

void Reporter::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Leaves out single repetitions, failed runs and aggregates that are not times, such as
        // the coefficient of variation.
        if (run.run_type != Run::RT_Aggregate || run.error_occurred ||
            run.aggregate_unit != benchmark::kTime)
            continue;
        // The adjusted time is in the run's own unit: 250 µs divided by 1e6 gives 0.00025 s.
        const double seconds =
            run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        // The function name lacks suffixes such as the iteration count, so it equals the name
        // passed to add.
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

std::string formatTime(double seconds)
{
    char buf[32];
    // The limits apply before rounding: 0.0025 s gives "2.50 ms", 0.00025 s "250.0 µs" and
    // 0.000005 s "5.00 µs".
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
    // The format must hold exactly one conversion, for a double; output beyond 63 bytes is cut
    // off.
    std::snprintf(buf, sizeof buf, fmt, *value);
    return buf;
}

const Figure *Summary::find(const std::string &name) const
{
    const auto it = m_figures.find(name);
    return it == m_figures.end() ? nullptr : &it->second;
}

std::string Summary::time(const std::string &name) const
{
    const Figure *f = find(name);
    return f ? formatTime(f->median) + " (" + formatTime(f->min) + ")" : "n/a";
}

std::optional<double> Summary::median(const std::string &name) const
{
    const Figure *f = find(name);
    return f ? std::optional<double>(f->median) : std::nullopt;
}

std::optional<double> Summary::counter(const std::string &name, const std::string &key) const
{
    const Figure *f = find(name);
    if (!f || !f->counters.count(key))
        return std::nullopt;
    return f->counters.at(key);
}

std::optional<double> Summary::ratio(const std::string &num, const std::string &den) const
{
    const auto a = median(num);
    const auto b = median(den);
    // A figure whose median never arrived still holds 0, so as a denominator it yields no ratio.
    if (!a || !b || *b <= 0)
        return std::nullopt;
    return *a / *b;
}

std::string Summary::verdict(std::optional<double> value, bool pass)
{
    return value ? (pass ? "PASS" : "MISS") : "n/a";
}

void Summary::header() const
{
    std::printf("| Figure | Time | Reference | Ref. time | Ratio of medians | Target | Result |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
}

void Summary::row(const std::string &what, const std::string &name, const std::string &reference,
                  const std::string &refName, const std::string &ratio, const std::string &target,
                  const std::string &result) const
{
    std::printf("| %s | %s | %s | %s | %s | %s | %s |\n", what.c_str(), time(name).c_str(),
                reference.c_str(), refName.empty() ? "" : time(refName).c_str(), ratio.c_str(),
                target.c_str(), result.c_str());
}

void Summary::ratioRow(const std::string &what, const std::string &name,
                       const std::string &reference, const std::string &refName,
                       std::optional<double> target) const
{
    const auto r = ratio(name, refName);
    // The verdict uses the unrounded ratio: 2.004 against a target of 2.0 prints as "2.00" but is
    // a MISS. Without a target the last two columns stay empty.
    row(what, name, reference, refName, format("%.2f", r),
        target ? format("≤ %.1f", target) : std::string(),
        target ? verdict(r, r && *r <= *target) : std::string());
}

} // namespace bench
