#include "quietdialogs.h"
#include "treebench.h"
#include "window/mainwindow.h"
#include "window/projectpane.h"

#include <QApplication>

namespace {

ProjectPane* Project = nullptr;

// A rebuild as Refresh does it: the old tree goes, the new one is read, laid out and painted.
void BM_ReloadTree(benchmark::State& state) {
    for (auto _ : state) {
        Project->Reload();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string project = ProjectArgument(argc, argv);
    QApplication application(argc, argv);
    QuietDialogs dialogs;
    MainWindow window(&dialogs);
    window.show();
    QCoreApplication::processEvents();
    window.OpenFolder(QString::fromStdString(project));
    Project = window.findChild<ProjectPane*>();

    benchmark::RegisterBenchmark("ReloadTree", BM_ReloadTree)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("find", BM_Find, &project)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
