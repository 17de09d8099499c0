// Reading large environment files, as the environment choice does when a project opens and
// as a send does right before the request goes out.
#include "environment/environments.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <variant>

namespace fs = std::filesystem;

namespace {

// A fresh folder under the system's temporary folder, removed with the files in it.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (fs::temp_directory_path() / "korvane-env-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        Path = pattern;
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    ~BenchFolder() {
        std::error_code error;
        fs::remove_all(Path, error);
    }

    void Write(const char* name, const std::string& text) const {
        std::ofstream(Path / name, std::ios::binary) << text;
    }

    fs::path Path;
};

// One variable line: text, integers and numbers with a fraction or an exponent, as people
// write them, with a long value now and then.
std::string VariableLine(std::size_t index) {
    const std::string name = "\"variable" + std::to_string(index) + "\": ";
    switch (index % 4) {
    case 0:
        return name + "\"https://service-" + std::to_string(index) + ".example/api/v2\"";
    case 1:
        return name + std::to_string(index * 7919);
    case 2:
        return name + std::to_string(index) + ".50";
    default:
        return name + "\"" + std::string(20 + index % 40, 'x') + "\"";
    }
}

// An environment file of `environments` environments of `variables` variables each, one per
// line, after a "$shared" of ten.
std::string EnvironmentFile(std::size_t environments, std::size_t variables) {
    std::string text = "{\n";
    for (std::size_t environment = 0; environment <= environments; ++environment) {
        text += environment == 0 ? "  \"$shared\": {\n"
                                 : ",\n  \"env" + std::to_string(environment) + "\": {\n";
        const std::size_t count = environment == 0 ? 10 : variables;
        for (std::size_t index = 0; index < count; ++index) {
            text += (index == 0 ? "    " : ",\n    ") + VariableLine(index);
        }
        text += "\n  }";
    }
    text += "\n}\n";
    return text;
}

// A folder with a public file of `text` and a private file of one secret.
void WriteFiles(const BenchFolder& folder, const std::string& text) {
    folder.Write(PublicEnvironmentFile, text);
    folder.Write(PrivateEnvironmentFile, R"({"env1": {"token": "s3cret"}})");
}

void Report(benchmark::State& state, const std::string& text, std::size_t variables) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["file_kb"] = static_cast<double>(text.size()) / 1024;
    state.counters["variables"] = static_cast<double>(variables);
}

// Reads all environments of the folder's files, as the environment choice does.
void Load(benchmark::State& state, const std::string& text) {
    const BenchFolder folder;
    WriteFiles(folder, text);
    std::size_t variables = 0;
    for (auto _ : state) {
        const Environments environments = LoadEnvironments(folder.Path);
        variables = environments.Find("env1")->size();
        benchmark::DoNotOptimize(environments);
    }
    Report(state, text, variables);
}

// 1 MB: ten environments of 2,350 variables each.
void ReadOneMegabyte(benchmark::State& state) {
    Load(state, EnvironmentFile(10, 2350));
}
BENCHMARK(ReadOneMegabyte)->Unit(benchmark::kMillisecond);

// The same file read again right before a send, for one environment.
void ReadOneMegabyteForASend(benchmark::State& state) {
    const std::string text = EnvironmentFile(10, 2350);
    const BenchFolder folder;
    WriteFiles(folder, text);
    std::size_t variables = 0;
    for (auto _ : state) {
        const auto read = ReadEnvironment(folder.Path, "env1");
        variables = std::get<ChosenEnvironment>(read).Variables.size();
        benchmark::DoNotOptimize(read);
    }
    Report(state, text, variables);
}
BENCHMARK(ReadOneMegabyteForASend)->Unit(benchmark::kMillisecond);

// One environment of state.range(0) variables (3.6 MB for 80,000).
void ReadKeysOfOneEnvironment(benchmark::State& state) {
    Load(state, EnvironmentFile(1, static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(ReadKeysOfOneEnvironment)->Arg(80'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

// 20,000 environments of four variables each (3.2 MB).
void ReadManyEnvironments(benchmark::State& state) {
    Load(state, EnvironmentFile(20'000, 4));
}
BENCHMARK(ReadManyEnvironments)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
