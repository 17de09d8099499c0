#include "compare/alignedtexts.h"
#include "compare/comparisontext.h"
#include "compare/linediff.h"
#include "comparebenchdata.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

constexpr std::size_t TenMegabytes = std::size_t{10} << 20;
const std::string Head =
    "HTTP 200\r\n\r\nContent-Type: application/json\r\n\r\n--- Body ---\r\n\r\n";

void BM_CompareJsonAnswers(benchmark::State& state) {
    const std::string before = MakeRecordsJson(TenMegabytes, false);
    const std::string after = MakeRecordsJson(TenMegabytes, true);
    for (auto _ : state) {
        const std::string left = TextForComparison(Head, before);
        const std::string right = TextForComparison(Head, after);
        const LineDiff diff = CompareLines(left, right);
        benchmark::DoNotOptimize(diff.Rows.data());
        state.counters["rows"] = static_cast<double>(diff.Rows.size());
        state.counters["changed"] = static_cast<double>(diff.Summary.Changed);
        state.counters["added"] = static_cast<double>(diff.Summary.Added);
        state.counters["removed"] = static_cast<double>(diff.Summary.Removed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * before.size()));
}

// About 10 MB of lines of 50 characters, each "<prefix> <number>" and padding; numbers
// below `distinct`, so that lines repeat when it is small.
std::string MakeLines(std::mt19937& random, const std::string& prefix, std::uint32_t distinct) {
    std::uniform_int_distribution<std::uint32_t> pick(0, distinct - 1);
    std::string text;
    text.reserve(TenMegabytes + 64);
    while (text.size() < TenMegabytes) {
        std::string line = prefix + " " + std::to_string(pick(random));
        line.resize(48, '.');
        text.append(line).append("\r\n");
    }
    return text;
}

void CompareLinesOf(benchmark::State& state, const std::string& left, const std::string& right) {
    for (auto _ : state) {
        const LineDiff diff = CompareLines(left, right);
        const AlignedTexts aligned = AlignTexts(left, right, diff.Rows);
        benchmark::DoNotOptimize(aligned.Left.data());
        state.counters["rows"] = static_cast<double>(diff.Rows.size());
        state.counters["same"] = static_cast<double>(diff.Rows.size() - diff.Summary.Changed -
                                                     diff.Summary.Added - diff.Summary.Removed);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * left.size()));
}

// No line in common: nothing to match.
void BM_CompareUnrelatedTexts(benchmark::State& state) {
    std::mt19937 random(1);
    CompareLinesOf(state, MakeLines(random, "left", UINT32_MAX),
                   MakeLines(random, "right", UINT32_MAX));
}

// Lines from a few dozen: every line matches thousands on the other side, the most work
// there is, which the work limit cuts short.
void BM_CompareLinesOfFewWords(benchmark::State& state) {
    std::mt19937 random(2);
    CompareLinesOf(state, MakeLines(random, "word", 40), MakeLines(random, "word", 40));
}

BENCHMARK(BM_CompareJsonAnswers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareUnrelatedTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareLinesOfFewWords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
