// What F5 in a large .http file costs before anything is sent: parsing the whole file and
// finding the request under the caret. The goal is under 50 ms for 10,000 requests. And what
// the request editor pays for underlining the placeholders that would not resolve, once
// typing pauses: the same goal.
#include "httpfile/httpfile.h"
#include "httpfile/placeholdernotes.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// 10,000 requests with titles, names, comments, variables, headers and JSON bodies.
std::string LargeHttpFile() {
    std::string text = "@base = http://127.0.0.1:8080\n@token = s3cret\n\n";
    for (int index = 0; index < 10000; ++index) {
        const std::string number = std::to_string(index);
        text += "### Item " + number + "\n# @name item" + number + "\n// Creates item " + number +
                "\nPOST {{base}}/items/" + number +
                " HTTP/1.1\nContent-Type: application/json\n"
                "Authorization: Bearer {{item" +
                std::to_string(index > 0 ? index - 1 : 0) +
                ".response.body.$.token}}\n# a comment in the headers\n\n{\n  \"id\": " + number +
                ",\n  \"name\": \"item {{$uuid}}\"\n}\n\n";
    }
    return text;
}

void ParseAndFindTheRequestUnderTheCaret(benchmark::State& state) {
    const std::string text = LargeHttpFile();
    int caretLine = 1;
    for (auto _ : state) {
        const HttpFile file = ParseHttpFile(text);
        benchmark::DoNotOptimize(RequestAtLine(file, caretLine));
        caretLine = (caretLine * 7919 + 13) % file.Requests.back().LastLine + 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseAndFindTheRequestUnderTheCaret)->Unit(benchmark::kMillisecond);

void NoteThePlaceholders(benchmark::State& state) {
    const std::string text = LargeHttpFile();
    const VariableSet dev{{"token", {"s3cret", true}}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(NotePlaceholders(text, true, {&dev, "dev", {}}));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(NoteThePlaceholders)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
