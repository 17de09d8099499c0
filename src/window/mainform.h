#pragma once

#include "environment/environments.h"
#include "environment/variables.h"
#include "request/requestworker.h"
#include "settings/settings.h"
#include "window/dialogseam.h"
#include "workspace/answerstore.h"
#include "workspace/folderscan.h"
#include "workspace/requestfile.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CodeEditor;
class EchoService;
class HttpFileSession;
class FindBar;
class DialogSeam;
class HighlighterLexer;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QTabWidget;
class QTimer;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;
class QWidget;
struct ProjectChange;
class THTTPHighlighter;
class TRequestThread;
class PreparedResult;

// Thrown when the user cancels a step (for example the save before loading another file):
// the step ends without a word.
struct StepCancelled {};

// The one window of the program. It owns the program's state; its commands are split
// over several source files by subject (sending, project tree, file commands, ...).
// Components, actions and handlers are public so that tests can drive the window the
// way the user does.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // Dialogs go through the given seam; without one the toolkit's dialogs are used.
    explicit TForm1(DialogSeam* dialogs = nullptr);
    ~TForm1() override;

    // Components.
    QToolBar* ToolBar1 = nullptr;
    QWidget* PanelLeft = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QSplitter* SplitterMain = nullptr;
    QSplitter* SplitterRight = nullptr;
    CodeEditor* SynEditSend = nullptr;
    CodeEditor* SynEditResult = nullptr;
    // Beside the result: every hop of the last request as it went over the wire.
    CodeEditor* SynEditExchange = nullptr;
    QTabWidget* ResultTabs = nullptr;
    // At the right of the status bar: "200 OK · 184 ms · 12.4 KB" for the last answer.
    QLabel* OutcomeLabel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenuTree = nullptr;
    QMenu* MenuItemRecent = nullptr;
    QAction* MenuItemExit = nullptr;
    QProgressBar* ProgressBar = nullptr;
    FindBar* FindBar1 = nullptr;
    std::vector<QIcon> ImageList1;

    // Actions.
    QAction* actOpenFolder = nullptr;
    QAction* actOpenDemoProject = nullptr;
    QAction* actResetDemoProject = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actSend = nullptr;
    QAction* actCancel = nullptr;
    QAction* actNewFile = nullptr;
    QAction* actNewHttpFile = nullptr;
    QAction* actCopyResult = nullptr;
    QAction* actFind = nullptr;
    QAction* actShowExchange = nullptr;
    QAction* actSaveAnswer = nullptr;
    QAction* actRevealSecrets = nullptr;
    QAction* actLocalEchoService = nullptr;
    QAction* actCopyAsCurl = nullptr;
    QAction* actPasteCurl = nullptr;
    QAction* actFindNext = nullptr;
    QAction* actFindPrevious = nullptr;
    QAction* actHelpContents = nullptr;
    QAction* actCheckForUpdates = nullptr;
    QAction* actAbout = nullptr;
    QAction* actNewFolder = nullptr;
    QAction* actRename = nullptr;
    QAction* actDelete = nullptr;
    QAction* actDuplicate = nullptr;
    QAction* actOpenInFileManager = nullptr;
    QAction* actExit = nullptr;
    QAction* actEditEnvironments = nullptr;
    QAction* actEditPrivateEnvironments = nullptr;
    QComboBox* EnvironmentBox = nullptr;

    // State.
    QString RootFolder;
    QString CurrentFile;
    // What CurrentFile held when it was last read or written; none while no file is bound.
    std::optional<FileStamp> CurrentFileStamp;
    // The file whose request is running; its answer goes to it even when another is open.
    QString SendingFile;
    AnswerStore Answers;
    // Frees replaced answers away from the window's thread; waits for that when it goes,
    // before the editors the answers' documents came from.
    QThreadPool AnswerDisposal;
    TRequestThread* RequestThread = nullptr;
    // The running request's result, made into a document on its thread.
    std::shared_ptr<PreparedResult> SendingResult;
    QString AppTitle;
    QString AppVersion;

    QString StatusText() const;
    void SetStatusText(const QString& text);

    // Runs a handler; an error it does not catch goes to the general error handler.
    template <typename Handler> void Guarded(Handler&& handler);
    void HandleUncaughtError(const QString& message);

    // Life cycle.
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();
    void actExitExecute();
    void MenuItemExitClick();

    // Sending.
    void actSendExecute();
    void actCancelExecute();
    void actCopyResultExecute();
    void actShowExchangeExecute();
    // Writes the open file's last answer body, exactly as received, to a file the user picks.
    void actSaveAnswerExecute();
    // Shows the last exchange, its credentials masked unless the user asked to see them.
    void ShowExchange();
    // The status bar's outcome field for a finished request.
    void ShowOutcome(const RequestOutcome& outcome);
    // The find bar, for the editor that has the keyboard (the result when neither has).
    void actFindExecute();
    void actFindNextExecute();
    void actFindPreviousExecute();
    void SendRequest();
    // The worker for the request under the caret of a file of several requests; none when
    // the caret is on no request.
    TRequestThread* HttpFileRequestThread(const ConnectionSettings& connection);
    // In a file of several requests, a marker beside each request line sends that request
    // when clicked; other files show no markers.
    void UpdateSendMarkers();
    void SendMarkerClicked(int margin, int line);
    static constexpr int SendMarginNumber = 2;
    static constexpr int SendMarker = 2;
    // The named answers of each file of several requests, for requests chained to them.
    std::map<QString, std::shared_ptr<HttpFileSession>> HttpSessions;
    void SetBusy(bool busy);
    void OnRequestDone(TRequestThread* worker);

    // Project tree and request files.
    void OpenFolder(const QString& folder);
    // Reads the project folder again; expanded folders, the selection and the scroll
    // position stay as far as they still exist.
    void ReloadTree();
    // What changed on disk outside the program shows: the tree is read again when its folders
    // or files changed, and an unmodified open file that changed is read again.
    void ProjectChangedOutside();
    // Adds the nodes of a scanned folder's contents below parent, which stands for folder.
    void LoadFolderNode(QTreeWidgetItem* parent, const QString& folder,
                        const ScannedFolder& contents);
    QString GetSelectedFolder() const;
    void actOpenFolderExecute();
    void actRefreshExecute();
    void TreeView1Change(QTreeWidgetItem* node);
    void LoadRequestFile(const QString& path);
    // Writes the editor's text to its file. When the file changed on disk since it was read,
    // an unmodified text takes the file's version and a modified one asks the user; a
    // cancelled question throws StepCancelled.
    void SaveCurrentFile();

    // Settings and recent folders, the demo project, help, update checker and About.
    // ProgramFolder is the executable's folder: the update checker lies beside it, demo/ and
    // help/ where ProgramDataPath finds them; tests may point it elsewhere before the window
    // is first shown.
    QString ProgramFolder;
    // A folder or request file named on the command line, opened in place of the last project.
    QString StartPath;
    // Opens StartPath; false when it names nothing that can be opened.
    bool OpenStartPath();
    std::unique_ptr<TAppSettings> Settings;
    void UpdateRecentMenu();
    void RecentFolderClick(int index);
    // The recent-list step of Open Folder: the folder goes first and the submenu follows.
    void RememberRecentFolder(const QString& folder);
    QString GetDemoTemplateFolder() const;
    QString GetDemoProjectFolder() const;
    bool PrepareDemoProject(bool reset);
    void OpenDemoProject(bool reset);
    void actOpenDemoProjectExecute();
    void actResetDemoProjectExecute();
    void actHelpContentsExecute();
    void actCheckForUpdatesExecute();
    void actAboutExecute();
    // Starts or stops the echo service on 127.0.0.1, as the checkable action says.
    void actLocalEchoServiceExecute();
    std::unique_ptr<EchoService> LocalEcho;
    // The request in the editor as a curl command, its variables filled in.
    void actCopyAsCurlExecute();
    // A curl command from the clipboard becomes the request text.
    void actPasteCurlExecute();
    void PasteCurl(const QString& command);
    // The request editor's send markers and its paste of curl commands.
    void ConnectRequestEditor();

    // File and folder commands. OpenInDesktop hands a folder or the help page to the desktop
    // (file manager, browser) and reports whether that worked; tests put their own in its
    // place.
    std::function<bool(const QUrl&)> OpenInDesktop;
    void PopupMenuTreePopup();
    void actNewFileExecute();
    void actNewFolderExecute();
    // A new file of several requests; its requests are separated by "###" lines.
    void actNewHttpFileExecute();
    void actRenameExecute();
    void actDeleteExecute();
    void actDuplicateExecute();
    void actOpenInFileManagerExecute();

    // Environments: the selector, the files, the values behind {{variables}}.
    Environments ProjectEnvironments;
    void LoadProjectEnvironments();
    void EnvironmentBoxChange();
    // The environment selected for the open project; empty for "No environment".
    QString SelectedEnvironment() const;
    // What the request's {{variables}} resolve against when it is sent.
    VariableContext SendVariables() const;
    // What the pointer resting on a {{variable}} at a position of the request editor shows.
    QString VariableHintAt(int position) const;
    void actEditEnvironmentsExecute();
    void actEditPrivateEnvironmentsExecute();

    // TLS and proxy: how the selected environment connects, the passphrase of its client key
    // asked once per session, and what an answer says about TLS.
    // The settings for sending; none when the user declined to give the key's passphrase.
    std::optional<ConnectionSettings> SendConnection();
    // A passphrase the key refused is asked for again on the next send.
    void ForgetRefusedPassphrase(const RequestOutcome& outcome);
    // "TLS not verified" or the reason of a failure added to the outcome field's text.
    static void AddTlsNote(const RequestOutcome& outcome, QString& text, QString& colour);
    // Colours the exchange view's lines about TLS.
    void MarkTlsLines();
    // The exchange view colours its TLS lines with these, apart from the find bar's match
    // indicator and the lexer's token indicators.
    static constexpr int TlsWarningIndicator = 10;
    static constexpr int TlsFailureIndicator = 11;
    // The passphrases the user gave this session, by key file; kept in memory only.
    std::map<std::string, std::string> KeyPassphrases;
    // Why the last request failed, for the exchange view.
    std::string LastFailureReason;

    // Drag-and-drop moves inside the project tree; positions are in its viewport.
    QTreeWidgetItem* DropTargetAt(const QPoint& position) const;
    bool CanDrop(const QTreeWidgetItem* node, const QTreeWidgetItem* target) const;
    bool TreeView1DragOver(const QObject* source, const QPoint& position) const;
    void TreeView1DragDrop(const QObject* source, const QPoint& position);
    void DropNode(QTreeWidgetItem* node, QTreeWidgetItem* target);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateImageList();
    void CreateActions();
    void CreateLayout();
    void CreateMenus();
    void CreateToolBar();
    QAction* MakeAction(const QString& caption, const QString& hint, const QKeySequence& shortcut,
                        int image, bool enabled);
    // Binds an action to a handler of this window, run inside the error guard.
    template <typename Handler> void Connect(QAction* action, Handler handler);
    void ShowExampleRequest();
    void CreateEnvironmentSelector();
    // Opens an environment file in the request editor, creating it with an example first.
    void EditEnvironmentFile(bool isPrivate);
    QStringList ReportedEnvironmentProblems;
    void PlaceProgressBar();
    void DetachRunningRequest();
    // Project tree and request files.
    void ConnectProjectTree();
    struct TreeShape;
    TreeShape CaptureTreeShape() const;
    // Reads the tree again after a folder moved; what was open in it stays open there.
    void ReloadTreeAfterFolderMove(const QString& from, const QString& to);
    // Builds the tree from a scan of RootFolder and gives it the shape.
    void RebuildTree(const TreeShape& shape, ScannedFolder scan);
    void RestoreTreeShape(const TreeShape& shape);
    void WatchProject();
    QTreeWidgetItem* FindNode(const QString& path) const;
    // Selects the open file's node without loading anything.
    void SelectCurrentFileNode();
    // True when the editor's text is to be written over a file that changed on disk.
    bool ResolveOutsideChange(DiskChange change);
    void TakeDiskVersion(DiskChange change);
    // Binds the request editor to the file with these bytes and shows the file's last answer.
    void BindRequestEditor(const QString& path, const std::string& bytes);
    // Shows the file's last answer in the result pane, or nothing.
    void ShowAnswerOf(const QString& path);
    // Lets answers that left the store go; large ones are freed on another thread.
    void DisposeOf(std::list<AnswerStore::Answer> answers);
    void OfferToDiscardUnsavedText();
    void AskToDiscardUnsavedText(const QString& file);
    // Binds the request editor to no file and empties both editors.
    void UnbindRequestEditor();
    // Settings and recent folders.
    void SaveSettings();
    // File and folder commands.
    void ConnectFileCommands();
    void NewRequestFile(const QString& caption, const QString& extension);
    // The path a project operation reached; none after its refusal has been shown.
    std::optional<QString> Accept(const ProjectChange& change);
    void RenameFileNode(QTreeWidgetItem* node, const QString& name);
    // The node's path and the editor's binding follow a file that has moved on disk.
    void FileNodeMoved(QTreeWidgetItem* node, const QString& newPath);
    void RenameFolderNode(QTreeWidgetItem* node, const QString& name);
    // After a folder has moved on disk: the open file, its answer and the tree's shape follow.
    void FolderNodeMoved(const QString& from, const QString& to);
    // The status bar never names a path that has moved or been deleted.
    void StatusFollowsMove(const QString& from, const QString& to);
    void StatusFollowsDelete(const QString& path);
    // Puts a node that a command added at its sorted place below parent.
    void InsertSorted(QTreeWidgetItem* parent, QTreeWidgetItem* node);
    bool DeleteFileNode(QTreeWidgetItem* node);
    bool DeleteFolderNode(QTreeWidgetItem* node);
    // Drag-and-drop moves.
    void ConnectDragDrop();
    bool TreeViewportDragEvent(QEvent* event);
    void DropFileNode(QTreeWidgetItem* node, QTreeWidgetItem* target, const QString& targetFolder);
    void DropFolderNode(QTreeWidgetItem* node, const QString& targetFolder);

    std::unique_ptr<DialogSeam> OwnDialogs;
    DialogSeam* Dialogs = nullptr;
    std::unique_ptr<THTTPHighlighter> Highlighter;
    HighlighterLexer* SendLexer = nullptr;
    HighlighterLexer* ResultLexer = nullptr;
    QLabel* StatusLabel = nullptr;
    // The whole status text; the label shows it on one line, shortened to fit.
    QString StatusFullText;
    void ShowStatusText();
    QFileSystemWatcher* ProjectWatcher = nullptr;
    QTimer* OutsideChangeTimer = nullptr;
    QTimer* SendMarkerTimer = nullptr;
    // While a request runs the outcome field counts the seconds.
    QTimer* SendingClock = nullptr;
    QElapsedTimer SendingSince;
    std::vector<ExchangeHop> LastHops;
    std::chrono::microseconds LastTotal{0};
    // The folder the tree shows and what was scanned there last.
    QString TreeFolder;
    ScannedFolder TreeScan;
    bool Shown = false;
    bool TreeChangePending = false;
    bool DiscardOfferPending = false;
};

template <typename Handler> void TForm1::Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const StepCancelled&) {
    } catch (const std::exception& error) {
        HandleUncaughtError(QString::fromUtf8(error.what()));
    } catch (...) {
        HandleUncaughtError(QStringLiteral("Unknown error"));
    }
}

template <typename Handler> void TForm1::Connect(QAction* action, Handler handler) {
    connect(action, &QAction::triggered, this,
            [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
}
