#include "format/responseformat.h"
#include "jsonbenchdata.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

void BM_FormatResponseBody(benchmark::State& state) {
    const std::string body = MakeBenchJson(static_cast<std::size_t>(state.range(0)) << 20);
    for (auto _ : state) {
        std::string formatted = FormatResponseBody(body);
        benchmark::DoNotOptimize(formatted.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

BENCHMARK(BM_FormatResponseBody)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
