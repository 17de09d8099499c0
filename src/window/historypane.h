#pragma once

#include "history/historyentry.h"

#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DialogSeam;
class HistoryModel;
class HistoryRecorder;
class HistoryStore;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;

// The history of answers of the project, newest first: filtered by text, method, status and
// the open file, each entry opened read-only in the answer pane, sent again, compared with
// another or deleted. It lists from the recorder's database; without one it says why.
class HistoryPane : public QWidget {
    Q_OBJECT
public:
    explicit HistoryPane(DialogSeam& dialogs, QWidget* parent = nullptr);

    struct Commands {
        QAction* Open;
        QAction* SendAgain;
        QAction* Compare;
        QAction* Delete;
        QAction* DeleteAll;
    };
    const Commands& Actions() const { return Command; }
    QTreeView* List() const { return View; }
    // A strip below the editors, a few rows high, until the user makes it another size.
    QSize sizeHint() const override { return {800, 190}; }

    // The database the list comes from; none while history is off.
    void SetRecorder(HistoryRecorder* recorder);
    void SetProjectFolder(const QString& folder);
    // The file "Open file only" keeps to.
    void SetOpenFile(const QString& file);
    // Lists the entries again, as the filter says.
    void Refresh();
    // The newest two entries of a file, newest first; fewer when it has fewer.
    std::vector<HistoryEntry> LastTwoOf(const QString& file) const;

signals:
    void EntryOpened(const HistoryEntry& entry);
    void SendAgainRequested(const HistoryEntry& entry);
    void CompareRequested(const HistoryEntry& older, const HistoryEntry& newer);
    void StatusMessage(const QString& text);

private:
    void BuildCommands();
    void BuildLayout();
    void Guarded(const std::function<void()>& handler);
    // The recorder's database; null while history is off.
    std::shared_ptr<HistoryStore> Database() const;
    std::vector<std::int64_t> SelectedIds() const;
    // The selected entry, loaded whole; none, said in the status bar, when it cannot be.
    std::optional<HistoryEntry> LoadSelected();
    void CompareSelected();
    void DeleteSelected();
    void DeleteAll();
    void UpdateCommands();
    void ShowProblem(const QString& text);

    DialogSeam& Dialogs;
    Commands Command{};
    HistoryRecorder* Recorder = nullptr;
    HistoryModel* Model = nullptr;
    QTreeView* View = nullptr;
    QLineEdit* Text = nullptr;
    QComboBox* Method = nullptr;
    QComboBox* Status = nullptr;
    QCheckBox* OpenFileOnly = nullptr;
    QLabel* Problem = nullptr;
    QString ProjectFolder;
    QString OpenFile;
};
