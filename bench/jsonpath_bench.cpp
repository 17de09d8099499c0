// What the answer view's filter box costs on a 100 MB JSON answer: a plain path, recursive
// descent and filters, each reading the whole answer once. The goal is about a second or less
// for the plain path.
#include "httpfile/jsonpathfilter.h"
#include "jsonbenchdata.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <limits>
#include <string>

namespace {

const std::string& HundredMegabytes() {
    static const std::string json = MakeBenchJson(std::size_t{100} << 20);
    return json;
}

void FilterTheAnswer(benchmark::State& state, const char* path, std::size_t maxMatches) {
    const std::string& json = HundredMegabytes();
    std::size_t matches = 0;
    for (auto _ : state) {
        const JsonPathFilterResult result = FilterJsonPath(json, path, {nullptr, maxMatches});
        if (result.Result != JsonPathFilterResult::Outcome::Filtered) {
            state.SkipWithError(result.ErrorReason.c_str());
            return;
        }
        matches = result.Matches.size();
        benchmark::DoNotOptimize(result.Matches.data());
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}

constexpr std::size_t AllMatches = std::numeric_limits<std::size_t>::max();

BENCHMARK_CAPTURE(FilterTheAnswer, PlainFirst10000, "$[*].id", 10000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterTheAnswer, PlainAll, "$[*].id", AllMatches)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterTheAnswer, NegativeIndex, "$[-1].detail.values[-2:]", AllMatches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterTheAnswer, RecursiveDescent, "$..level", AllMatches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterTheAnswer, RecursiveWildcard, "$..*", AllMatches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterTheAnswer, Filter,
                  "$[?(@.detail.level == 3 && @.price < 0 && @.active == true)].name", AllMatches)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterTheAnswer, FilterUnderRecursiveDescent, "$..[?@.level > 8].values[0]",
                  AllMatches)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
