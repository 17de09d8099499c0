#pragma once

#include "settings/settings.h"

#include <QDockWidget>
#include <QString>
#include <cstddef>
#include <memory>

class CompareView;
class DialogSeam;
class HistoryPane;
class HistoryRecorder;
class QAction;
class QDialog;
struct CapturedAnswer;
struct HistoryEntry;
struct RunReport;
struct SentRequest;

// The history of answers as the window shows it: the History pane in a dock of its own, the
// recorder that keeps the answers, the commands that turn keeping and masking on and off, and
// the window that compares two answers side by side.
class HistoryDock : public QDockWidget {
    Q_OBJECT
public:
    // The settings say whether answers are kept and how; the commands change them there.
    HistoryDock(DialogSeam& dialogs, AppSettings::HistorySettings& settings,
                QWidget* parent = nullptr);
    ~HistoryDock() override;

    struct Commands {
        QAction* KeepHistory;
        QAction* MaskSecrets;
        QAction* CompareLastTwo;
    };
    const Commands& Actions() const { return Command; }
    HistoryPane* Pane() const { return List; }
    // The comparison on show; null before the first.
    CompareView* Comparison() const { return Compared; }

    // How much of an answer's body the history keeps; 0 while it keeps none.
    std::size_t BodyLimit() const;
    void SetProjectFolder(const QString& folder);
    void SetOpenFile(const QString& file);
    // Keeps the answer of a request; a request of a .http file is kept by RecordRun.
    void Record(std::shared_ptr<const CapturedAnswer> answer, SentRequest request);
    // Keeps the answer of each request of a .http file's send or Run All.
    void RecordRun(const RunReport& report, const SentRequest& run);
    // Shows two answers side by side, the older on the left.
    void Compare(const HistoryEntry& older, const HistoryEntry& newer);

signals:
    void StatusMessage(const QString& text);
    // The answers' bodies are kept up to another size from now on; 0 while none are kept.
    void BodyLimitChanged(std::size_t limit);

private:
    void BuildCommands();
    // Opens the database when answers are to be kept, and lets it go when not.
    void ApplyKeep();
    void CompareLastTwo();

    DialogSeam& Dialogs;
    AppSettings::HistorySettings& Settings;
    Commands Command{};
    HistoryPane* List = nullptr;
    std::unique_ptr<HistoryRecorder> Recorder;
    QDialog* CompareWindow = nullptr;
    CompareView* Compared = nullptr;
    QString OpenFile;
};
