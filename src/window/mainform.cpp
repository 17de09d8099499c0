#include "window/mainform.h"

#include "echo/echoservice.h"
#include "editor/codeeditor.h"
#include "editor/findbar.h"
#include "editor/highlighterlexer.h"
#include "editor/httphighlighter.h"
#include "request/exchangetext.h"
#include "request/requestthread.h"
#include "text/asciitext.h"
#include "window/appinfo.h"
#include "window/qtdialogseam.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Host of the public echo service that the example request talks to.
constexpr char EchoServiceHost[] = "httpbin.org";

// Number of pictures in the image list: the files 0.svg to 12.svg, one per index.
constexpr int ImageCount = 13;

} // namespace

TForm1::TForm1(DialogSeam* dialogs) : Dialogs(dialogs) {
    if (Dialogs == nullptr) {
        OwnDialogs = std::make_unique<QtDialogSeam>(this);
        Dialogs = OwnDialogs.get();
    }
    CreateImageList();
    CreateActions();
    CreateLayout();
    ConnectProjectTree();
    CreateMenus();
    CreateToolBar();
    ConnectFileCommands();
    ConnectDragDrop();
    ConnectRequestEditor();
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    Guarded([this] { FormDestroy(); });
    // The tree's event hooks call into this window, so the tree goes while the window is
    // still whole.
    delete TreeView1;
    TreeView1 = nullptr;
}

void TForm1::CreateImageList() {
    Q_INIT_RESOURCE(korvane);
    for (int index = 0; index < ImageCount; ++index) {
        ImageList1.push_back(QIcon(QStringLiteral(":/icons/%1.svg").arg(index)));
    }
    setWindowIcon(QIcon(QStringLiteral(":/icons/korvane.svg")));
}

QAction* TForm1::MakeAction(const QString& caption, const QString& hint,
                            const QKeySequence& shortcut, int image, bool enabled) {
    auto* action = new QAction(caption, this);
    action->setToolTip(hint.isEmpty() ? QString(caption).remove(QLatin1Char('&')) : hint);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    if (image >= 0) {
        action->setIcon(ImageList1[image]);
    }
    action->setEnabled(enabled);
    addAction(action);
    return action;
}

void TForm1::CreateActions() {
    const QKeySequence none;
    actOpenFolder =
        MakeAction("Open Folder", "Open REST project folder", QKeySequence("Ctrl+O"), 6, true);
    actOpenDemoProject =
        MakeAction("Open Demo Project", "Open the writable demo project", none, -1, true);
    actResetDemoProject = MakeAction(
        "Reset Demo Project...", "Restore the demo project to its original state", none, -1, true);
    actRefresh = MakeAction("Refresh", "Reload tree", QKeySequence(Qt::Key_F9), 7, false);
    actSend = MakeAction("Send", "Send request", QKeySequence(Qt::Key_F5), 8, false);
    actCancel =
        MakeAction("Cancel", "Cancel the running request", QKeySequence(Qt::Key_Escape), 12, false);
    actNewFile = MakeAction("New .rest File", "Create new REST file", none, 5, false);
    actNewHttpFile =
        MakeAction("New .http File", "Create a file of several requests", none, -1, false);
    actCopyResult = MakeAction("Copy Result", "Copy result to clipboard",
                               QKeySequence(QStringLiteral("Ctrl+Shift+C")), 9, true);
    actShowExchange =
        MakeAction("Exchange", "Show the last request and answer as they went over the wire",
                   QKeySequence(QStringLiteral("Ctrl+E")), -1, true);
    actRevealSecrets =
        MakeAction("Show Credentials in Exchange",
                   "Show Authorization values in the exchange unmasked", none, -1, true);
    actRevealSecrets->setCheckable(true);
    actSaveAnswer = MakeAction("Save Answer As...", "Save the answer's body exactly as received",
                               QKeySequence::SaveAs, -1, true);
    actFind =
        MakeAction("Find...", "Find in the request or the result", QKeySequence::Find, -1, true);
    actFindNext = MakeAction("Find Next", "Next match", QKeySequence(Qt::Key_F3), -1, true);
    actFindPrevious = MakeAction("Find Previous", "Previous match",
                                 QKeySequence(QStringLiteral("Shift+F3")), -1, true);
    actHelpContents =
        MakeAction("Help Contents", "Open the Korvane help", QKeySequence(Qt::Key_F1), -1, true);
    actCheckForUpdates =
        MakeAction("Check for updates...", "Check for application updates", none, -1, true);
    actAbout = MakeAction("About...", "About Korvane", none, 0, true);
    actLocalEchoService =
        MakeAction("Local Echo Service", "Run an echo service on 127.0.0.1 to try requests offline",
                   none, -1, true);
    actLocalEchoService->setCheckable(true);
    actCopyAsCurl =
        MakeAction("Copy as cURL", "Copy the request as a curl command", none, -1, true);
    actPasteCurl = MakeAction(
        "Paste cURL", "Turn a curl command from the clipboard into the request", none, -1, true);
    actNewFolder = MakeAction("New Folder", "Create new folder", none, -1, false);
    actRename = MakeAction("Rename", "Rename file or folder", QKeySequence(Qt::Key_F2), 10, false);
    actDelete =
        MakeAction("Delete", "Delete file or folder", QKeySequence(QKeySequence::Delete), 1, false);
    actDuplicate = MakeAction("Duplicate", "Duplicate file", none, 11, false);
    actOpenInFileManager = MakeAction(
        "Open in File Manager", "Open the selected folder in the file manager", none, -1, false);
    actExit = MakeAction("&Exit", QString(), none, 2, true);
    actEditEnvironments =
        MakeAction("Edit Environments", "Open the environment file of the project", none, -1, true);
    actEditPrivateEnvironments = MakeAction(
        "Edit Private Environments",
        "Open the private environment file, kept out of version control", none, -1, true);

    MenuItemExit = new QAction(actExit->icon(), actExit->text(), this);
    connect(actExit, &QAction::enabledChanged, MenuItemExit, &QAction::setEnabled);

    // F2 and Delete belong to the tree: in the editors they edit text.
    for (QAction* treeAction : {actRename, actDelete}) {
        treeAction->setShortcutContext(Qt::WidgetShortcut);
    }

    Connect(actOpenFolder, &TForm1::actOpenFolderExecute);
    Connect(actRefresh, &TForm1::actRefreshExecute);
    Connect(actSend, &TForm1::actSendExecute);
    Connect(actCancel, &TForm1::actCancelExecute);
    Connect(actCopyResult, &TForm1::actCopyResultExecute);
    Connect(actFind, &TForm1::actFindExecute);
    Connect(actShowExchange, &TForm1::actShowExchangeExecute);
    Connect(actSaveAnswer, &TForm1::actSaveAnswerExecute);
    Connect(actRevealSecrets, &TForm1::ShowExchange);
    Connect(actFindNext, &TForm1::actFindNextExecute);
    Connect(actFindPrevious, &TForm1::actFindPreviousExecute);
    Connect(actOpenDemoProject, &TForm1::actOpenDemoProjectExecute);
    Connect(actResetDemoProject, &TForm1::actResetDemoProjectExecute);
    Connect(actHelpContents, &TForm1::actHelpContentsExecute);
    Connect(actCheckForUpdates, &TForm1::actCheckForUpdatesExecute);
    Connect(actAbout, &TForm1::actAboutExecute);
    Connect(actLocalEchoService, &TForm1::actLocalEchoServiceExecute);
    Connect(actCopyAsCurl, &TForm1::actCopyAsCurlExecute);
    Connect(actPasteCurl, &TForm1::actPasteCurlExecute);
    Connect(actExit, &TForm1::actExitExecute);
    Connect(actEditEnvironments, &TForm1::actEditEnvironmentsExecute);
    Connect(actEditPrivateEnvironments, &TForm1::actEditPrivateEnvironmentsExecute);
    Connect(MenuItemExit, &TForm1::MenuItemExitClick);
}

void TForm1::CreateLayout() {
    TreeView1 = new QTreeWidget;
    TreeView1->setHeaderHidden(true);
    TreeView1->setColumnCount(1);
    TreeView1->setSortingEnabled(false);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setRootIsDecorated(true);
    TreeView1->setIconSize(QSize(16, 16));
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->addActions({actRename, actDelete});

    PanelLeft = new QWidget;
    auto* leftLayout = new QVBoxLayout(PanelLeft);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(TreeView1);

    SynEditSend = new CodeEditor;
    SynEditResult = new CodeEditor;
    SynEditExchange = new CodeEditor;
    SynEditExchange->setReadOnly(true);
    ResultTabs = new QTabWidget;
    ResultTabs->setDocumentMode(true);
    ResultTabs->addTab(SynEditResult, QStringLiteral("Result"));
    ResultTabs->addTab(SynEditExchange, QStringLiteral("Exchange"));

    SplitterRight = new QSplitter(Qt::Vertical);
    SplitterRight->setHandleWidth(5);
    SplitterRight->setChildrenCollapsible(false);
    SplitterRight->addWidget(SynEditSend);
    SplitterRight->addWidget(ResultTabs);
    SplitterRight->setStretchFactor(1, 1);
    SplitterRight->setSizes({340, 750 - 340});

    SplitterMain = new QSplitter(Qt::Horizontal);
    SplitterMain->setHandleWidth(5);
    SplitterMain->setChildrenCollapsible(false);
    // The find bar sits under both editors and serves the one it was opened for.
    FindBar1 = new FindBar;
    auto* panelRight = new QWidget;
    auto* rightLayout = new QVBoxLayout(panelRight);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    rightLayout->addWidget(SplitterRight, 1);
    rightLayout->addWidget(FindBar1);

    SplitterMain->addWidget(PanelLeft);
    SplitterMain->addWidget(panelRight);
    SplitterMain->setStretchFactor(1, 1);
    SplitterMain->setSizes({240, 1200 - 240 - 5});
    setCentralWidget(SplitterMain);

    StatusBar1 = new QStatusBar;
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setFixedHeight(23);
    StatusLabel = new QLabel;
    StatusLabel->setTextFormat(Qt::PlainText);
    StatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    StatusLabel->installEventFilter(this);
    StatusBar1->addWidget(StatusLabel, 1);
    OutcomeLabel = new QLabel;
    OutcomeLabel->setTextFormat(Qt::PlainText);
    // The busy indicator takes the last 128 pixels.
    OutcomeLabel->setContentsMargins(0, 0, 136, 0);
    StatusBar1->addPermanentWidget(OutcomeLabel);
    // A few updates a second are enough for a clock the user reads.
    SendingClock = new QTimer(this);
    SendingClock->setInterval(250);
    connect(SendingClock, &QTimer::timeout, this, [this] {
        OutcomeLabel->setStyleSheet(QString());
        OutcomeLabel->setText(QStringLiteral("sending\u2026 ") +
                              QString::fromStdString(
                                  DurationText(std::chrono::milliseconds(SendingSince.elapsed()))));
    });
    SetStatusText(QStringLiteral("Ready"));
    StatusBar1->installEventFilter(this);
    setStatusBar(StatusBar1);

    resize(1200, 750);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect available = screen->availableGeometry();
        move(available.center() - rect().center());
    }
}

void TForm1::CreateMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(actOpenFolder);
    file->addSeparator();
    file->addAction(actOpenDemoProject);
    file->addAction(actResetDemoProject);
    file->addSeparator();
    file->addAction(actNewFile);
    MenuItemRecent = file->addMenu(QStringLiteral("Recent Folders"));
    MenuItemRecent->setEnabled(false);
    file->addSeparator();
    file->addAction(MenuItemExit);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(actRefresh);
    view->addSeparator();
    view->addAction(actShowExchange);
    view->addAction(actRevealSecrets);
    view->addSeparator();
    view->addAction(actFind);
    view->addAction(actFindNext);
    view->addAction(actFindPrevious);
    view->addSeparator();
    view->addAction(actEditEnvironments);
    view->addAction(actEditPrivateEnvironments);

    QMenu* request = menuBar()->addMenu(QStringLiteral("&Request"));
    request->addAction(actSend);
    request->addAction(actCancel);
    request->addAction(actCopyResult);
    request->addAction(actSaveAnswer);
    request->addSeparator();
    request->addAction(actCopyAsCurl);
    request->addAction(actPasteCurl);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(actHelpContents);
    help->addAction(actCheckForUpdates);
    help->addAction(actLocalEchoService);
    help->addSeparator();
    help->addAction(actAbout);

    PopupMenuTree = new QMenu(this);
    PopupMenuTree->addAction(actNewFolder);
    PopupMenuTree->addAction(actNewFile);
    PopupMenuTree->addAction(actNewHttpFile);
    PopupMenuTree->addAction(actDuplicate);
    PopupMenuTree->addAction(actRename);
    PopupMenuTree->addAction(actDelete);
    PopupMenuTree->addSeparator();
    PopupMenuTree->addAction(actOpenInFileManager);
    PopupMenuTree->addAction(actRefresh);
}

void TForm1::CreateToolBar() {
    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto addGap = [this] {
        auto* gap = new QWidget;
        gap->setFixedWidth(8);
        ToolBar1->addWidget(gap);
    };
    auto addButton = [this](QAction* action) {
        ToolBar1->addAction(action);
        ToolBar1->widgetForAction(action)->setFixedSize(26, 26);
    };
    addButton(actOpenFolder);
    addButton(actRefresh);
    addGap();
    addButton(actNewFile);
    addGap();
    addButton(actSend);
    addButton(actCancel);
    addButton(actCopyResult);
    addGap();
    addButton(actRename);
    addButton(actDuplicate);
    addButton(actDelete);
    ToolBar1->addSeparator();
    addButton(actExit);
    addGap();
    CreateEnvironmentSelector();
}

QString TForm1::StatusText() const {
    return StatusFullText;
}

void TForm1::SetStatusText(const QString& text) {
    StatusFullText = text;
    ShowStatusText();
}

void TForm1::ShowStatusText() {
    // One line that fits the label: a long URL or message never widens the window.
    QString line = StatusFullText;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    StatusLabel->setText(
        StatusLabel->fontMetrics().elidedText(line, Qt::ElideMiddle, StatusLabel->width()));
}

void TForm1::HandleUncaughtError(const QString& message) {
    QString text = message;
    if (!text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    text += QStringLiteral("\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                           "Press Abort to kill the program.");
    if (Dialogs->AskAbortAfterError(ExecutableTitle(), text)) {
        Dialogs->KillProgram();
    }
}

void TForm1::FormCreate() {
    AppVersion = QString::fromStdString(GetAppVersion());
    AppTitle = QStringLiteral("Korvane");
    if (!AppVersion.isEmpty()) {
        AppTitle += QStringLiteral(" v") + AppVersion;
    }
    setWindowTitle(AppTitle);
    SynEditResult->setReadOnly(true);
    ProgramFolder = QCoreApplication::applicationDirPath();

    Highlighter = std::make_unique<THTTPHighlighter>();
    SendLexer = new HighlighterLexer(*Highlighter, this);
    ResultLexer = new HighlighterLexer(*Highlighter, this);
    SendLexer->setMarksVariables(true);
    SendLexer->setEditorFont(SynEditSend->font());
    ResultLexer->setEditorFont(SynEditResult->font());
    SynEditSend->setLexer(SendLexer);
    SynEditResult->setLexer(ResultLexer);

    ProgressBar = new QProgressBar(StatusBar1);
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(0, 3, 120, 16);
    PlaceProgressBar();
    ProgressBar->hide();

    Settings = std::make_unique<TAppSettings>();
    Settings->Load();
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!Shown) {
        Shown = true;
        Guarded([this] { FormShow(); });
    }
}

void TForm1::FormShow() {
    UpdateRecentMenu();
    if (!StartPath.isEmpty() && !OpenStartPath()) {
        Dialogs->ShowMessage(QStringLiteral("No such folder or request file: ") + StartPath);
    }
    if (RootFolder.isEmpty() && !Settings->RecentFolders.empty()) {
        const QString mostRecent = QString::fromStdString(Settings->RecentFolders.front());
        if (QFileInfo(mostRecent).isDir()) {
            OpenFolder(mostRecent);
        }
    }
    if (RootFolder.isEmpty()) {
        OpenDemoProject(false);
    }
    if (RootFolder.isEmpty()) {
        setWindowTitle(AppTitle);
    }
    if (RootFolder.isEmpty() && CurrentFile.isEmpty() &&
        TrimControls(SynEditSend->TextBytes()).empty()) {
        ShowExampleRequest();
    }
}

void TForm1::ShowExampleRequest() {
    QString example = QStringLiteral("GET https://%1/get?source=Korvane&ssl=true\r\n"
                                     "Accept: application/json\r\n"
                                     "User-Agent: Korvane/%2")
                          .arg(QLatin1String(EchoServiceHost), AppVersion);
    SynEditSend->SetTextBytes(example.toStdString());
    SetStatusText(QStringLiteral("Example request ready - press F5 to send"));
    actSend->setEnabled(true);
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = false;
    Guarded([this, &canClose] { canClose = FormCloseQuery(); });
    if (canClose) {
        event->accept();
    } else {
        event->ignore();
    }
}

bool TForm1::FormCloseQuery() {
    try {
        SaveCurrentFile();
    } catch (const std::exception& error) {
        Dialogs->ShowError(QStringLiteral("Could not save request:\r\n") +
                           QString::fromUtf8(error.what()));
        return false;
    }
    return true;
}

void TForm1::FormDestroy() {
    DetachRunningRequest();
    LocalEcho.reset();
    SaveSettings();
}

void TForm1::actExitExecute() {
    close();
}

void TForm1::MenuItemExitClick() {
    close();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == StatusBar1 && event->type() == QEvent::Resize && ProgressBar != nullptr) {
        PlaceProgressBar();
    }
    if (watched == StatusLabel && event->type() == QEvent::Resize) {
        ShowStatusText();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::PlaceProgressBar() {
    // The busy indicator stays 8 pixels from the status bar's right end.
    ProgressBar->move(StatusBar1->width() - ProgressBar->width() - 8, ProgressBar->y());
}
