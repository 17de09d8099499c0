// Sends a GET from the real window as a user would with F5, SENDS times one after the other
// (default 1: a second send replaces the first answer), and reports how long the last took
// until its answer was painted, the longest the GUI thread went without running a 10 ms
// heartbeat from the first F5 on, and the process's peak memory. bench/answer_window.sh runs
// it.
//   korvane_answerwindow_probe URL [SENDS]
// Prints: shown_ms <ms> longest_gap_ms <ms> peak_kb <KB> result_bytes <bytes>
#include "editor/codeeditor.h"
#include "quietdialogs.h"
#include "window/answerpane.h"
#include "window/mainwindow.h"
#include "window/requestpane.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>

namespace {

// Notes the first paint of the result pane once the request sent last has finished; the
// paint itself ends before the next turn of the event loop, where the time is taken.
class PaintWatch : public QObject {
public:
    PaintWatch(const MainWindow& window, std::function<void()> painted)
        : Requests(*window.findChild<RequestPane*>()), Painted(std::move(painted)) {
        window.findChild<AnswerPane*>()->ResultView()->viewport()->installEventFilter(this);
    }
    void Arm() { Armed = true; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && Armed && !Requests.IsSending()) {
            Armed = false;
            QTimer::singleShot(0, this, Painted);
        }
        return false;
    }

private:
    const RequestPane& Requests;
    std::function<void()> Painted;
    bool Armed = false;
};

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s URL [SENDS]\n", argv[0]);
        return 2;
    }
    int sends = argc == 3 ? std::atoi(argv[2]) : 1;
    // Settings of its own and a project of one request, so that start-up asks nothing.
    QTemporaryDir appData;
    QTemporaryDir project;
    qputenv("APPDATA", appData.path().toLocal8Bit());
    QFile request(project.filePath(QStringLiteral("answer.rest")));
    if (!request.open(QIODevice::WriteOnly) || request.write("GET ") < 0 ||
        request.write(argv[1]) < 0 || !request.flush()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(request.fileName()));
        return 1;
    }
    QApplication application(argc, argv);
    QuietDialogs dialogs;
    MainWindow window(&dialogs);
    window.SetStartPath(request.fileName());
    window.resize(1200, 800);
    window.show();
    QApplication::processEvents();

    QElapsedTimer sinceSend;
    QElapsedTimer sinceBeat;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceBeat.restart()); });
    const auto send = [&] {
        sinceSend.start();
        window.findChild<QAction*>(QStringLiteral("request_send"))->trigger();
    };
    PaintWatch watch(window, [&] {
        if (--sends > 0) {
            send();
            watch.Arm();
            return;
        }
        const qint64 shown = sinceSend.elapsed();
        longestGap = std::max(longestGap, sinceBeat.elapsed());
        std::printf("shown_ms %lld longest_gap_ms %lld peak_kb %ld result_bytes %zu\n",
                    static_cast<long long>(shown), static_cast<long long>(longestGap),
                    PeakKilobytes(),
                    window.findChild<AnswerPane*>()->ResultView()->TextBytes().size());
        QApplication::quit();
    });
    QTimer::singleShot(0, [&] {
        sinceBeat.start();
        heartbeat.start();
        send();
        watch.Arm();
    });
    return application.exec();
}
