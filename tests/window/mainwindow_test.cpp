#include "editor/codeeditor.h"
#include "editor/findbar.h"
#include "support/windowfixture.h"
#include "window/commandaction.h"
#include "window/guard.h"
#include "window/mainwindow.h"
#include "window/resultstack.h"
#include "window/statusarea.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QSet>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QStringList Captions(const QList<QAction*>& actions) {
    QStringList captions;
    for (QAction* action : actions) {
        captions << (action->isSeparator() ? QStringLiteral("|") : action->text());
    }
    return captions;
}

// Each test runs with its per-user folder and program folder inside a temporary folder.
using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, StartsWithTheExampleRequestWhenNoFolderOpens) {
    CreateWindow();
    EXPECT_EQ(Window->windowTitle(), "Korvane v1.0.0");
    EXPECT_EQ(StatusText(), "Ready");
    EXPECT_FALSE(Action("request_send")->isEnabled());

    Window->show();
    EXPECT_EQ(std::string(Editor()->TextBytes()),
              "GET https://httpbin.org/get?source=Korvane&ssl=true\r\n"
              "Accept: application/json\r\n"
              "User-Agent: Korvane/1.0.0");
    int line = -1;
    int index = -1;
    Editor()->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(StatusText(), "Example request ready - press F5 to send");
    EXPECT_TRUE(Action("request_send")->isEnabled());
    EXPECT_EQ(Window->windowTitle(), "Korvane v1.0.0");
    EXPECT_TRUE(ResultView()->isReadOnly());
    EXPECT_FALSE(Editor()->isReadOnly());
    // The only dialog is the one about the missing demo template.
    EXPECT_EQ(Dialogs.Log.size(), 1u);
}

TEST_F(MainWindowTest, HasTheActionsMenusAndToolBarOfTheLayout) {
    CreateWindow();
    struct ActionRow {
        QAction* action;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
        bool enabled;
    };
    const ActionRow rows[] = {
        {Action("file_open_folder"), "&Open Folder", "Open REST project folder",
         QKeySequence("Ctrl+O"), true},
        {Action("file_open_demo_project"),
         "Open &Demo Project",
         "Open the writable demo project",
         {},
         true},
        {Action("file_reset_demo_project"),
         "Re&set Demo Project...",
         "Restore the demo project to its original state",
         {},
         true},
        {Action("project_refresh"), "&Refresh", "Reload tree", QKeySequence(Qt::Key_F9), false},
        {Action("request_send"), "&Send", "Send request", QKeySequence(Qt::Key_F5), false},
        {Action("request_cancel"), "&Cancel", "Cancel the running request",
         QKeySequence(Qt::Key_Escape), false},
        {Action("project_new_rest_file"), "&New .rest File", "Create new REST file",
         QKeySequence("Ctrl+N"), false},
        {Action("answer_save_as"), "Save &Answer As...",
         "Save the answer's body exactly as received", QKeySequence("Ctrl+Shift+S"), true},
        {Action("answer_copy_result"), "Copy &Result", "Copy result to clipboard",
         QKeySequence(QStringLiteral("Ctrl+Shift+C")), true},
        {Action("help_contents"), "&Help Contents", "Open the Korvane help",
         QKeySequence(Qt::Key_F1), true},
        {Action("help_check_for_updates"),
         "Check for &updates...",
         "Check for application updates",
         {},
         true},
        {Action("help_about"), "&About...", "About Korvane", {}, true},
        {Action("project_new_folder"), "New &Folder", "Create new folder", {}, false},
        {Action("project_rename"), "Rena&me", "Rename file or folder", QKeySequence(Qt::Key_F2),
         false},
        {Action("project_delete"), "De&lete", "Delete file or folder",
         QKeySequence(QKeySequence::Delete), false},
        {Action("project_duplicate"), "&Duplicate", "Duplicate file", {}, false},
        {Action("project_open_in_file_manager"),
         "&Open in File Manager",
         "Open the selected folder in the file manager",
         {},
         false},
        {Action("file_exit"), "&Exit", "Exit", {}, true},
    };
    for (const ActionRow& row : rows) {
        EXPECT_EQ(row.action->text(), row.caption);
        EXPECT_EQ(row.action->toolTip(), row.hint) << row.caption;
        EXPECT_EQ(row.action->shortcut(), row.shortcut) << row.caption;
        EXPECT_EQ(row.action->isEnabled(), row.enabled) << row.caption;
    }
    EXPECT_EQ(Action("project_rename")->shortcutContext(), Qt::WidgetShortcut)
        << "F2 belongs to the tree";
    EXPECT_EQ(Action("project_delete")->shortcutContext(), Qt::WidgetShortcut)
        << "the editors keep Delete";
    EXPECT_TRUE(Tree()->actions().contains(Action("project_rename")));
    EXPECT_TRUE(Tree()->actions().contains(Action("project_delete")));
    for (const char* icon :
         {"about", "cancel", "copy", "delete", "duplicate", "exit", "folder", "new-file",
          "open-folder", "refresh", "rename", "request-file", "send", "korvane"}) {
        EXPECT_FALSE(ProgramIcon(icon).pixmap(16, 16).isNull()) << icon;
    }

    QStringList menus;
    for (QAction* menu : Window->menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus, QStringList({"&File", "&View", "&Request", "&Help"}));
    EXPECT_EQ(Captions(Window->menuBar()->actions()[0]->menu()->actions()),
              QStringList({"&Open Folder", "|", "Open &Demo Project", "Re&set Demo Project...", "|",
                           "&New .rest File", "New .&http File", "Recent &Folders", "|",
                           "&Import...", "|", "&Exit"}));
    EXPECT_FALSE(Find<QMenu>("recent_folders_menu")->isEnabled());
    EXPECT_EQ(Captions(Find<QMenu>("project_context_menu")->actions()),
              QStringList({"New &Folder", "&New .rest File", "New .&http File", "&Duplicate",
                           "Rena&me", "De&lete", "|", "&Open in File Manager", "&Refresh"}));

    QList<QAction*> buttons;
    for (QAction* action : Find<QToolBar>("main_tool_bar")->actions()) {
        if (action->isSeparator() || !action->text().isEmpty()) {
            buttons << action;
        }
    }
    EXPECT_EQ(Captions(buttons),
              QStringList({"&Open Folder", "&Refresh", "&New .rest File", "&Send", "&Cancel",
                           "Copy &Result", "Rena&me", "&Duplicate", "De&lete"}));
}

TEST_F(MainWindowTest, EveryMenuItemHasAKeyOfItsOwnInItsMenu) {
    CreateWindow();
    QList<QMenu*> menus{Find<QMenu>("project_context_menu")};
    for (QAction* menu : Window->menuBar()->actions()) {
        menus << menu->menu();
    }
    for (const QMenu* menu : menus) {
        QSet<QChar> keys;
        for (const QAction* item : menu->actions()) {
            if (item->isSeparator()) {
                continue;
            }
            const QString caption = item->text();
            const qsizetype marker = caption.indexOf(QLatin1Char('&'));
            ASSERT_GE(marker, 0) << caption.toStdString();
            const QChar key = caption.at(marker + 1).toLower();
            EXPECT_FALSE(keys.contains(key))
                << caption.toStdString() << " in " << menu->title().toStdString();
            keys.insert(key);
        }
    }
}

TEST(StatusAreaTest, TheBusyIndicatorStaysAtTheRightEnd) {
    QMainWindow window;
    auto* status = new StatusArea;
    window.setStatusBar(status);
    window.show();
    auto* busy = status->findChild<QProgressBar*>("status_busy");
    ASSERT_NE(busy, nullptr);
    status->ShowBusy(true);
    EXPECT_TRUE(busy->isVisibleTo(&window));
    for (int width : {1200, 1500}) {
        window.resize(width, 750);
        QCoreApplication::processEvents();
        EXPECT_EQ(busy->geometry().right() + 1, status->width() - 8);
        EXPECT_EQ(busy->width(), 120);
    }
    status->ShowBusy(false);
    EXPECT_FALSE(busy->isVisibleTo(&window));

    // The outcome field grows with its text, from nothing, and stays left of the indicator.
    auto* outcome = status->findChild<QLabel*>("status_outcome");
    status->ShowOutcome("failed \u00B7 2.0 ms", "#cc0000");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_GE(outcome->width(), outcome->sizeHint().width());
    EXPECT_LT(outcome->geometry().right(), busy->geometry().left());
}

TEST(StatusAreaTest, AnOutcomeGivenWhileARequestRunsShowsWhenItEnds) {
    StatusArea status;
    auto* outcome = status.findChild<QLabel*>("status_outcome");
    ASSERT_NE(outcome, nullptr);
    status.ShowBusy(true);
    status.ShowOutcome("200 OK", "#2e7d32");
    EXPECT_NE(outcome->text(), "200 OK") << "the field counts the running request's seconds";
    status.ShowBusy(false);
    EXPECT_EQ(outcome->text(), "200 OK");
    EXPECT_EQ(outcome->styleSheet(), "color: #2e7d32;");
}

TEST_F(MainWindowTest, CopyResultPutsTheResultOnTheClipboard) {
    CreateWindow();
    Action("answer_copy_result")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "");
    EXPECT_EQ(StatusText(), "Result copied to clipboard");

    ResultView()->SetTextBytes("HTTP 200\r\n\r\nX: 1\r\n\r\n--- Body ---\r\n\r\n{}\r\n");
    Action("answer_copy_result")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              "HTTP 200\r\n\r\nX: 1\r\n\r\n--- Body ---\r\n\r\n{}\r\n");
}

TEST(GuardTest, UncaughtErrorsAskOkOrAbort) {
    ScriptedDialogs Dialogs;
    Dialogs.AbortAnswers = {false, true};
    RunGuarded(Dialogs, [] { throw std::runtime_error("Disk on fire"); });
    EXPECT_EQ(Dialogs.KillCount, 0);
    RunGuarded(Dialogs, [] { throw std::runtime_error("Already a sentence."); });
    EXPECT_EQ(Dialogs.KillCount, 1);

    auto texts = Dialogs.Texts(ScriptedDialogs::Kind::UncaughtError);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "Disk on fire.\r\n\r\nPress OK to ignore and risk data corruption.\r\n"
                        "Press Abort to kill the program.");
    EXPECT_TRUE(texts[1].startsWith("Already a sentence.\r\n\r\n"));
    EXPECT_EQ(Dialogs.Log[0].title, QCoreApplication::applicationName());
}

TEST_F(MainWindowTest, ExitClosesTheWindow) {
    CreateWindow();
    Window->show();
    Action("file_exit")->trigger();
    EXPECT_FALSE(Window->isVisible());
}

TEST_F(MainWindowTest, FindOpensTheFindBarForTheResultUnlessTheRequestHasTheKeyboard) {
    StartWindow();
    ResultView()->SetTextBytes("HTTP 200\r\n\r\n--- Body ---\r\n\r\nneedle\r\n");

    Action("view_find")->trigger();

    EXPECT_TRUE(Window->findChild<FindBar*>()->isVisible());
    EXPECT_EQ(Window->findChild<FindBar*>()->Editor(), ResultView());
    Window->findChild<FindBar*>()->SetPattern("needle");
    EXPECT_EQ(ResultView()->selectedText(), "needle");
}

TEST_F(MainWindowTest, TheKeyboardGoesRoundThePanesAndJumpsToEach) {
    StartWindow();
    QApplication::setActiveWindow(Window.get());
    const QWidget* tree = Tree();
    const QWidget* request = Editor();
    const QWidget* result = ResultView();
    const QWidget* exchange = Answers().ExchangeView();
    const auto keyboardAt = [] { return QApplication::focusWidget(); };

    Action("view_focus_tree")->trigger();
    EXPECT_EQ(keyboardAt(), tree);
    const QWidget* ring[] = {request, result, exchange, tree, request};
    for (const QWidget* next : ring) {
        Action("view_next_pane")->trigger();
        EXPECT_EQ(keyboardAt(), next);
    }
    Action("view_previous_pane")->trigger();
    EXPECT_EQ(keyboardAt(), tree);
    Action("view_focus_answer")->trigger();
    EXPECT_EQ(keyboardAt(), result);
    Action("view_focus_request")->trigger();
    EXPECT_EQ(keyboardAt(), request);
    EXPECT_EQ(Action("view_next_pane")->shortcuts(),
              (QList<QKeySequence>{QKeySequence("F6"), QKeySequence("Ctrl+Tab")}));
    EXPECT_EQ(Action("view_previous_pane")->shortcuts(),
              (QList<QKeySequence>{QKeySequence("Shift+F6"), QKeySequence("Ctrl+Shift+Tab")}));

    auto* tabs = Find<QTabWidget>("answer_tabs");
    Action("answer_show_exchange")->trigger();
    EXPECT_EQ(tabs->currentWidget(), exchange);
    Action("answer_show_exchange")->trigger();
    EXPECT_EQ(tabs->currentWidget(), Answers().ResultTab()) << "Ctrl+E goes back to the result";
}

TEST_F(MainWindowTest, TheSplitIsTheUsersOwnAfterARestartAndASmallWindowSharesTheHeight) {
    StartWindow();
    auto* requestAndAnswer = Find<QSplitter>("request_splitter");
    requestAndAnswer->setSizes({200, 500});
    Find<QSplitter>("project_splitter")->setSizes({400, 700});
    const QList<int> split = requestAndAnswer->sizes();
    CloseWindow();

    StartWindow();
    EXPECT_EQ(Find<QSplitter>("request_splitter")->sizes(), split);
    EXPECT_EQ(Find<QSplitter>("project_splitter")->sizes().front(), 400);

    const QList<int> before = Find<QSplitter>("request_splitter")->sizes();
    Window->resize(800, 600);
    QCoreApplication::processEvents();
    const QList<int> after = Find<QSplitter>("request_splitter")->sizes();
    EXPECT_LT(after[0], before[0]) << "the request gives some of its height";
    EXPECT_LT(after[1], before[1]);
}

TEST_F(MainWindowTest, APathFromTheCommandLineOpensItsFolderAndSelectsARequestFile) {
    const std::filesystem::path project = Folder("project");
    WriteFile(project / "users" / "list.rest", "GET http://127.0.0.1/users\r\n");
    struct Case {
        std::filesystem::path start;
        QString root;
        QString file;
        std::vector<QString> messages;
    };
    const Case cases[] = {
        {project, Q(project), "", {}},
        {project / "users" / "list.rest",
         Q(project / "users"),
         Q(project / "users" / "list.rest"),
         {}},
        // The window starts as usual: with the most recent folder, opened by the case before,
        // and the file left open there.
        {project / "missing.rest",
         Q(project / "users"),
         Q(project / "users" / "list.rest"),
         {"No such folder or request file: " + Q(project / "missing.rest")}},
    };
    for (const Case& c : cases) {
        Dialogs.Log.clear();
        CreateWindow().SetStartPath(Q(c.start));
        Window->show();

        EXPECT_EQ(Projects().Folder(), c.root) << c.start;
        EXPECT_EQ(Requests().Path(), c.file) << c.start;
        EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Message), c.messages) << c.start;
        CloseWindow();
    }
}

} // namespace
