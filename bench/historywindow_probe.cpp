// The history and the comparison as a user meets them in the window: the History pane opening
// on a project of 10,000 answers and filtering them as a word is typed, and two 10 MB JSON
// answers compared side by side; meanwhile, the longest the window's thread went without
// running a 10 ms heartbeat.
//   korvane_historywindow_probe
// Prints: pane_open_ms <ms> pane_filter_ms <ms> compare_ms <ms> longest_gap_ms <ms>
#include "compare/comparisontext.h"
#include "comparebenchdata.h"
#include "history/historystore.h"
#include "historybenchdata.h"
#include "quietdialogs.h"
#include "window/compareview.h"
#include "window/historypane.h"
#include "window/historyrecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int Entries = 10000;
constexpr char Project[] = "/home/dev/shop-api";

// Milliseconds until `done` holds, the events of the window running meanwhile.
template <typename Done> double MillisecondsUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

bool FillHistory(const std::filesystem::path& file) {
    auto opened = HistoryStore::Open(file);
    if (const auto* error = std::get_if<std::string>(&opened)) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return false;
    }
    HistoryStore& store = *std::get<std::unique_ptr<HistoryStore>>(opened);
    for (int index = 0; index < Entries; ++index) {
        HistoryEntry entry = BenchHistoryEntry(index);
        entry.ProjectFolder = Project;
        const auto added = store.Add(std::move(entry));
        if (const auto* error = std::get_if<std::string>(&added)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QTemporaryDir folder;
    const std::filesystem::path database =
        folder.filePath(QStringLiteral("history.sqlite")).toStdString();
    if (!FillHistory(database)) {
        return 1;
    }
    QuietDialogs dialogs;
    HistoryRecorder recorder(database, {});
    bool opened = false;
    QObject::connect(&recorder, &HistoryRecorder::Opened, [&opened] { opened = true; });
    MillisecondsUntil([&opened] { return opened; });

    // The heartbeat: the longest time between two of its beats is the longest stall.
    QElapsedTimer sinceBeat;
    qint64 longestGap = 0;
    QTimer heartbeat;
    heartbeat.setInterval(10);
    QObject::connect(&heartbeat, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceBeat.restart()); });
    sinceBeat.start();
    heartbeat.start();

    HistoryPane pane(dialogs);
    pane.resize(1000, 400);
    pane.show();
    QApplication::processEvents();
    pane.SetProjectFolder(QString::fromLatin1(Project));
    const double paneOpen = MillisecondsUntil([&, started = false]() mutable {
        if (!started) {
            started = true;
            pane.SetRecorder(&recorder);
        }
        return pane.List()->model()->rowCount() == Entries;
    });
    auto* filter = pane.findChild<QLineEdit*>(QStringLiteral("history_filter"));
    const double paneFilter = MillisecondsUntil([&] {
        filter->setText(QStringLiteral("invoices/12"));
        return true;
    });

    const std::string head =
        "HTTP 200\r\n\r\nContent-Type: application/json\r\n\r\n--- Body ---\r\n\r\n";
    std::string before = TextForComparison(head, MakeRecordsJson(std::size_t{10} << 20, false));
    std::string after = TextForComparison(head, MakeRecordsJson(std::size_t{10} << 20, true));
    CompareView view;
    view.resize(1200, 700);
    view.show();
    QApplication::processEvents();
    bool compared = false;
    QObject::connect(&view, &CompareView::Compared, [&compared] { compared = true; });
    longestGap = 0;
    sinceBeat.restart();
    const double compare = MillisecondsUntil([&, started = false]() mutable {
        if (!started) {
            started = true;
            view.Compare(QStringLiteral("before"), std::move(before), QStringLiteral("after"),
                         std::move(after));
        }
        return compared;
    });
    std::printf("pane_open_ms %.1f pane_filter_ms %.1f compare_ms %.1f longest_gap_ms %lld\n",
                paneOpen, paneFilter, compare, static_cast<long long>(longestGap));
    return 0;
}
