#include "support/windowfixture.h"

namespace fs = std::filesystem;

namespace {

class RecentFoldersWindow : public WindowTest {
protected:
    void WriteRecentFolders(const std::vector<fs::path>& folders) {
        std::string text = "[Recent]\r\nCount=" + std::to_string(folders.size()) + "\r\n";
        for (std::size_t index = 0; index < folders.size(); ++index) {
            text += "Folder" + std::to_string(index) + "=" + folders[index].string() + "\r\n";
        }
        WriteSettings(text);
    }
    QAction* RecentItem(int index) {
        return Find<QMenu>("recent_folders_menu")->actions().at(index);
    }
};

TEST_F(RecentFoldersWindow, StartOpensTheMostRecentFolderThatStillExists) {
    WriteDemoTemplate();
    const fs::path gone = Temp.Path() / "gone";
    const fs::path second = Folder("second");
    const fs::path third = Folder("third");
    WriteRecentFolders({gone, second, third});
    StartWindow();

    EXPECT_TRUE(Dialogs.Log.empty());
    EXPECT_EQ(Projects().Folder(), Q(second));
    EXPECT_EQ(StatusText(), "Opened: " + Q(second));
    EXPECT_EQ(RecentMenuCaptions(), (QStringList{Q(second), Q(third)}));
    EXPECT_FALSE(fs::exists(DemoFolder)) << "the demo project is only for a start without a folder";
}

TEST_F(RecentFoldersWindow, ClickingAnItemOpensItsFolderAndMovesItFirst) {
    const fs::path first = Folder("first");
    const fs::path ampersand = Folder("R&D");
    const fs::path third = Folder("third");
    WriteRecentFolders({first, ampersand, third});
    StartWindow();
    EXPECT_EQ(RecentMenuCaptions(), (QStringList{Q(first), Q(Temp.Path() / "R&&D"), Q(third)}));

    RecentItem(2)->trigger();

    EXPECT_EQ(Projects().Folder(), Q(third));
    EXPECT_EQ(RecentMenuCaptions(), (QStringList{Q(third), Q(first), Q(Temp.Path() / "R&&D")}));

    RecentItem(2)->trigger();
    EXPECT_EQ(Projects().Folder(), Q(ampersand)) << "the caption's && stands for one &";
}

TEST_F(RecentFoldersWindow, AFolderThatVanishedIsReportedAndLeavesTheList) {
    const fs::path first = Folder("first");
    const fs::path second = Folder("second");
    WriteRecentFolders({first, second});
    StartWindow();
    fs::remove(second);

    RecentItem(1)->trigger();

    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::Message),
              std::vector<QString>{"Folder no longer exists:\r\n" + Q(second)});
    EXPECT_EQ(Projects().Folder(), Q(first));
    EXPECT_EQ(RecentMenuCaptions(), QStringList{Q(first)});
    CloseWindow();
    EXPECT_EQ(SettingsTextBeforeWindow(), "[Recent]\r\nCount=1\r\nFolder0=" + first.string() +
                                              "\r\nFolder1=" + second.string() + "\r\n");
}

TEST_F(RecentFoldersWindow, OpenFolderPutsTheChosenFolderFirstAndEnablesTheMenu) {
    StartWindow();
    ASSERT_FALSE(Find<QMenu>("recent_folders_menu")->isEnabled());
    const fs::path chosen = Folder("chosen");

    Dialogs.FolderAnswers = {Q(chosen), std::nullopt};
    Action("file_open_folder")->trigger();
    Action("file_open_folder")->trigger();

    EXPECT_TRUE(Find<QMenu>("recent_folders_menu")->isEnabled());
    EXPECT_EQ(RecentMenuCaptions(), QStringList{Q(chosen)});
}

TEST_F(RecentFoldersWindow, AHandEditedLongerListIsShownWhole) {
    std::vector<fs::path> folders;
    for (int index = 0; index < 12; ++index) {
        folders.push_back(Folder("f" + std::to_string(index)));
    }
    WriteRecentFolders(folders);
    StartWindow();
    EXPECT_EQ(Find<QMenu>("recent_folders_menu")->actions().size(), 12);

    Dialogs.FolderAnswers = {Q(Folder("new"))};
    Action("file_open_folder")->trigger();
    EXPECT_EQ(Find<QMenu>("recent_folders_menu")->actions().size(), 10);
}

TEST_F(RecentFoldersWindow, SettingsThatCannotBeReadGoToTheGeneralErrorHandler) {
    WriteDemoTemplate();
    fs::create_directories(Temp.Path() / "appdata" / "Korvane" / "settings.ini");
    Dialogs.AbortAnswers = {false};
    StartWindow();

    EXPECT_EQ(Dialogs.Texts(ScriptedDialogs::Kind::UncaughtError).size(), 1u);
    EXPECT_EQ(Projects().Folder(), Q(DemoFolder)) << "the start goes on with an empty list";
}

TEST_F(RecentFoldersWindow, SettingsThatCannotBeWrittenAtTheEndAreReportedAndTheWindowEnds) {
    WriteDemoTemplate();
    StartWindow();
    fs::create_directories(Temp.Path() / "appdata" / "Korvane" / "settings.ini");

    CloseWindow();

    const std::vector<QString> errors = Dialogs.Texts(ScriptedDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith("Could not save the settings:\r\n"))
        << errors[0].toStdString();
    EXPECT_TRUE(Dialogs.Texts(ScriptedDialogs::Kind::UncaughtError).empty());
}

} // namespace
