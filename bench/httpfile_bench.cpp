// What F5 in a large .http file costs before anything is sent: parsing the whole file and
// finding the request under the caret. The goal is under 50 ms for 10,000 requests, also when
// they carry scripts, checks, continuation lines and multipart files. And what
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

// 10,000 requests written for other tools: pre-request scripts and response handlers, checks,
// URLs continued on indented lines and multipart bodies that read files.
std::string LargeDialectFile() {
    std::string text = "@base = http://127.0.0.1:8080\n\n";
    for (int index = 0; index < 10000; ++index) {
        const std::string number = std::to_string(index);
        text += "### upload" + number + "\n# @timeout 5 s\n< {%\n  request.variables.set('n', " +
                number + ");\n%}\nPOST {{base}}/uploads\n    ?item=" + number +
                "\n    &kind=photo\nContent-Type: multipart/form-data; boundary=B\n\n--B\n"
                "Content-Disposition: form-data; name=\"title\"\n\nPhoto {{$guid}}\n--B\n"
                "Content-Disposition: form-data; name=\"file\"; filename=\"a.png\"\n"
                "Content-Type: image/png\n\n< ./photos/" +
                number +
                ".png\n--B--\n\n> {%\n  client.test('stored', function() {\n"
                "    client.assert(response.status === 201);\n  });\n%}\n"
                "?? status == 201\n\n";
    }
    return text;
}

void ParseAndFindTheRequestUnderTheCaret(benchmark::State& state) {
    const std::string text = state.range(0) == 0 ? LargeHttpFile() : LargeDialectFile();
    int caretLine = 1;
    for (auto _ : state) {
        const HttpFile file = ParseHttpFile(text);
        benchmark::DoNotOptimize(RequestAtLine(file, caretLine));
        caretLine = (caretLine * 7919 + 13) % file.Requests.back().LastLine + 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// 0: a file of this program's own constructs; 1: one written for other tools.
BENCHMARK(ParseAndFindTheRequestUnderTheCaret)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
