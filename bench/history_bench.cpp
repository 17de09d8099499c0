// The history pane's queries on a history of 10,000 answers: the first page of every
// summary, the same with a text filter, and adding one answer.
#include "history/historystore.h"
#include "historybenchdata.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int Entries = 10000;

HistoryStore* Store = nullptr;

void ListEverything(benchmark::State& state) {
    for (auto _ : state) {
        const auto listed = Store->List({});
        benchmark::DoNotOptimize(listed);
    }
    state.counters["entries"] =
        static_cast<double>(std::get<std::vector<HistorySummary>>(Store->List({})).size());
}

void ListWithText(benchmark::State& state) {
    HistoryFilter filter;
    filter.Text = "Invoices/12";
    for (auto _ : state) {
        const auto listed = Store->List(filter);
        benchmark::DoNotOptimize(listed);
    }
    state.counters["entries"] =
        static_cast<double>(std::get<std::vector<HistorySummary>>(Store->List(filter)).size());
}

void AddOne(benchmark::State& state) {
    int index = Entries;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Store->Add(BenchHistoryEntry(++index % Entries)));
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string folder = (fs::temp_directory_path() / "korvane-history-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    auto opened = HistoryStore::Open(fs::path(folder) / "history.db");
    if (const auto* error = std::get_if<std::string>(&opened)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return 1;
    }
    std::unique_ptr<HistoryStore> store =
        std::move(std::get<std::unique_ptr<HistoryStore>>(opened));
    for (int index = 0; index < Entries; ++index) {
        const auto added = store->Add(BenchHistoryEntry(index));
        if (const auto* error = std::get_if<std::string>(&added)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
    }
    Store = store.get();
    benchmark::RegisterBenchmark("HistoryList/all", ListEverything)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HistoryList/text", ListWithText)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("HistoryAdd/2KB", AddOne)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    store.reset();
    fs::remove_all(folder);
    return 0;
}
