/*
 * Exercises the demo project at window start-up and through the File menu's reset and open
 * actions. Each test writes a template with WriteDemoTemplate or into InstalledDataFolder, starts
 * the window, and checks the copy in DemoFolder, the project tree, the recent-folders menu, the
 * status text and what ScriptedDialogs recorded. Reset asks for confirmation, so tests fill
 * ConfirmAnswers before triggering it. A staging folder named after DemoFolder with a ".reset"
 * suffix must not survive a reset.
 */
#include "support/windowfixture.h"

#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

using DemoProjectWindow = WindowTest;

// On first start with a template, no dialog appears, the copy becomes the open project and the
// editor stays empty.
TEST_F(DemoProjectWindow, FirstStartOpensTheDemoCopyAndListsIt) {
    WriteDemoTemplate();
    StartWindow();

    EXPECT_TRUE(Dialogs.Log.empty());
    EXPECT_EQ(Projects().Folder(), Q(DemoFolder));
    EXPECT_EQ(StatusText(), "Opened: " + Q(DemoFolder));
    EXPECT_TRUE(Editor()->IsEmpty());
    // The nested More/Deeper path shows that the copy goes into subfolders and keeps the bytes,
    // CRLF included.
    EXPECT_EQ(ReadBytes(DemoFolder / "More" / "Deeper" / "put.rest"),
              "PUT https://example.test/put\r\n");
    EXPECT_FALSE(fs::exists(DemoFolder / "Empty"))
        << "a template folder without files is not copied";

    ASSERT_EQ(Tree()->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = Tree()->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Demo Project");
    // Folders come before files, and captions drop the .rest extension.
    EXPECT_EQ(ChildCaptions(root), (QStringList{"Basics", "More", "post"}));

    EXPECT_TRUE(Find<QMenu>("recent_folders_menu")->isEnabled());
    EXPECT_EQ(RecentMenuCaptions(), QStringList{Q(DemoFolder)});
    CloseWindow();
    // After closing, the settings text holds only the one recent folder, with CRLF line ends.
    EXPECT_EQ(SettingsTextBeforeWindow(),
              "[Recent]\r\nCount=1\r\nFolder0=" + DemoFolder.string() + "\r\n");
}

// With no template anywhere, start-up shows exactly one error naming the program folder's demo
// path and opens no project. The editor then holds an example GET request, sending is enabled, the
// recent menu is disabled and no demo copy is made.
TEST_F(DemoProjectWindow, AMissingTemplateShowsOneErrorThenTheExampleRequest) {
    StartWindow();

    EXPECT_EQ(
        Dialogs.Texts(ScriptedDialogs::Kind::Error),
        std::vector<QString>{"Demo project template not found:\r\n" + Q(ProgramFolder / "demo")});
    EXPECT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_TRUE(Projects().Folder().isEmpty());
    EXPECT_TRUE(std::string(Editor()->TextBytes()).starts_with("GET https://httpbin.org/get?"));
    EXPECT_EQ(StatusText(), "Example request ready - press F5 to send");
    EXPECT_EQ(Window->windowTitle(), "Korvane v1.0.0");
    EXPECT_TRUE(Action("request_send")->isEnabled());
    EXPECT_FALSE(Find<QMenu>("recent_folders_menu")->isEnabled());
    EXPECT_FALSE(fs::exists(DemoFolder));
}

// The template may come from InstalledDataFolder/demo instead of the program folder, and the copy
// still lands in DemoFolder.
TEST_F(DemoProjectWindow, TheTemplateOfTheInstalledDataFolderServesToo) {
    WriteFile(InstalledDataFolder / "demo" / "up.rest", "GET https://example.test/up\r\n");
    StartWindow();
    EXPECT_TRUE(Dialogs.Log.empty());
    EXPECT_EQ(Projects().Folder(), Q(DemoFolder));
    EXPECT_TRUE(fs::exists(DemoFolder / "up.rest"));
}

// Reset throws away both the unsaved editor text and any file added to the copy, restores
// post.rest to the template bytes and closes the open request.
TEST_F(DemoProjectWindow, ResetWhileTheDemoIsOpenDropsTheEditedText) {
    WriteDemoTemplate();
    StartWindow();
    Requests().Open(Q(DemoFolder / "post.rest"));
    Editor()->SetTextBytes("POST https://example.test/edited\r\n");
    WriteFile(DemoFolder / "mine.rest", "GET https://example.test/mine\r\n");

    // The single true answer goes to the reset's one confirmation, whose wording is checked below.
    Dialogs.ConfirmAnswers = {true};
    Action("file_reset_demo_project")->trigger();

    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Confirm),
              std::vector<QString>{"Reset the demo project and discard all changes?"});
    EXPECT_TRUE(Dialogs.Texts(ScriptedDialogs::Kind::Error).empty());
    EXPECT_EQ(ReadBytes(DemoFolder / "post.rest"), "POST https://example.test/post\r\n");
    EXPECT_FALSE(fs::exists(DemoFolder / "mine.rest"));
    EXPECT_TRUE(Editor()->IsEmpty());
    EXPECT_TRUE(Requests().Path().isEmpty());
    EXPECT_EQ(Projects().Folder(), Q(DemoFolder));
}

// Refusing the confirmation leaves the open path, the unsaved editor text and the file on disk as
// they were.
TEST_F(DemoProjectWindow, AnsweringNoToTheResetChangesNothing) {
    WriteDemoTemplate();
    StartWindow();
    Requests().Open(Q(DemoFolder / "post.rest"));
    Editor()->SetTextBytes("POST https://example.test/edited\r\n");

    Dialogs.ConfirmAnswers = {false};
    Action("file_reset_demo_project")->trigger();

    EXPECT_EQ(Requests().Path(), Q(DemoFolder / "post.rest"));
    EXPECT_EQ(std::string(Editor()->TextBytes()), "POST https://example.test/edited\r\n");
    EXPECT_EQ(ReadBytes(DemoFolder / "post.rest"), "POST https://example.test/post\r\n");
}

// When another project is open, its edited file is saved before the demo is reset and opened, and
// the demo becomes the first recent folder.
TEST_F(DemoProjectWindow, ResetWhileAnotherProjectIsOpenSavesThatProjectsFile) {
    WriteDemoTemplate();
    StartWindow();
    const fs::path other = Folder("other");
    WriteFile(other / "a.rest", "GET https://example.test/a\r\n");
    Window->OpenFolder(Q(other));
    Requests().Open(Q(other / "a.rest"));
    // The edit has no line end, so the "\r\n" expected on disk shows that the save appends one.
    Editor()->SetTextBytes("GET https://example.test/a-edited");

    Dialogs.ConfirmAnswers = {true};
    Action("file_reset_demo_project")->trigger();

    EXPECT_EQ(ReadBytes(other / "a.rest"), "GET https://example.test/a-edited\r\n");
    EXPECT_EQ(Projects().Folder(), Q(DemoFolder));
    EXPECT_EQ(RecentMenuCaptions().front(), Q(DemoFolder));
}

// Files in a leftover staging folder must not reach the demo: after the reset the staging folder
// is gone, its file is absent and the template files are back.
TEST_F(DemoProjectWindow, AStaleStagingFolderIsRebuiltByTheNextReset) {
    WriteDemoTemplate();
    StartWindow();
    const fs::path staging = DemoFolder.string() + ".reset";
    WriteFile(staging / "stale.rest", "GET https://example.test/stale\r\n");

    Dialogs.ConfirmAnswers = {true};
    Action("file_reset_demo_project")->trigger();

    EXPECT_TRUE(Dialogs.Texts(ScriptedDialogs::Kind::Error).empty());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(DemoFolder / "stale.rest"));
    EXPECT_TRUE(fs::exists(DemoFolder / "Basics" / "get.rest"));
}

// Opening the demo again from the menu does not recopy the template, so the edit on disk survives,
// and the demo moves ahead of the other folder in the recent list.
TEST_F(DemoProjectWindow, OpeningTheDemoAgainKeepsItsEditsAndPutsItFirst) {
    WriteDemoTemplate();
    StartWindow();
    WriteFile(DemoFolder / "post.rest", "POST https://example.test/mine\r\n");
    const fs::path other = Folder("other");
    // FolderAnswers is what the open-folder dialog returns.
    Dialogs.FolderAnswers = {Q(other)};
    Action("file_open_folder")->trigger();

    Action("file_open_demo_project")->trigger();

    EXPECT_EQ(Projects().Folder(), Q(DemoFolder));
    EXPECT_EQ(ReadBytes(DemoFolder / "post.rest"), "POST https://example.test/mine\r\n");
    EXPECT_EQ(RecentMenuCaptions(), (QStringList{Q(DemoFolder), Q(other)}));
}

} // namespace
