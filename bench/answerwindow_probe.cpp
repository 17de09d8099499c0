// Sends a GET from the real window as a user would with F5, SENDS times one after the other
// (default 1: a second send replaces the first answer), and reports how long the last took
// until its answer was painted, the longest the GUI thread went without running a 10 ms
// heartbeat from the first F5 on, and the process's peak memory. bench/answer_window.sh runs
// it.
//
// With --fold it goes on once the answer is painted: it waits until the answer folds, then
// folds and unfolds its top-level blocks and its first few blocks, one per turn of the event
// loop, and the longest gap covers all of that too.
//   korvane_answerwindow_probe [--fold] URL [SENDS]
// Prints: shown_ms <ms> longest_gap_ms <ms> peak_kb <KB> result_bytes <bytes>
// and with --fold: fold_ready_ms <ms after shown> fold_blocks <blocks folded> longest_fold_ms
// <ms>
#include "editor/answerfoldlevels.h"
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
#include <string_view>
#include <sys/resource.h>
#include <vector>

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

// The lines that head a top-level block, and those that head the first few blocks of all, each
// once. A text too long to fold has none; its lines are not read.
std::vector<long> BlocksToFold(const CodeEditor& editor) {
    constexpr std::size_t FirstBlocks = 5;
    std::vector<long> top;
    std::vector<long> first;
    const long lines = editor.SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT);
    if (lines > static_cast<long>(AnswerFoldLevels::MaxLines)) {
        return {};
    }
    for (long line = 0; line < lines; ++line) {
        const long level = editor.SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL,
                                                static_cast<unsigned long>(line));
        if ((level & QsciScintillaBase::SC_FOLDLEVELHEADERFLAG) == 0) {
            continue;
        }
        if ((level & QsciScintillaBase::SC_FOLDLEVELNUMBERMASK) ==
            QsciScintillaBase::SC_FOLDLEVELBASE) {
            top.push_back(line);
        } else if (first.size() < FirstBlocks) {
            first.push_back(line);
        }
    }
    top.insert(top.end(), first.begin(), first.end());
    return top;
}

// Folds and unfolds each block, one step per turn of the event loop, then reports.
class FoldRound : public QObject {
public:
    FoldRound(CodeEditor& editor,
              std::function<void(qint64 readyMs, std::size_t blocks, qint64 longestMs)> done)
        : Editor(editor), Done(std::move(done)) {}

    void Start() {
        SinceShown.start();
        if (Editor.FoldLevelsPending()) {
            connect(&Editor, &CodeEditor::FoldingReady, this, &FoldRound::Ready);
            return;
        }
        Ready();
    }

private:
    void Ready() {
        ReadyMs = SinceShown.elapsed();
        Blocks = BlocksToFold(Editor);
        QTimer::singleShot(0, this, &FoldRound::Step);
    }

    // Even steps fold a block, odd ones unfold it again.
    void Step() {
        if (Next / 2 >= Blocks.size()) {
            Done(ReadyMs, Blocks.size(), Longest);
            return;
        }
        QElapsedTimer toggle;
        toggle.start();
        Editor.SendScintilla(QsciScintillaBase::SCI_TOGGLEFOLD,
                             static_cast<unsigned long>(Blocks[Next / 2]));
        Editor.viewport()->repaint();
        Longest = std::max(Longest, toggle.elapsed());
        ++Next;
        QTimer::singleShot(0, this, &FoldRound::Step);
    }

    CodeEditor& Editor;
    std::function<void(qint64, std::size_t, qint64)> Done;
    QElapsedTimer SinceShown;
    qint64 ReadyMs = 0;
    std::vector<long> Blocks;
    std::size_t Next = 0;
    qint64 Longest = 0;
};

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool fold = argc > 1 && std::string_view(argv[1]) == "--fold";
    char** arguments = argv + (fold ? 1 : 0);
    const int argumentCount = argc - (fold ? 1 : 0);
    if (argumentCount != 2 && argumentCount != 3) {
        std::fprintf(stderr, "usage: %s [--fold] URL [SENDS]\n", argv[0]);
        return 2;
    }
    int sends = argumentCount == 3 ? std::atoi(arguments[2]) : 1;
    // Settings of its own and a project of one request, so that start-up asks nothing.
    QTemporaryDir appData;
    QTemporaryDir project;
    qputenv("APPDATA", appData.path().toLocal8Bit());
    QFile request(project.filePath(QStringLiteral("answer.rest")));
    if (!request.open(QIODevice::WriteOnly) || request.write("GET ") < 0 ||
        request.write(arguments[1]) < 0 || !request.flush()) {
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
    CodeEditor& result = *window.findChild<AnswerPane*>()->ResultView();
    qint64 shown = 0;
    const auto report = [&] {
        longestGap = std::max(longestGap, sinceBeat.elapsed());
        std::printf("shown_ms %lld longest_gap_ms %lld peak_kb %ld result_bytes %zu",
                    static_cast<long long>(shown), static_cast<long long>(longestGap),
                    PeakKilobytes(), result.TextBytes().size());
    };
    FoldRound folding(result, [&](qint64 readyMs, std::size_t blocks, qint64 longestMs) {
        report();
        std::printf(" fold_ready_ms %lld fold_blocks %zu longest_fold_ms %lld\n",
                    static_cast<long long>(readyMs), blocks, static_cast<long long>(longestMs));
        QApplication::quit();
    });
    PaintWatch watch(window, [&] {
        if (--sends > 0) {
            send();
            watch.Arm();
            return;
        }
        shown = sinceSend.elapsed();
        if (fold) {
            folding.Start();
            return;
        }
        report();
        std::printf("\n");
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
