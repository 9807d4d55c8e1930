// The memory check of a widget harness, without libFuzzer: the harness runs a fixed pool of
// inputs round after round, each round in a new order, in one process, and its resident memory
// must stay level once the pool has been through. The pool is the harness's seeds and saved
// crash inputs (the directories given) and LIFE_FUZZ_POOL (1,000) inputs of random bytes, 1 to 128
// long, from a fixed seed: the same pool on every run. Whatever the pool can fill (Qt's font and
// pixmap caches, the sanitizer allocator's size classes) fills in the first rounds; what still
// grows after that, grows with every input run, and would grow for as long as a fuzzer ran.
//
//   fuzz_spinedit_memory SECONDS [DIR...]
//
// Every 100 inputs it records the resident memory; it prints one line a round and a verdict:
// level when the mean of the last quarter of the time is at most 2 % above the mean of the
// second quarter (the first quarter is the warm-up). Exit status 1 when it is not level.

#include "fuzzsupport.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

std::vector<Input> pool(int argc, char **argv, int randomInputs)
{
    std::vector<Input> inputs;
    for (int i = 2; i < argc; ++i) {
        for (const auto &entry : std::filesystem::directory_iterator(argv[i])) {
            std::ifstream file(entry.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>());
        }
    }
    std::mt19937 random(1);
    std::uniform_int_distribution<std::size_t> length(1, 128);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < randomInputs; ++i) {
        Input input(length(random));
        for (auto &b : input)
            b = static_cast<std::uint8_t>(byte(random));
        inputs.push_back(std::move(input));
    }
    return inputs;
}

double meanBetween(const std::vector<std::pair<double, long long>> &samples, double from, double to)
{
    double sum = 0;
    int count = 0;
    for (const auto &[time, kib] : samples) {
        if (time >= from && time < to) {
            sum += static_cast<double>(kib);
            ++count;
        }
    }
    return count > 0 ? sum / count : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SECONDS [DIR...]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    bool poolSet = false;
    const int poolSize = qEnvironmentVariableIntValue("LIFE_FUZZ_POOL", &poolSet);
    LLVMFuzzerInitialize(&argc, &argv);
    const std::vector<Input> inputs = pool(argc, argv, poolSet ? poolSize : 1000);
    std::vector<std::size_t> order(inputs.size());
    std::iota(order.begin(), order.end(), std::size_t{0});

    std::mt19937 shuffle(2);
    std::vector<std::pair<double, long long>> samples;
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    long long runs = 0;
    for (int round = 1; elapsed() < seconds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const std::size_t i : order) {
            LLVMFuzzerTestOneInput(inputs[i].data(), inputs[i].size());
            if (++runs % 100 == 0)
                samples.emplace_back(elapsed(), fuzz::residentKiB());
        }
        std::printf("round %d: %lld inputs, %.0f s, resident %lld KiB\n", round, runs, elapsed(),
                    fuzz::residentKiB());
        std::fflush(stdout);
    }
    const double end = elapsed();
    const double second = meanBetween(samples, end / 4, end / 2);
    const double last = meanBetween(samples, 3 * end / 4, end + 1);
    if (second <= 0 || last <= 0) {
        std::printf("too short to judge: %.0f s, %lld inputs\n", end, runs);
        return 1;
    }
    const double rise = 100 * (last / second - 1);
    const bool level = rise <= 2;
    std::printf(
        "%zu inputs in the pool, %lld run in %.0f s; resident memory %.0f KiB in the second "
        "quarter, %.0f KiB in the last: %+.1f %%, %s\n",
        inputs.size(), runs, end, second, last, rise, level ? "level" : "NOT LEVEL");
    return level ? 0 : 1;
}
