#include "support/windowfixture.h"

#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

using DemoProjectWindow = WindowTest;

TEST_F(DemoProjectWindow, FirstStartOpensTheDemoCopyAndListsIt) {
    WriteDemoTemplate();
    TForm1& form = StartWindow();

    EXPECT_TRUE(Dialogs.Log.empty());
    EXPECT_EQ(form.RootFolder, Q(DemoFolder));
    EXPECT_EQ(form.StatusText(), "Opened: " + Q(DemoFolder));
    EXPECT_TRUE(form.SynEditSend->IsEmpty());
    EXPECT_EQ(ReadBytes(DemoFolder / "More" / "Deeper" / "put.rest"),
              "PUT https://example.test/put\r\n");
    EXPECT_FALSE(fs::exists(DemoFolder / "Empty"))
        << "a template folder without files is not copied";

    ASSERT_EQ(form.TreeView1->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = form.TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), "Demo Project");
    EXPECT_EQ(ChildCaptions(root), (QStringList{"Basics", "More", "post"}));

    EXPECT_TRUE(form.MenuItemRecent->isEnabled());
    EXPECT_EQ(RecentMenuCaptions(), QStringList{Q(DemoFolder)});
    CloseWindow();
    EXPECT_EQ(SettingsText(), "[Recent]\r\nCount=1\r\nFolder0=" + DemoFolder.string() + "\r\n");
}

TEST_F(DemoProjectWindow, AMissingTemplateShowsOneErrorThenTheExampleRequest) {
    TForm1& form = StartWindow();

    EXPECT_EQ(
        Dialogs.Texts(ScriptedDialogs::Kind::Error),
        std::vector<QString>{"Demo project template not found:\r\n" + Q(ProgramFolder / "demo")});
    EXPECT_EQ(Dialogs.Log.size(), 1u);
    EXPECT_TRUE(form.RootFolder.isEmpty());
    EXPECT_TRUE(
        std::string(form.SynEditSend->TextBytes()).starts_with("GET https://httpbin.org/get?"));
    EXPECT_EQ(form.StatusText(), "Example request ready - press F5 to send");
    EXPECT_EQ(form.windowTitle(), form.AppTitle);
    EXPECT_TRUE(form.actSend->isEnabled());
    EXPECT_FALSE(form.MenuItemRecent->isEnabled());
    EXPECT_FALSE(fs::exists(DemoFolder));
}

TEST_F(DemoProjectWindow, TheTemplateOfTheInstalledDataFolderServesToo) {
    WriteFile(InstalledDataFolder / "demo" / "up.rest", "GET https://example.test/up\r\n");
    TForm1& form = StartWindow();
    EXPECT_TRUE(Dialogs.Log.empty());
    EXPECT_EQ(form.RootFolder, Q(DemoFolder));
    EXPECT_TRUE(fs::exists(DemoFolder / "up.rest"));
}

TEST_F(DemoProjectWindow, ResetWhileTheDemoIsOpenDropsTheEditedText) {
    WriteDemoTemplate();
    TForm1& form = StartWindow();
    form.LoadRequestFile(Q(DemoFolder / "post.rest"));
    form.SynEditSend->SetTextBytes("POST https://example.test/edited\r\n");
    WriteFile(DemoFolder / "mine.rest", "GET https://example.test/mine\r\n");

    Dialogs.ConfirmAnswers = {true};
    form.actResetDemoProject->trigger();

    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Confirm),
              std::vector<QString>{"Reset the demo project and discard all changes?"});
    EXPECT_TRUE(Dialogs.Texts(ScriptedDialogs::Kind::Error).empty());
    EXPECT_EQ(ReadBytes(DemoFolder / "post.rest"), "POST https://example.test/post\r\n");
    EXPECT_FALSE(fs::exists(DemoFolder / "mine.rest"));
    EXPECT_TRUE(form.SynEditSend->IsEmpty());
    EXPECT_TRUE(form.CurrentFile.isEmpty());
    EXPECT_EQ(form.RootFolder, Q(DemoFolder));
}

TEST_F(DemoProjectWindow, AnsweringNoToTheResetChangesNothing) {
    WriteDemoTemplate();
    TForm1& form = StartWindow();
    form.LoadRequestFile(Q(DemoFolder / "post.rest"));
    form.SynEditSend->SetTextBytes("POST https://example.test/edited\r\n");

    Dialogs.ConfirmAnswers = {false};
    form.actResetDemoProject->trigger();

    EXPECT_EQ(form.CurrentFile, Q(DemoFolder / "post.rest"));
    EXPECT_EQ(std::string(form.SynEditSend->TextBytes()), "POST https://example.test/edited\r\n");
    EXPECT_EQ(ReadBytes(DemoFolder / "post.rest"), "POST https://example.test/post\r\n");
}

TEST_F(DemoProjectWindow, ResetWhileAnotherProjectIsOpenSavesThatProjectsFile) {
    WriteDemoTemplate();
    TForm1& form = StartWindow();
    const fs::path other = Folder("other");
    WriteFile(other / "a.rest", "GET https://example.test/a\r\n");
    form.OpenFolder(Q(other));
    form.LoadRequestFile(Q(other / "a.rest"));
    form.SynEditSend->SetTextBytes("GET https://example.test/a-edited");

    Dialogs.ConfirmAnswers = {true};
    form.actResetDemoProject->trigger();

    EXPECT_EQ(ReadBytes(other / "a.rest"), "GET https://example.test/a-edited\r\n");
    EXPECT_EQ(form.RootFolder, Q(DemoFolder));
    EXPECT_EQ(RecentMenuCaptions().front(), Q(DemoFolder));
}

TEST_F(DemoProjectWindow, AStaleStagingFolderIsRebuiltByTheNextReset) {
    WriteDemoTemplate();
    TForm1& form = StartWindow();
    const fs::path staging = DemoFolder.string() + ".reset";
    WriteFile(staging / "stale.rest", "GET https://example.test/stale\r\n");

    Dialogs.ConfirmAnswers = {true};
    form.actResetDemoProject->trigger();

    EXPECT_TRUE(Dialogs.Texts(ScriptedDialogs::Kind::Error).empty());
    EXPECT_FALSE(fs::exists(staging));
    EXPECT_FALSE(fs::exists(DemoFolder / "stale.rest"));
    EXPECT_TRUE(fs::exists(DemoFolder / "Basics" / "get.rest"));
}

TEST_F(DemoProjectWindow, OpeningTheDemoAgainKeepsItsEditsAndPutsItFirst) {
    WriteDemoTemplate();
    TForm1& form = StartWindow();
    WriteFile(DemoFolder / "post.rest", "POST https://example.test/mine\r\n");
    const fs::path other = Folder("other");
    form.OpenFolder(Q(other));
    form.RememberRecentFolder(Q(other));

    form.actOpenDemoProject->trigger();

    EXPECT_EQ(form.RootFolder, Q(DemoFolder));
    EXPECT_EQ(ReadBytes(DemoFolder / "post.rest"), "POST https://example.test/mine\r\n");
    EXPECT_EQ(RecentMenuCaptions(), (QStringList{Q(DemoFolder), Q(other)}));
}

} // namespace
