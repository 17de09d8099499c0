#include "treebench.h"
#include "workspace/folderscan.h"

namespace {

std::string Project;

void BM_ScanFolderTree(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanFolderTree(Project));
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Project = ProjectArgument(argc, argv);
    benchmark::RegisterBenchmark("ScanFolderTree", BM_ScanFolderTree)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find", BM_Find, &Project)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
