// What importing a large Postman collection costs: parsing it and writing the text of every
// request file. The goal is under 1 s for 5,000 requests in folders, with headers, auth and
// JSON bodies.
#include "import/postmancollection.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// 5,000 requests in 50 folders of 100, each folder with a sub-folder holding half of them;
// collection variables, bearer auth inherited from the collection, three headers and a JSON
// body each.
std::string LargeCollection() {
    std::string text = R"({"info": {"name": "Large", "schema":
      "https://schema.getpostman.com/json/collection/v2.1.0/collection.json"},
     "variable": [{"key": "baseUrl", "value": "http://127.0.0.1:8080"},
                  {"key": "token", "value": "s3cret"}],
     "auth": {"type": "bearer", "bearer": [{"key": "token", "value": "{{token}}"}]},
     "item": [)";
    const auto request = [](int number) {
        const std::string id = std::to_string(number);
        return std::string(R"({"name": "Create item )")
            .append(id)
            .append(R"(", "request": {"method": "POST",
          "url": {"raw": "{{baseUrl}}/items/:id?kind=a", "query": [{"key": "kind", "value": "a"}],
                  "variable": [{"key": "id", "value": ")")
            .append(id)
            .append(R"("}]},
          "header": [{"key": "Accept", "value": "application/json"},
                     {"key": "X-Request", "value": ")")
            .append(id)
            .append(R"("}, {"key": "X-Debug", "value": "1", "disabled": true}],
          "body": {"mode": "raw", "options": {"raw": {"language": "json"}},
                   "raw": "{\n  \"id\": )")
            .append(id)
            .append(R"(,\n  \"name\": \"item\",\n  \"tags\": [\"a\", \"b\"]\n}"}}})");
    };
    for (int folder = 0; folder < 50; ++folder) {
        text.append(folder == 0 ? "" : ",")
            .append(R"({"name": "Folder )")
            .append(std::to_string(folder))
            .append(R"(", "item": [)");
        for (int index = 0; index < 50; ++index) {
            text.append(index == 0 ? "" : ",").append(request(folder * 100 + index));
        }
        text.append(R"(, {"name": "Nested", "item": [)");
        for (int index = 50; index < 100; ++index) {
            text.append(index == 50 ? "" : ",").append(request(folder * 100 + index));
        }
        text.append("]}]}");
    }
    return text.append("]}");
}

void ReadLargePostmanCollection(benchmark::State& state) {
    const std::string text = LargeCollection();
    if (ReadPostmanCollection(text).Files.size() != 5000) {
        state.SkipWithError("the collection does not hold 5,000 requests");
        return;
    }
    for (auto _ : state) {
        const ImportedCollection collection = ReadPostmanCollection(text);
        benchmark::DoNotOptimize(collection.Files.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReadLargePostmanCollection)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
