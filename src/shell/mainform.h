#pragma once

#include "shell/dialogseam.h"

#include <QAction>
#include <QMainWindow>
#include <QString>
#include <memory>
#include <string>
#include <vector>

class CodeEditor;
class DialogSeam;
class HighlighterLexer;
class QLabel;
class QMenu;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeWidget;
class QWidget;
class THTTPHighlighter;
class TRequestThread;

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
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenuTree = nullptr;
    QMenu* MenuItemRecent = nullptr;
    QAction* MenuItemExit = nullptr;
    QProgressBar* ProgressBar = nullptr;
    std::vector<QIcon> ImageList1;

    // Actions.
    QAction* actOpenFolder = nullptr;
    QAction* actOpenDemoProject = nullptr;
    QAction* actResetDemoProject = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actSend = nullptr;
    QAction* actCancel = nullptr;
    QAction* actNewFile = nullptr;
    QAction* actCopyResult = nullptr;
    QAction* actHelpContents = nullptr;
    QAction* actCheckForUpdates = nullptr;
    QAction* actAbout = nullptr;
    QAction* actNewFolder = nullptr;
    QAction* actRename = nullptr;
    QAction* actDelete = nullptr;
    QAction* actDuplicate = nullptr;
    QAction* actOpenInFileManager = nullptr;
    QAction* actExit = nullptr;

    // State.
    QString RootFolder;
    QString CurrentFile;
    TRequestThread* RequestThread = nullptr;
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
    void SendRequest();
    void SetBusy(bool busy);
    void OnRequestDone(TRequestThread* worker);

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
    void DetachRunningRequest();

    std::unique_ptr<DialogSeam> OwnDialogs;
    DialogSeam* Dialogs = nullptr;
    std::unique_ptr<THTTPHighlighter> Highlighter;
    HighlighterLexer* SendLexer = nullptr;
    HighlighterLexer* ResultLexer = nullptr;
    QLabel* StatusLabel = nullptr;
    bool Shown = false;
};

template <typename Handler> void TForm1::Guarded(Handler&& handler) {
    try {
        handler();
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
