#include "window/historydock.h"

#include "compare/comparisontext.h"
#include "history/historyentry.h"
#include "history/historystore.h"
#include "settings/userfolders.h"
#include "window/commandaction.h"
#include "window/compareview.h"
#include "window/dialogseam.h"
#include "window/guard.h"
#include "window/historypane.h"
#include "window/historyrecorder.h"
#include "window/runreport.h"

#include <QDateTime>
#include <QDialog>
#include <QVBoxLayout>

namespace {

constexpr std::size_t Megabyte = 1024 * 1024;

// "GET /users · 200 · 2026-12-17 21:40:12": an entry as the comparison names it.
QString EntryTitle(const HistoryEntry& entry) {
    return QStringLiteral("%1 %2 \u00B7 %3 \u00B7 %4")
        .arg(QString::fromStdString(entry.Method), QString::fromStdString(entry.Url),
             entry.StatusCode == 0 ? QStringLiteral("failed") : QString::number(entry.StatusCode),
             QDateTime::fromMSecsSinceEpoch(entry.SentAt)
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// An entry's head and body as compared; a failed request by its error.
std::string ComparedText(const HistoryEntry& entry) {
    return entry.ResultHead.empty() ? entry.StatusText
                                    : TextForComparison(entry.ResultHead, entry.Body);
}

} // namespace

HistoryDock::HistoryDock(DialogSeam& dialogs, AppSettings::HistorySettings& settings,
                         QWidget* parent)
    : QDockWidget(QStringLiteral("History"), parent), Dialogs(dialogs), Settings(settings) {
    setObjectName(QStringLiteral("history_dock"));
    List = new HistoryPane(dialogs);
    setWidget(List);
    toggleViewAction()->setObjectName(QStringLiteral("view_history"));
    toggleViewAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    toggleViewAction()->setText(QStringLiteral("&History"));
    BuildCommands();
    connect(List, &HistoryPane::CompareRequested, this, &HistoryDock::Compare);
    connect(List, &HistoryPane::StatusMessage, this, &HistoryDock::StatusMessage);
    ApplyKeep();
}

HistoryDock::~HistoryDock() = default;

void HistoryDock::BuildCommands() {
    Command.KeepHistory = MakeCommand(
        this, {"history_keep", "Keep Histor&y", "Keep every answer in the history of answers"});
    Command.KeepHistory->setCheckable(true);
    Command.KeepHistory->setChecked(Settings.Keep);
    Command.MaskSecrets =
        MakeCommand(this, {"history_mask_secrets", "&Mask Secrets in History",
                           "Keep credentials and private environment values out of the history"});
    Command.MaskSecrets->setCheckable(true);
    Command.MaskSecrets->setChecked(Settings.MaskSecrets);
    Command.CompareLastTwo =
        MakeCommand(this, {"history_compare_last_two", "Compare &Last Two Answers",
                           "Compare the open file's last two answers side by side"});
    OnTriggered(Command.KeepHistory, Dialogs, [this] {
        Settings.Keep = Command.KeepHistory->isChecked();
        ApplyKeep();
    });
    OnTriggered(Command.MaskSecrets, Dialogs,
                [this] { Settings.MaskSecrets = Command.MaskSecrets->isChecked(); });
    OnTriggered(Command.CompareLastTwo, Dialogs, [this] { CompareLastTwo(); });
}

void HistoryDock::ApplyKeep() {
    if (!Settings.Keep) {
        List->SetRecorder(nullptr);
        Recorder.reset();
    } else if (!Recorder) {
        HistoryLimits limits;
        limits.MaxBody = static_cast<std::size_t>(Settings.BodyLimitMegabytes) * Megabyte;
        limits.MaxDatabaseBytes = std::int64_t{Settings.MaxMegabytes} * std::int64_t{Megabyte};
        Recorder = std::make_unique<HistoryRecorder>(UserDataFolder() / "history.sqlite", limits);
        connect(Recorder.get(), &HistoryRecorder::TurnedOff, this, [this](const QString& text) {
            emit StatusMessage(text);
            emit BodyLimitChanged(0);
        });
        List->SetRecorder(Recorder.get());
    }
    emit BodyLimitChanged(BodyLimit());
}

std::size_t HistoryDock::BodyLimit() const {
    return Recorder && Recorder->Problem().isEmpty()
               ? static_cast<std::size_t>(Settings.BodyLimitMegabytes) * Megabyte
               : 0;
}

void HistoryDock::SetProjectFolder(const QString& folder) {
    List->SetProjectFolder(folder);
}

void HistoryDock::SetOpenFile(const QString& file) {
    OpenFile = file;
    List->SetOpenFile(file);
}

void HistoryDock::Record(std::shared_ptr<const CapturedAnswer> answer, SentRequest request) {
    if (Recorder && answer) {
        request.MaskSecrets = Settings.MaskSecrets;
        Recorder->Record(std::move(answer), std::move(request));
    }
}

void HistoryDock::RecordRun(const RunReport& report, const SentRequest& run) {
    for (const RequestRun& request : report.Requests) {
        if (request.NoLog || !request.Captured) {
            continue;
        }
        SentRequest sent = run;
        sent.Text = request.WrittenText;
        Record(request.Captured, std::move(sent));
    }
}

void HistoryDock::CompareLastTwo() {
    const std::vector<HistoryEntry> lastTwo = List->LastTwoOf(OpenFile);
    if (OpenFile.isEmpty() || lastTwo.size() < 2) {
        Dialogs.ShowMessage(
            QStringLiteral("The history has fewer than two answers of the open file."));
        return;
    }
    Compare(lastTwo[1], lastTwo[0]);
}

void HistoryDock::Compare(const HistoryEntry& older, const HistoryEntry& newer) {
    if (CompareWindow == nullptr) {
        CompareWindow = new QDialog(window());
        CompareWindow->setObjectName(QStringLiteral("compare_window"));
        CompareWindow->setWindowTitle(QStringLiteral("Compare Answers"));
        CompareWindow->resize(1100, 700);
        Compared = new CompareView;
        auto* layout = new QVBoxLayout(CompareWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Compared);
    }
    Compared->Compare(EntryTitle(older), ComparedText(older), EntryTitle(newer),
                      ComparedText(newer));
    CompareWindow->show();
    CompareWindow->raise();
}
