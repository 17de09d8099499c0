#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>

class AnswerPane;
class AppSettings;
class CollectionImport;
class DialogSeam;
class FindBar;
class HelpCommands;
class HistoryDock;
struct HistoryEntry;
class ProjectPane;
class QAction;
class RecentFoldersMenu;
class RequestPane;
class StatusArea;

// The program's one window: a project pane (the folder as a tree), a request pane (the
// editor and what it sends) and an answer pane (result and exchange), with the menus, the
// tool bar, the find bar and the status bar. It builds the panes, places their commands and
// wires them to one another; its own commands are those that span panes: projects, the demo
// project, recent folders, find, help and the local echo service.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Dialogs go through the given seam; without one the toolkit's dialogs are used.
    // `programFolder` is where the update checker lies beside the program and where demo/ and
    // help/ are found.
    explicit MainWindow(DialogSeam* dialogs = nullptr, const QString& programFolder = {});
    ~MainWindow() override;

    // A folder or request file to open when the window is first shown, in place of the last
    // project.
    void SetStartPath(const QString& path) { StartPath = path; }
    // Opens a folder as the project: the open file is saved first, the tree shows the folder.
    void OpenFolder(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildCommands();
    void BuildLayout();
    void BuildMenus();
    void BuildToolBar();
    // The one place where the panes and the bars are wired to one another.
    void ConnectPanes();
    void Guarded(const std::function<void()>& handler);

    // The steps of the first showing: the start path, else the last project, else the demo.
    void Start();
    // Opens StartPath; false when it names nothing that can be opened.
    bool OpenStartPath();
    void ShowExampleRequest();
    void ChooseFolder();
    void OpenRecentFolder(int index);
    // The recent-list step of opening a folder: the folder goes first and the menu follows.
    void RememberRecentFolder(const QString& folder);
    void OpenDemoProject(bool reset);
    void ResetDemoProject();
    void Find();
    // Shows the folder an import wrote into: in the tree when it lies in the project,
    // else as the project.
    void ShowImported(const QString& folder);
    void SaveSettings();
    // Sends a request of the history again, as a request of no file, with the environment
    // chosen now; one whose credentials the history masked is not sent.
    void SendAgain(const HistoryEntry& entry);

    std::unique_ptr<DialogSeam> OwnDialogs;
    DialogSeam* Dialogs = nullptr;
    QString ProgramFolder;
    QString StartPath;
    QString Title;
    std::unique_ptr<AppSettings> Settings;
    ProjectPane* Project = nullptr;
    RequestPane* Request = nullptr;
    AnswerPane* Answer = nullptr;
    FindBar* Finder = nullptr;
    StatusArea* Status = nullptr;
    RecentFoldersMenu* RecentMenu = nullptr;
    HelpCommands* Help = nullptr;
    HistoryDock* History = nullptr;
    CollectionImport* Importer = nullptr;
    struct Commands;
    std::unique_ptr<Commands> Command;
    bool Shown = false;
};
