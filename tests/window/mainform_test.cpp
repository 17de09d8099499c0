/*
 * Checks the main window on its own, with no project open: the start-up example request, the
 * layout of actions, menus and tool bar, the busy indicator, copying the result, the OK-or-Abort
 * dialog for uncaught errors, Exit, the find bar, and a start path given on the command line. The
 * MainForm fixture builds TForm1 with the scripted Dialogs and points ProgramFolder into the
 * temporary folder. CreateWindow only constructs the window; the example request appears only once
 * show() is called. Tests that need a fully started window use StartWindow.
 */
#include "editor/codeeditor.h"
#include "editor/findbar.h"
#include "support/windowfixture.h"
#include "window/mainform.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Turns each action into its text, with "|" for a separator, so a whole menu or tool bar compares
// as one list.
QStringList Captions(const QList<QAction*>& actions) {
    QStringList captions;
    for (QAction* action : actions) {
        captions << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return captions;
}

// Each test runs with its per-user folder and program folder inside a temporary folder.
class MainForm : public WindowTest {
protected:
    // ProgramFolder is set before the window is shown.
    TForm1& CreateWindow() {
        Form = std::make_unique<TForm1>(&Dialogs);
        Form->ProgramFolder = Q(ProgramFolder);
        return *Form;
    }
};

// Before show() the status is Ready and Send is disabled. Showing the window loads the example
// request with the caret at (0, 0) and enables Send. The result editor is read-only and the
// request editor is not.
TEST_F(MainForm, StartsWithTheExampleRequestWhenNoFolderOpens) {
    TForm1& form = CreateWindow();
    EXPECT_EQ(form.windowTitle(), "Korvane v1.0.0");
    EXPECT_EQ(form.StatusText(), "Ready");
    EXPECT_FALSE(form.actSend->isEnabled());

    form.show();
    EXPECT_EQ(std::string(form.SynEditSend->TextBytes()),
              "GET https://httpbin.org/get?source=Korvane&ssl=true\r\n"
              "Accept: application/json\r\n"
              "User-Agent: Korvane/1.0.0");
    int line = -1;
    int index = -1;
    form.SynEditSend->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(form.StatusText(), "Example request ready - press F5 to send");
    EXPECT_TRUE(form.actSend->isEnabled());
    EXPECT_EQ(form.windowTitle(), "Korvane v1.0.0");
    EXPECT_TRUE(form.SynEditResult->isReadOnly());
    EXPECT_FALSE(form.SynEditSend->isReadOnly());
    // The only dialog is the one about the missing demo template.
    EXPECT_EQ(Dialogs.Log.size(), 1u);
}

// Checks each action's caption, tooltip, shortcut and enabled state right after construction
// against one table. An empty {} means the action has no shortcut.
TEST_F(MainForm, HasTheActionsMenusAndToolBarOfTheLayout) {
    TForm1& form = CreateWindow();
    struct ActionRow {
        QAction* action;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
        bool enabled;
    };
    const ActionRow rows[] = {
        {form.actOpenFolder, "Open Folder", "Open REST project folder", QKeySequence("Ctrl+O"),
         true},
        {form.actOpenDemoProject, "Open Demo Project", "Open the writable demo project", {}, true},
        {form.actResetDemoProject,
         "Reset Demo Project...",
         "Restore the demo project to its original state",
         {},
         true},
        {form.actRefresh, "Refresh", "Reload tree", QKeySequence(Qt::Key_F9), false},
        {form.actSend, "Send", "Send request", QKeySequence(Qt::Key_F5), false},
        {form.actCancel, "Cancel", "Cancel the running request", QKeySequence(Qt::Key_Escape),
         false},
        {form.actNewFile, "New .rest File", "Create new REST file", {}, false},
        {form.actCopyResult, "Copy Result", "Copy result to clipboard",
         QKeySequence(QStringLiteral("Ctrl+Shift+C")), true},
        {form.actHelpContents, "Help Contents", "Open the Korvane help", QKeySequence(Qt::Key_F1),
         true},
        {form.actCheckForUpdates,
         "Check for updates...",
         "Check for application updates",
         {},
         true},
        {form.actAbout, "About...", "About Korvane", {}, true},
        {form.actNewFolder, "New Folder", "Create new folder", {}, false},
        {form.actRename, "Rename", "Rename file or folder", QKeySequence(Qt::Key_F2), false},
        {form.actDelete, "Delete", "Delete file or folder", QKeySequence(QKeySequence::Delete),
         false},
        {form.actDuplicate, "Duplicate", "Duplicate file", {}, false},
        {form.actOpenInFileManager,
         "Open in File Manager",
         "Open the selected folder in the file manager",
         {},
         false},
        {form.actExit, "&Exit", "Exit", {}, true},
    };
    for (const ActionRow& row : rows) {
        EXPECT_EQ(row.action->text(), row.caption);
        EXPECT_EQ(row.action->toolTip(), row.hint) << row.caption;
        EXPECT_EQ(row.action->shortcut(), row.shortcut) << row.caption;
        EXPECT_EQ(row.action->isEnabled(), row.enabled) << row.caption;
    }
    // With a widget shortcut, F2 and Delete fire only while the tree has focus. The checks below
    // confirm both actions are added to the tree, which is where such a shortcut is looked up.
    EXPECT_EQ(form.actRename->shortcutContext(), Qt::WidgetShortcut) << "F2 belongs to the tree";
    EXPECT_EQ(form.actDelete->shortcutContext(), Qt::WidgetShortcut) << "the editors keep Delete";
    EXPECT_TRUE(form.TreeView1->actions().contains(form.actRename));
    EXPECT_TRUE(form.TreeView1->actions().contains(form.actDelete));
    // Expects 13 icons, each of which must render a 16 by 16 pixmap.
    ASSERT_EQ(form.ImageList1.size(), 13u);
    for (const QIcon& icon : form.ImageList1) {
        EXPECT_FALSE(icon.pixmap(16, 16).isNull());
    }

    QStringList menus;
    for (QAction* menu : form.menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, QStringList({"&File", "&View", "&Request", "&Help"}));
    EXPECT_EQ(Captions(form.menuBar()->actions()[0]->menu()->actions()),
              QStringList({"Open Folder", "|", "Open Demo Project", "Reset Demo Project...", "|",
                           "New .rest File", "Recent Folders", "|", "&Exit"}));
    EXPECT_FALSE(form.MenuItemRecent->isEnabled());
    EXPECT_EQ(Captions(form.PopupMenuTree->actions()),
              QStringList({"New Folder", "New .rest File", "New .http File", "Duplicate", "Rename",
                           "Delete", "|", "Open in File Manager", "Refresh"}));

    // Keeps separators and actions that have text, dropping text-less tool bar entries, so only
    // the buttons and separators are compared.
    QList<QAction*> buttons;
    for (QAction* action : form.ToolBar1->actions()) {
        if (action->isSeparator() || !action->text().isEmpty()) {
            buttons << action;
        }
    }
    EXPECT_EQ(Captions(buttons),
              QStringList({"Open Folder", "Refresh", "New .rest File", "Send", "Cancel",
                           "Copy Result", "Rename", "Duplicate", "Delete", "|", "&Exit"}));
}

// SetBusy(true) shows a 120-pixel progress bar, disables Send and enables Cancel; SetBusy(false)
// reverses all three. geometry().right() is x plus width minus 1, hence the +1; so at any width
// the bar ends 8 pixels before the status bar's right edge.
TEST_F(MainForm, BusyIndicatorStaysAtTheRightEnd) {
    TForm1& form = CreateWindow();
    form.show();
    form.SetBusy(true);
    EXPECT_TRUE(form.ProgressBar->isVisibleTo(&form));
    EXPECT_FALSE(form.actSend->isEnabled());
    EXPECT_TRUE(form.actCancel->isEnabled());
    for (int width : {1200, 1500}) {
        form.resize(width, 750);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.ProgressBar->geometry().right() + 1, form.StatusBar1->width() - 8);
        EXPECT_EQ(form.ProgressBar->width(), 120);
    }
    form.SetBusy(false);
    EXPECT_FALSE(form.ProgressBar->isVisibleTo(&form));
    EXPECT_TRUE(form.actSend->isEnabled());
    EXPECT_FALSE(form.actCancel->isEnabled());
}

// Copying an empty result puts an empty text on the clipboard and still reports it as copied. A
// real result is copied with its CR LF endings intact.
TEST_F(MainForm, CopyResultPutsTheResultOnTheClipboard) {
    TForm1& form = CreateWindow();
    form.actCopyResult->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(form.StatusText(), "Result copied to clipboard");

    form.SynEditResult->SetTextBytes("HTTP 200\r\n\r\nX: 1\r\n\r\n--- Body ---\r\n\r\n{}\r\n");
    form.actCopyResult->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "HTTP 200\r\n\r\nX: 1\r\n\r\n--- Body ---\r\n\r\n{}\r\n");
}

// Guarded catches the exception and shows its message with a period added where one is missing.
// "Disk on fire" becomes "Disk on fire." while "Already a sentence." is not given a second one.
// The AbortAnswers value false means OK and continues; true means Abort and is counted in
// KillCount.
TEST_F(MainForm, UncaughtErrorsAskOkOrAbort) {
    TForm1& form = CreateWindow();
    Dialogs.AbortAnswers = {false, true};
    form.Guarded([] { throw std::runtime_error("Disk on fire"); });
    EXPECT_EQ(Dialogs.KillCount, 0);
    form.Guarded([] { throw std::runtime_error("Already a sentence."); });
    EXPECT_EQ(Dialogs.KillCount, 1);

    auto texts = Dialogs.Texts(ScriptedDialogs::Kind::UncaughtError);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Disk on fire.\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                        "Press Abort to kill the program.");
    EXPECT_TRUE(texts[1].startsWith("Already a sentence.\r\n\r\n"));
    // The dialog title is the application name.
    EXPECT_EQ(Dialogs.Log[0].title, QCoreApplication::applicationName());
}

// The Exit menu item and actExit each hide the window.
TEST_F(MainForm, ExitClosesTheWindow) {
    TForm1& form = CreateWindow();
    form.show();
    form.MenuItemExit->trigger();
    EXPECT_FALSE(form.isVisible());
    form.show();
    form.actExit->trigger();
    EXPECT_FALSE(form.isVisible());
}

// Find opens the bar on the result editor when the request editor does not have the keyboard.
// Setting a pattern selects its match.
TEST_F(MainForm, FindOpensTheFindBarForTheResultUnlessTheRequestHasTheKeyboard) {
    TForm1& form = StartWindow();
    form.SynEditResult->SetTextBytes("HTTP 200\r\n\r\n--- Body ---\r\n\r\nneedle\r\n");

    form.actFind->trigger();

    EXPECT_TRUE(form.FindBar1->isVisible());
    EXPECT_EQ(form.FindBar1->Editor(), form.SynEditResult);
    form.FindBar1->SetPattern("needle");
    EXPECT_EQ(form.SynEditResult->selectedText(), "needle");
}

// A folder path opens as the root. A request file opens its parent folder and selects the file. A
// missing path shows a message and falls back to the most recent folder.
TEST_F(MainForm, APathFromTheCommandLineOpensItsFolderAndSelectsARequestFile) {
    const std::filesystem::path project = Folder("project");
    WriteFile(project / "users" / "list.rest", "GET http://127.0.0.1/users\r\n");
    struct Case {
        std::filesystem::path start;
        QString root;
        QString file;
        std::vector<QString> messages;
    };
    // The cases must run in this order, because the third relies on the folder the second one
    // opened.
    const Case cases[] = {
        {project, Q(project), "", {}},
        {project / "users" / "list.rest",
         Q(project / "users"),
         Q(project / "users" / "list.rest"),
         {}},
        // The window starts as usual: with the most recent folder, opened by the case before.
        {project / "missing.rest",
         Q(project / "users"),
         "",
         {"No such folder or request file: " + Q(project / "missing.rest")}},
    };
    for (const Case& c : cases) {
        // Clears the log so each case's messages are compared alone.
        Dialogs.Log.clear();
        CreateWindow().StartPath = Q(c.start);
        Form->show();

        EXPECT_EQ(Form->RootFolder, c.root) << c.start;
        EXPECT_EQ(Form->CurrentFile, c.file) << c.start;
        EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Message), c.messages) << c.start;
        // Closes each window so the next case starts a fresh one.
        CloseWindow();
    }
}

} // namespace
