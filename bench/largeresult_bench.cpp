// Time to show a large JSON result once the worker has finished: the result editor takes
// the text and paints its first screen.
#include "editor/codeeditor.h"
#include "largeresulttext.h"
#include "window/answerpane.h"
#include "window/mainwindow.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_ShowLargeResult(benchmark::State& state) {
    const std::string result = MakeLargeResultText(static_cast<std::size_t>(state.range(0)) << 20);
    // Its own per-user folder, and the demo template of the build, so that start-up opens the
    // demo project without asking anything.
    QTemporaryDir appData;
    qputenv("APPDATA", appData.path().toLocal8Bit());
    MainWindow window(nullptr, QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    window.show();
    QApplication::processEvents();
    CodeEditor* resultView = window.findChild<AnswerPane*>()->ResultView();
    for (auto _ : state) {
        resultView->SetTextBytes(result);
        resultView->repaint();
        QApplication::processEvents();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * result.size()));
}
BENCHMARK(BM_ShowLargeResult)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
