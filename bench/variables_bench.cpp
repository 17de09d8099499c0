// Resolving the placeholders of a large request body right before it is sent.
#include "environment/variables.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// A 1 MB JSON body with a thousand placeholders of named and dynamic variables.
std::string BodyWithPlaceholders() {
    std::string body = "[";
    const std::string filler(1000, 'x');
    for (int index = 0; index < 1000; ++index) {
        body += R"({"id": "{{$uuid}}", "url": "{{baseUrl}}/items/)" + std::to_string(index) +
                R"(", "text": ")" + filler + R"("},)";
    }
    body.back() = ']';
    return body;
}

void ResolveOneMegabyte(benchmark::State& state) {
    const VariableSet dev{{"baseUrl", {"http://127.0.0.1:8080", false}}};
    const std::string body = BodyWithPlaceholders();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ResolveVariables(body, {&dev, "dev", {}}, VariablePlace::Body));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(ResolveOneMegabyte)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
