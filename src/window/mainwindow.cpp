/*
 * Builds the main window and wires its project, request and answer panes, its history dock and its
 * status area into one working whole. The constructor loads settings and then creates commands,
 * panes, menus and the tool bar. Only after that does ConnectPanes route the panes' signals
 * through the error guard. Start runs on the first show and picks what to open: the start path,
 * the most recent folder, the demo project, or an example request. OpenFolder moves every pane to
 * a new folder after saving the old one, and closing the window is refused while the request
 * cannot be saved.
 */
#include "window/mainwindow.h"

#include "editor/codeeditor.h"
#include "editor/findbar.h"
#include "settings/demoproject.h"
#include "settings/programdata.h"
#include "settings/settings.h"
#include "text/asciitext.h"
#include "text/failure.h"
#include "window/answerpane.h"
#include "window/appinfo.h"
#include "window/collectionimport.h"
#include "window/commandaction.h"
#include "window/environmentselector.h"
#include "window/guard.h"
#include "window/helpcommands.h"
#include "window/historydock.h"
#include "window/historypane.h"
#include "window/keyboardring.h"
#include "window/nodepaths.h"
#include "window/projectpane.h"
#include "window/projectplace.h"
#include "window/projectsession.h"
#include "window/qtdialogseam.h"
#include "window/recentfoldersmenu.h"
#include "window/requestpane.h"
#include "window/statusarea.h"
#include "window/testsview.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace {

// Host of the public echo service that the example request talks to.
constexpr char EchoServiceHost[] = "httpbin.org";

} // namespace

// These are the window's own actions. BuildCommands fills them, and BuildMenus and BuildToolBar
// read the pointers, so those calls must come after it.
struct MainWindow::Commands {
    QAction* OpenFolder;
    QAction* OpenDemoProject;
    QAction* ResetDemoProject;
    QAction* Exit;
    QAction* Find;
    QAction* FindNext;
    QAction* FindPrevious;
};

// A null dialogs argument makes the window own a QtDialogSeam, and an empty program folder falls
// back to the executable's folder. Settings are loaded before BuildLayout because the splitters
// and the history dock read them. BuildMenus creates RecentMenu, which ConnectPanes connects, so
// the build order matters.
MainWindow::MainWindow(DialogSeam* dialogs, const QString& programFolder)
    : Dialogs(dialogs),
      ProgramFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                            : programFolder),
      Settings(std::make_unique<AppSettings>()), Command(std::make_unique<Commands>()) {
    if (Dialogs == nullptr) {
        OwnDialogs = std::make_unique<QtDialogSeam>(this);
        Dialogs = OwnDialogs.get();
    }
    Q_INIT_RESOURCE(korvane);
    setWindowIcon(ProgramIcon("korvane"));
    // A failing load goes to the guard instead of stopping construction, and the window is still
    // built.
    Guarded([this] { Settings->Load(); });
    BuildCommands();
    BuildLayout();
    BuildMenus();
    BuildToolBar();
    ConnectPanes();

    // The title is "Korvane" with " v" and the version appended when a version is known;
    // OpenFolder later adds the folder after a dash.
    const QString version = QString::fromStdString(AppVersion());
    Title = QStringLiteral("Korvane");
    if (!version.isEmpty()) {
        Title += QStringLiteral(" v") + version;
    }
    setWindowTitle(Title);
}

MainWindow::~MainWindow() {
    Guarded([this] {
        // A request still running is cancelled; nothing of it reaches the panes any more.
        Answer->AbandonPendingAnswer();
        // The project place is remembered before SaveSettings, so that it is part of what is
        // written.
        Request->StopRunningRequest();
        RememberProjectPlace(*Settings, *Project, *Request);
        SaveSettings();
    });
    // The panes keep the settings and the dialogs they were given; they go first, and the
    // environment choice, which sits in the tool bar, with them.
    delete Request->Environments();
    delete centralWidget();
}

// Every guarded handler reports its errors through the window's dialogs.
void MainWindow::Guarded(const std::function<void()>& handler) {
    RunGuarded(*Dialogs, handler);
}

void MainWindow::BuildCommands() {
    // The empty key sequence gives Exit an icon but no shortcut.
    const QKeySequence none;
    Command->OpenFolder =
        MakeCommand(this, {"file_open_folder", "&Open Folder", "Open REST project folder",
                           QKeySequence("Ctrl+O"), "open-folder"});
    Command->OpenDemoProject = MakeCommand(
        this, {"file_open_demo_project", "Open &Demo Project", "Open the writable demo project"});
    Command->ResetDemoProject =
        MakeCommand(this, {"file_reset_demo_project", "Re&set Demo Project...",
                           "Restore the demo project to its original state"});
    Command->Exit = MakeCommand(this, {"file_exit", "&Exit", QString(), none, "exit"});
    Command->Find = MakeCommand(
        this, {"view_find", "&Find...", "Find in the request or the result", QKeySequence::Find});
    Command->FindNext =
        MakeCommand(this, {"view_find_next", "Find &Next", "Next match", QKeySequence(Qt::Key_F3)});
    Command->FindPrevious =
        MakeCommand(this, {"view_find_previous", "Find Pre&vious", "Previous match",
                           QKeySequence(QStringLiteral("Shift+F3"))});
    // Help and Importer are parented to the window; the menus and ConnectPanes use them, so they
    // are created here, before those steps.
    Help = new HelpCommands(*Dialogs, *Settings, ProgramFolder, this);
    Importer = new CollectionImport(*Dialogs, this);

    OnTriggered(Command->OpenFolder, *Dialogs, [this] { ChooseFolder(); });
    OnTriggered(Command->OpenDemoProject, *Dialogs, [this] { OpenDemoProject(false); });
    OnTriggered(Command->ResetDemoProject, *Dialogs, [this] { ResetDemoProject(); });
    OnTriggered(Command->Exit, *Dialogs, [this] { close(); });
    OnTriggered(Command->Find, *Dialogs, [this] { Find(); });
    // F3 and Shift+F3 do nothing while the find bar is hidden; only Find opens it.
    OnTriggered(Command->FindNext, *Dialogs, [this] {
        if (Finder->isVisible()) {
            Finder->FindNext();
        }
    });
    OnTriggered(Command->FindPrevious, *Dialogs, [this] {
        if (Finder->isVisible()) {
            Finder->FindPrevious();
        }
    });
}

void MainWindow::BuildLayout() {
    // The panes are created in dependency order, since ProjectPane takes the request pane.
    // KeyboardRing is given all three and parented to the window, so no pointer to it is kept.
    Request = new RequestPane(*Dialogs, *Settings);
    Project = new ProjectPane(*Dialogs, *Request);
    Answer = new AnswerPane(*Dialogs);
    new KeyboardRing(this, *Dialogs, *Project, *Request, *Answer);

    auto* requestAndAnswer = new QSplitter(Qt::Vertical);
    requestAndAnswer->setObjectName(QStringLiteral("request_splitter"));
    requestAndAnswer->setHandleWidth(5);
    requestAndAnswer->setChildrenCollapsible(false);
    requestAndAnswer->addWidget(Request);
    requestAndAnswer->addWidget(Answer);
    // A smaller window takes from both editors alike.
    requestAndAnswer->setStretchFactor(0, 1);
    requestAndAnswer->setStretchFactor(1, 1);
    // This gives 340 pixels to the request and 410 to the answer, filling the window height of 750
    // set below.
    requestAndAnswer->setSizes({340, 750 - 340});

    // The find bar sits under both editors and serves the one it was opened for.
    Finder = new FindBar;
    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(requestAndAnswer, 1);
    rightLayout->addWidget(Finder);

    auto* main = new QSplitter(Qt::Horizontal);
    main->setObjectName(QStringLiteral("project_splitter"));
    main->setHandleWidth(5);
    main->setChildrenCollapsible(false);
    main->addWidget(Project);
    main->addWidget(right);
    main->setStretchFactor(1, 1);
    // The project pane gets 240 pixels and the right side 955; with the 5-pixel handle they fill
    // the 1200-pixel width.
    main->setSizes({240, 1200 - 240 - 5});
    setCentralWidget(main);
    // The user's own split, where there is one.
    main->restoreState(
        QByteArray::fromBase64(QByteArray::fromStdString(Settings->ProjectSplitter)));
    requestAndAnswer->restoreState(
        QByteArray::fromBase64(QByteArray::fromStdString(Settings->RequestSplitter)));

    Status = new StatusArea;
    setStatusBar(Status);

    // The history dock starts hidden; its toggle action in the View menu shows it.
    History = new HistoryDock(*Dialogs, Settings->History, this);
    addDockWidget(Qt::BottomDockWidgetArea, History);
    History->hide();

    resize(1200, 750);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The window is centred on the primary screen's free area; without a screen it stays where
        // it is.
        move(screen->availableGeometry().center() - rect().center());
    }
}

void MainWindow::BuildMenus() {
    const ProjectPane::Commands& project = Project->Actions();
    const RequestPane::Commands& request = Request->Actions();
    const AnswerPane::Commands& answer = Answer->Actions();

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(Command->OpenFolder);
    file->addSeparator();
    file->addActions({Command->OpenDemoProject, Command->ResetDemoProject});
    file->addSeparator();
    file->addActions({project.NewRestFile, project.NewHttpFile});
    // RecentMenu only exists after this point; Start and ConnectPanes rely on it.
    RecentMenu = new RecentFoldersMenu(this);
    file->addMenu(RecentMenu);
    file->addSeparator();
    file->addAction(Importer->Action());
    file->addSeparator();
    file->addAction(Command->Exit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(project.Refresh);
    view->addSeparator();
    view->addActions({answer.ShowExchange, answer.RevealSecrets});
    view->addSeparator();
    const HistoryDock::Commands& history = History->Actions();
    view->addActions({History->toggleViewAction(), history.CompareLastTwo, history.KeepHistory,
                      history.MaskSecrets});
    view->addSeparator();
    const ProjectSession::Commands& session = Request->Session()->Actions();
    view->addActions(
        {session.ListCookies, session.ClearCookies, session.ShowScriptGlobals, session.ShowTokens});
    view->addSeparator();
    view->addActions({Command->Find, Command->FindNext, Command->FindPrevious});
    view->addSeparator();
    view->addActions(
        {request.EditEnvironments, request.EditPrivateEnvironments, request.InsertSignInTemplate});

    QMenu* requestMenu = menuBar()->addMenu(QStringLiteral("&Request"));
    requestMenu->addActions(
        {request.Send, request.RunAll, request.Cancel, answer.CopyResult, answer.SaveAnswer});
    requestMenu->addSeparator();
    requestMenu->addActions({request.CopyAsCurl, request.PasteCurl});

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    const HelpCommands::Commands& helpCommands = Help->Actions();
    help->addActions(
        {helpCommands.Contents, helpCommands.CheckForUpdates, helpCommands.LocalEchoService});
    help->addSeparator();
    help->addAction(helpCommands.About);
}

void MainWindow::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Tool Bar"));
    bar->setObjectName(QStringLiteral("main_tool_bar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const auto addGap = [bar] {
        auto* gap = new QWidget;
        gap->setFixedWidth(8);
        bar->addWidget(gap);
    };
    // Each button gets a fixed size of 26 by 26, so every button is the same size around its
    // 16-pixel icon.
    const auto addButtons = [bar](std::initializer_list<QAction*> actions) {
        for (QAction* action : actions) {
            bar->addAction(action);
            bar->widgetForAction(action)->setFixedSize(26, 26);
        }
    };
    const ProjectPane::Commands& project = Project->Actions();
    const RequestPane::Commands& request = Request->Actions();
    addButtons({Command->OpenFolder, project.Refresh});
    addGap();
    addButtons({project.NewRestFile});
    addGap();
    addButtons({request.Send, request.Cancel, Answer->Actions().CopyResult});
    addGap();
    addButtons({project.Rename, project.Duplicate, project.Delete});
    // Exit stays in the File menu: beside Delete, its red cross was taken for another delete.
    addGap();
    // The tool bar takes the environment selector as a widget, and the destructor deletes it
    // explicitly before the panes.
    bar->addWidget(Request->Environments());
}

void MainWindow::ConnectPanes() {
    // Pane to pane, each step inside the error guard: no exception reaches the toolkit.
    const auto guarded = [this](auto step) {
        return [this, step](auto&&... arguments) { Guarded([&] { step(arguments...); }); };
    };
    connect(Project, &ProjectPane::PathMoved, this,
            guarded([this](const QString& from, const QString& to) {
                Answer->MoveAnswers(from, to);
                Status->FollowMove(from, to);
            }));
    connect(Project, &ProjectPane::PathDeleted, this, guarded([this](const QString& path) {
                Answer->ForgetAnswers(path);
                Status->FollowDelete(path);
            }));
    connect(Project, &ProjectPane::FolderReread, this,
            guarded([this] { Request->ReloadEnvironments(); }));

    connect(Request, &RequestPane::StatusMessage, Status, &StatusArea::ShowMessage);
    connect(Request, &RequestPane::BusyChanged, Status, &StatusArea::ShowBusy);
    // The dock's current limit is pushed once before changes are connected, so the request pane
    // starts with the same value.
    Request->SetHistoryBodyLimit(History->BodyLimit());
    connect(History, &HistoryDock::BodyLimitChanged, Request, &RequestPane::SetHistoryBodyLimit);
    connect(Request, &RequestPane::SendStarting, this, guarded([this](RequestJob& job) {
                Answer->PrepareFor(job, Request->HistoryBodyLimitBytes());
            }));
    connect(Request, &RequestPane::SendFinished, this,
            guarded([this](const RequestOutcome& outcome, const QString& file) {
                // A non-empty hint is appended to a copy of the error text, so the answer shows it
                // while the outcome that was passed in stays unchanged.
                const std::string hint = Help->EchoServiceHint(outcome.ErrorText);
                std::shared_ptr<const CapturedAnswer> captured;
                if (hint.empty()) {
                    captured = Answer->TakeAnswer(outcome, file);
                } else {
                    RequestOutcome hinted = outcome;
                    hinted.ErrorText += hint;
                    captured = Answer->TakeAnswer(hinted, file);
                }
                // A .http file's requests are kept one by one once their report is there.
                if (!Request->LastSent().HttpFile) {
                    History->Record(std::move(captured), Request->LastSent());
                }
            }));
    // A run report shows its tests and records the run; this is where the requests of a .http file
    // reach the history.
    connect(Request, &RequestPane::RunReported, this, guarded([this](const RunReport& report) {
                Answer->ShowTests(report);
                History->RecordRun(report, Request->LastSent());
            }));
    HistoryPane* historyPane = History->Pane();
    connect(historyPane, &HistoryPane::EntryOpened, this,
            guarded([this](const HistoryEntry& entry) { Answer->ShowHistoryEntry(entry); }));
    connect(historyPane, &HistoryPane::SendAgainRequested, this,
            guarded([this](const HistoryEntry& entry) { SendAgain(entry); }));
    connect(History, &HistoryDock::StatusMessage, Status, &StatusArea::ShowMessage);
    connect(Answer->Tests(), &TestsView::LineChosen, this,
            guarded([this](const QString& file, int line) { Request->ShowLine(file, line); }));
    connect(Request, &RequestPane::FileBound, this, guarded([this](const QString& path) {
                Answer->ShowAnswerOf(path);
                History->SetOpenFile(path);
            }));
    connect(Request, &RequestPane::FileUnbound, this, guarded([this] {
                Answer->Clear();
                History->SetOpenFile({});
            }));
    // The tree's selection follows the file the editor opens or discards.
    connect(Request, &RequestPane::FileOpened, Project, &ProjectPane::SelectFile);
    connect(Request, &RequestPane::FileDiscarded, Project, &ProjectPane::ClearSelection);
    connect(Request, &RequestPane::OpenFileDeletedOutside, Status, &StatusArea::FollowDelete);

    connect(Answer, &AnswerPane::StatusMessage, Status, &StatusArea::ShowMessage);
    connect(Answer, &AnswerPane::OutcomeChanged, Status, &StatusArea::ShowOutcome);
    connect(Answer, &AnswerPane::Receiving, Status, &StatusArea::ShowProgress);
    connect(Help, &HelpCommands::StatusMessage, Status, &StatusArea::ShowMessage);
    connect(Request->Session(), &ProjectSession::StatusMessage, Status, &StatusArea::ShowMessage);
    connect(Importer, &CollectionImport::StatusMessage, Status, &StatusArea::ShowMessage);
    connect(Importer, &CollectionImport::Imported, this,
            guarded([this](const QString& folder) { ShowImported(folder); }));
    connect(RecentMenu, &RecentFoldersMenu::FolderChosen, this,
            guarded([this](int index) { OpenRecentFolder(index); }));
}

// Start runs only on the first show, so the dialogs it may open have a visible parent; later shows
// skip it.
void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!Shown) {
        Shown = true;
        Guarded([this] { Start(); });
    }
}

void MainWindow::Start() {
    RecentMenu->ShowFolders(Settings->RecentFolders);
    Help->StartRememberedServices();
    // A start path that does not exist is reported, and the fallbacks below still run.
    if (!StartPath.isEmpty() && !OpenStartPath()) {
        Dialogs->ShowMessage(QStringLiteral("No such folder or request file: ") + StartPath);
    }
    // The most recent folder is reopened only while it still exists, and ReturnToProjectPlace
    // restores the place recorded for it.
    if (Project->Folder().isEmpty() && !Settings->RecentFolders.empty()) {
        const QString mostRecent = QString::fromStdString(Settings->RecentFolders.front());
        if (QFileInfo(mostRecent).isDir()) {
            OpenFolder(mostRecent);
            ReturnToProjectPlace(*Settings, *Project, *Request);
        }
    }
    if (Project->Folder().isEmpty()) {
        OpenDemoProject(false);
    }
    // The example appears only when no folder is open, no file is bound and the editor holds
    // nothing beyond control characters.
    if (Project->Folder().isEmpty() && Request->Path().isEmpty() &&
        TrimControls(Request->Editor()->TextBytes()).empty()) {
        ShowExampleRequest();
    }
}

bool MainWindow::OpenStartPath() {
    const QFileInfo start(StartPath);
    if (!start.isDir() && !start.isFile()) {
        return false;
    }
    // For a file, the project is its containing folder; the file is then opened in the request
    // pane.
    const QString folder = start.isDir() ? start.absoluteFilePath() : start.absolutePath();
    OpenFolder(folder);
    RememberRecentFolder(folder);
    if (start.isFile()) {
        Request->Open(start.absoluteFilePath());
    }
    return true;
}

void MainWindow::ShowExampleRequest() {
    // The example uses CRLF line endings and puts the program version into its User-Agent header.
    const QString example =
        QStringLiteral("GET https://%1/get?source=Korvane&ssl=true\r\n"
                       "Accept: application/json\r\n"
                       "User-Agent: Korvane/%2")
            .arg(QLatin1String(EchoServiceHost), QString::fromStdString(AppVersion()));
    Request->ShowExample(example);
    Status->ShowMessage(QStringLiteral("Example request ready - press F5 to send"));
}

void MainWindow::SendAgain(const HistoryEntry& entry) {
    // An entry stored with masked credentials cannot be resent as it was, so it is refused with a
    // message.
    if (HoldsMaskedCredentials(entry.RequestText)) {
        Dialogs->ShowMessage(
            QStringLiteral("The history keeps this request with its credentials masked, so it "
                           "cannot be sent as it was. Send it from its file."));
        return;
    }
    // The open file is saved and unbound first, so the resent text is never written into it; Send
    // is then triggered as if chosen from the menu.
    Request->Save();
    Request->Unbind();
    Project->ClearSelection();
    Request->ShowExample(QString::fromStdString(RequestTextToSendAgain(entry)));
    Request->Actions().Send->trigger();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // canClose stays false when Save throws, or when the guard stops the handler. The window then
    // stays open with its text.
    bool canClose = false;
    Guarded([this, &canClose] {
        try {
            Request->Save();
            canClose = true;
        } catch (const std::exception& error) {
            Dialogs->ShowError(QStringLiteral("Could not save request:\r\n") +
                               QString::fromUtf8(error.what()));
        }
    });
    event->setAccepted(canClose);
}

// The old folder's request is saved and its place is remembered before the editor is unbound and
// each pane is switched to the new folder.
void MainWindow::OpenFolder(const QString& folder) {
    Request->Save();
    RememberProjectPlace(*Settings, *Project, *Request);
    Request->Unbind();
    Request->SetProjectFolder(folder);
    Answer->SetProjectFolder(folder);
    Answer->ClearExchange();
    History->SetProjectFolder(folder);
    Importer->SetProjectFolder(folder);
    Status->ShowOutcome(QString(), QString());
    Project->ShowFolder(folder);
    setWindowTitle(Title + QStringLiteral(" \u2014 ") + folder);
    Status->ShowMessage(QStringLiteral("Opened: ") + folder);
}

void MainWindow::ChooseFolder() {
    const std::optional<QString> folder =
        Dialogs->ChooseFolder(QStringLiteral("Select REST project folder"));
    if (folder) {
        OpenFolder(*folder);
        RememberRecentFolder(*folder);
    }
}

void MainWindow::OpenRecentFolder(int index) {
    // A folder that no longer exists is reported and removed from the list, and the menu is
    // rebuilt so that its indices match the list again.
    const QString folder = QString::fromStdString(Settings->RecentFolders.at(index));
    if (QFileInfo(folder).isDir()) {
        OpenFolder(folder);
        RememberRecentFolder(folder);
        return;
    }
    Dialogs->ShowMessage(QStringLiteral("Folder no longer exists:\r\n") + folder);
    Settings->RecentFolders.erase(Settings->RecentFolders.begin() + index);
    RecentMenu->ShowFolders(Settings->RecentFolders);
}

void MainWindow::RememberRecentFolder(const QString& folder) {
    Settings->AddRecentFolder(folder.toStdString());
    RecentMenu->ShowFolders(Settings->RecentFolders);
}

void MainWindow::OpenDemoProject(bool reset) {
    const QString demo = FromPath(DemoProjectFolder());
    // Paths differing only in letter case are different folders here, so they are compared
    // exactly (absolute, without "." and ".." steps): a false match would drop the unsaved
    // text of another project.
    const auto clean = [](const QString& path) {
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    };
    // A reset of the open demo project needs the match found here; the paths are cleaned and
    // absolute but keep their letter case.
    const bool wasOpen = !Project->Folder().isEmpty() && clean(Project->Folder()) == clean(demo);
    try {
        // Only a Failure is caught here, shown, and ends the call with nothing opened; any other
        // exception goes on to the caller's guard.
        PrepareDemoFolder(reset, ProgramDataPath(ToPath(ProgramFolder), "demo"), ToPath(demo));
    } catch (const Failure& failure) {
        Dialogs->ShowError(QString::fromUtf8(failure.what()));
        return;
    }
    if (wasOpen && reset) {
        // The text in the editor came from the discarded copy: it must not reach the new one.
        Request->Unbind();
    }
    OpenFolder(demo);
    RememberRecentFolder(demo);
}

void MainWindow::ResetDemoProject() {
    if (Dialogs->Confirm(QStringLiteral("Reset the demo project and discard all changes?"))) {
        OpenDemoProject(true);
    }
}

void MainWindow::Find() {
    CodeEditor* request = Request->Editor();
    // The request editor is searched when it has focus; otherwise the result view is searched.
    Finder->OpenFor(request->hasFocus() ? request : Answer->ResultView());
}

void MainWindow::ShowImported(const QString& folder) {
    const QString project = QDir::cleanPath(QFileInfo(Project->Folder()).absoluteFilePath());
    // An import into the open project, or into any folder below it, reloads the tree and expands
    // that folder. For a project "/p", "/p/api" matches but "/pa" does not, because of the
    // separator; any other folder is opened as a new project.
    if (!Project->Folder().isEmpty() &&
        (folder == project || folder.startsWith(project + QLatin1Char('/')))) {
        Project->Reload();
        Project->ExpandFolders({folder});
        return;
    }
    OpenFolder(folder);
    RememberRecentFolder(folder);
}

void MainWindow::SaveSettings() {
    const auto state = [this](const char* splitter) {
        // The splitters are found by the object names set in BuildLayout, so the names in both
        // places must stay the same.
        return findChild<QSplitter*>(QLatin1String(splitter))->saveState().toBase64().toStdString();
    };
    Settings->ProjectSplitter = state("project_splitter");
    Settings->RequestSplitter = state("request_splitter");
    // The window is going away: report the failure and let the program end.
    try {
        Settings->Save();
    } catch (const std::exception& error) {
        Dialogs->ShowError(QStringLiteral("Could not save the settings:\r\n") +
                           QString::fromUtf8(error.what()));
    }
}
