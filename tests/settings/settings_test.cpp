#include "settings/settings.h"

#include "settings/userfolders.h"
#include "support/filesizelimit.h"
#include "support/tempfolder.h"
#include "text/textcase.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    // Makes the folder and returns its path as the list keeps it.
    std::string Folder(const std::string& name) {
        fs::create_directories(Temp.Path() / name);
        return (Temp.Path() / name).string();
    }
    void WriteSettings(const std::string& text) {
        WriteFile(AppSettings::SettingsFileName(), text);
    }
    std::string SettingsText() { return ReadBytes(AppSettings::SettingsFileName()); }

    TempFolder Temp;
    ScopedEnvironment AppData{"APPDATA", (Temp.Path() / "appdata").string()};
    AppSettings Settings;
};

TEST(UserFolder, FollowsAppDataElseTheConfigurationFolder) {
    const struct {
        std::optional<std::string> appData, configHome, home;
        const char* expected;
    } cases[] = {
        {"/data/app", "/cfg", "/home/u", "/data/app/Korvane"},
        {"/data/app/", std::nullopt, "/home/u", "/data/app/Korvane"},
        {"", "/cfg", "/home/u", "/cfg/Korvane"},
        {std::nullopt, "/cfg", "/home/u", "/cfg/Korvane"},
        {std::nullopt, "", "/home/u", "/home/u/.config/Korvane"},
        {std::nullopt, "relative/cfg", "/home/u", "/home/u/.config/Korvane"},
    };
    for (const auto& testCase : cases) {
        ScopedEnvironment appData("APPDATA", testCase.appData);
        ScopedEnvironment configHome("XDG_CONFIG_HOME", testCase.configHome);
        ScopedEnvironment home("HOME", testCase.home);
        EXPECT_EQ(UserFolder(), testCase.expected) << testCase.expected;
    }
}

TEST(UserDataFolder, FollowsAppDataElseTheDataFolder) {
    const struct {
        std::optional<std::string> appData, dataHome, home;
        const char* expected;
    } cases[] = {
        {"/data/app", "/share", "/home/u", "/data/app/Korvane"},
        {std::nullopt, "/share", "/home/u", "/share/korvane"},
        {"", "", "/home/u", "/home/u/.local/share/korvane"},
        {std::nullopt, "relative/share", "/home/u", "/home/u/.local/share/korvane"},
    };
    for (const auto& testCase : cases) {
        ScopedEnvironment appData("APPDATA", testCase.appData);
        ScopedEnvironment dataHome("XDG_DATA_HOME", testCase.dataHome);
        ScopedEnvironment home("HOME", testCase.home);
        EXPECT_EQ(UserDataFolder(), testCase.expected) << testCase.expected;
    }
}

TEST_F(SettingsTest, SettingsFileLiesInThePerUserFolder) {
    EXPECT_EQ(AppSettings::SettingsFileName(),
              Temp.Path() / "appdata" / "Korvane" / "settings.ini");
}

TEST_F(SettingsTest, SaveCreatesTheFolderAndWritesFourLines) {
    Settings.RecentFolders = {"/p/first", "/p/second"};
    Settings.Save();
    EXPECT_EQ(SettingsText(), "[Recent]\r\nCount=2\r\nFolder0=/p/first\r\nFolder1=/p/second\r\n");
}

TEST_F(SettingsTest, ElevenFoldersLeaveTheTenMostRecent) {
    for (int index = 0; index < 11; ++index) {
        Settings.AddRecentFolder("/p/" + std::to_string(index));
    }
    ASSERT_EQ(Settings.RecentFolders.size(), 10u);
    EXPECT_EQ(Settings.RecentFolders.front(), "/p/10");
    EXPECT_EQ(Settings.RecentFolders.back(), "/p/1");
}

TEST_F(SettingsTest, ReAddingIgnoresCaseAndTakesTheNewSpelling) {
    Settings.RecentFolders = {"/w/one", "/w/two", "/work/api", "/w/three"};
    Settings.AddRecentFolder("/Work/API");
    EXPECT_EQ(Settings.RecentFolders,
              (std::vector<std::string>{"/Work/API", "/w/one", "/w/two", "/w/three"}));

    Settings.AddRecentFolder("/Work/API");
    EXPECT_EQ(Settings.RecentFolders.size(), 4u);
    EXPECT_EQ(Settings.RecentFolders.front(), "/Work/API");

    Settings.AddRecentFolder("/w/\xC3\x84rger"); // Ärger
    Settings.AddRecentFolder("/w/\xC3\xA4rger"); // ärger
    EXPECT_EQ(Settings.RecentFolders.size(), 5u);

    Settings.AddRecentFolder("/w/one/");
    EXPECT_EQ(Settings.RecentFolders.size(), 6u) << "a trailing separator makes another entry";
}

TEST(TextCase, ComparesLettersIgnoringCaseAndInvalidBytesExactly) {
    EXPECT_TRUE(SameTextIgnoringCase("/Work/API", "/work/api"));
    EXPECT_TRUE(SameTextIgnoringCase("\xC3\x84\xC3\x96", "\xC3\xA4\xC3\xB6")); // ÄÖ, äö
    EXPECT_FALSE(SameTextIgnoringCase("/a", "/a/"));
    EXPECT_FALSE(SameTextIgnoringCase("\xC4", "\xC3\xA4")); // a stray byte is no letter
    EXPECT_TRUE(SameTextIgnoringCase("\xC4", "\xC4"));
    EXPECT_TRUE(StartsWithIgnoringCase("/Demo/Sub/", "/demo/"));
    EXPECT_FALSE(StartsWithIgnoringCase("/demo/", "/demo/sub/"));
}

TEST_F(SettingsTest, LoadSkipsAMissingMiddleFolderAndSaveLeavesTheOldKey) {
    const std::string first = Folder("first");
    const std::string third = Folder("third");
    WriteSettings("[Recent]\r\nCount=3\r\nFolder0=" + first + "\r\nFolder1=" +
                  (Temp.Path() / "deleted").string() + "\r\nFolder2=" + third + "\r\n");
    Settings.Load();
    EXPECT_EQ(Settings.RecentFolders, (std::vector<std::string>{first, third}));

    Settings.Save();
    EXPECT_EQ(SettingsText(), "[Recent]\r\nCount=2\r\nFolder0=" + first + "\r\nFolder1=" + third +
                                  "\r\nFolder2=" + third + "\r\n");
}

TEST_F(SettingsTest, LoadTakesALongerHandEditedListAndTheNextAddTrimsIt) {
    std::string text = "[Recent]\r\nCount=12\r\n";
    for (int index = 0; index < 12; ++index) {
        text +=
            "Folder" + std::to_string(index) + "=" + Folder("f" + std::to_string(index)) + "\r\n";
    }
    WriteSettings(text);
    Settings.Load();
    EXPECT_EQ(Settings.RecentFolders.size(), 12u);

    Settings.AddRecentFolder(Folder("new"));
    EXPECT_EQ(Settings.RecentFolders.size(), 10u);
}

TEST_F(SettingsTest, LoadReadsAFixedNumberOfEntriesWhateverCountSays) {
    const std::string first = Folder("first");
    const std::string last = Folder("last");
    const std::string beyond = Folder("beyond");
    const std::string bound = std::to_string(AppSettings::MaxLoadedFolders);
    const std::string lastIndex = std::to_string(AppSettings::MaxLoadedFolders - 1);
    for (const char* count : {"2147483647", "1000000"}) {
        WriteSettings(std::string("[Recent]\r\nCount=") + count + "\r\nFolder0=" + first +
                      "\r\nFolder" + lastIndex + "=" + last + "\r\nFolder" + bound + "=" + beyond +
                      "\r\n");
        Settings.Load();
        EXPECT_EQ(Settings.RecentFolders, (std::vector<std::string>{first, last})) << count;
    }
}

TEST_F(SettingsTest, LoadReadsNothingFromAMissingOrBadList) {
    const std::string folder = Folder("exists");
    const std::string cases[] = {
        "[Recent]\r\nFolder0=" + folder + "\r\n",
        "[Recent]\r\nCount=many\r\nFolder0=" + folder + "\r\n",
        "[Recent]\r\nCount=-1\r\nFolder0=" + folder + "\r\n",
        "[Recent]\r\nCount=2\r\nFolder0=\r\n",
        "[Other]\r\nCount=1\r\nFolder0=" + folder + "\r\n",
    };
    for (const std::string& text : cases) {
        WriteSettings(text);
        Settings.RecentFolders = {"/stale"};
        Settings.Load();
        EXPECT_TRUE(Settings.RecentFolders.empty()) << text;
    }
    fs::remove(AppSettings::SettingsFileName());
    Settings.RecentFolders = {"/stale"};
    Settings.Load();
    EXPECT_TRUE(Settings.RecentFolders.empty());
}

TEST_F(SettingsTest, LoadSkipsAFolderKeyThatNamesAFile) {
    WriteFile(Temp.Path() / "file", "x");
    WriteSettings("[Recent]\r\nCount=1\r\nFolder0=" + (Temp.Path() / "file").string() + "\r\n");
    Settings.Load();
    EXPECT_TRUE(Settings.RecentFolders.empty());
}

TEST_F(SettingsTest, UnknownSectionsCommentsAndByteOrderMarkSurviveASave) {
    WriteSettings("\xEF\xBB\xBF; my notes\r\n[Theme]\r\nName=dark\r\n\r\n[Recent]\r\n"
                  "; the list\r\nCount=0\r\nExtra=1\r\n\r\n[Tail]\r\nx=1\r\n");
    Settings.Load();
    Settings.AddRecentFolder("/p/a");
    Settings.Save();
    EXPECT_EQ(SettingsText(),
              "\xEF\xBB\xBF; my notes\r\n\r\n[Theme]\r\nName=dark\r\n\r\n[Recent]\r\n"
              "; the list\r\nCount=1\r\nExtra=1\r\nFolder0=/p/a\r\n\r\n[Tail]\r\n"
              "x=1\r\n");
}

TEST_F(SettingsTest, FailuresToReadOrWriteTheFileAreThrown) {
    fs::create_directories(AppSettings::SettingsFileName());
    EXPECT_THROW(Settings.Load(), std::runtime_error);
    EXPECT_THROW(Settings.Save(), std::runtime_error);

    ScopedEnvironment appData("APPDATA", (Temp.Path() / "file-in-the-way").string());
    WriteFile(Temp.Path() / "file-in-the-way", "x");
    EXPECT_THROW(Settings.Save(), std::runtime_error);
}

TEST_F(SettingsTest, TheEnvironmentOfEachProjectIsKeptInItsOwnSection) {
    WriteSettings("[Recent]\r\nCount=0\r\n\r\n[Mine]\r\nKeep=1\r\n");
    Settings.ProjectEnvironments = {{"/p/api", "dev"}, {"/p/shop=1", "staging"}};
    Settings.Save();
    EXPECT_EQ(SettingsText(), "[Recent]\r\nCount=0\r\n\r\n[Mine]\r\nKeep=1\r\n\r\n"
                              "[Environments]\r\nCount=2\r\nFolder0=/p/api\r\nEnvironment0=dev\r\n"
                              "Folder1=/p/shop=1\r\nEnvironment1=staging\r\n");

    AppSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.ProjectEnvironments, Settings.ProjectEnvironments);

    WriteSettings("[Environments]\r\nCount=2147483647\r\nFolder0=/p/api\r\nEnvironment0=dev\r\n");
    loaded.Load();
    EXPECT_EQ(loaded.ProjectEnvironments, (std::map<std::string, std::string>{{"/p/api", "dev"}}));
}

TEST_F(SettingsTest, WhereTheUserLeftEachProjectIsKeptInItsOwnSection) {
    Settings.ProjectPlaces = {{"/p/api", {"users/list.rest", {"users", "users/admin"}}},
                              {"/p/shop", {"", {}}}};
    Settings.Save();
    EXPECT_EQ(SettingsText(), "[Recent]\r\nCount=0\r\n\r\n"
                              "[Projects]\r\nCount=2\r\nFolder0=/p/api\r\n"
                              "OpenFile0=users/list.rest\r\nExpandedCount0=2\r\n"
                              "Expanded0.0=users\r\nExpanded0.1=users/admin\r\n"
                              "Folder1=/p/shop\r\nOpenFile1=\r\nExpandedCount1=0\r\n");

    AppSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.ProjectPlaces, Settings.ProjectPlaces);

    WriteSettings("[Projects]\r\nCount=2147483647\r\nFolder0=/p/api\r\nExpandedCount0=9\r\n"
                  "Expanded0.0=a\r\n");
    loaded.Load();
    EXPECT_EQ(loaded.ProjectPlaces,
              (std::map<std::string, AppSettings::ProjectPlace>{{"/p/api", {"", {"a"}}}}));
}

TEST_F(SettingsTest, TheLocalEchoServiceIsRememberedOnlyOnceTurnedOn) {
    Settings.Save();
    EXPECT_EQ(SettingsText(), "[Recent]\r\nCount=0\r\n");
    for (const bool on : {true, false}) {
        Settings.LocalEchoService = on;
        Settings.Save();
        EXPECT_EQ(SettingsText(),
                  std::string("[Recent]\r\nCount=0\r\n\r\n[Help]\r\nLocalEchoService=") +
                      (on ? "1" : "0") + "\r\n");
        AppSettings loaded;
        loaded.Load();
        EXPECT_EQ(loaded.LocalEchoService, on);
    }
}

TEST_F(SettingsTest, HistorySettingsAreWrittenOnceChangedAndBadSizesReadAsDefaults) {
    Settings.Save();
    EXPECT_EQ(SettingsText().find("[History]"), std::string::npos);
    Settings.History.MaskSecrets = false;
    Settings.History.MaxMegabytes = 64;
    Settings.Save();
    AppSettings loaded;
    loaded.Load();
    EXPECT_EQ(loaded.History, Settings.History);

    WriteFile(AppSettings::SettingsFileName(),
              "[History]\r\nKeep=0\r\nMaxMegabytes=0\r\nBodyLimitMegabytes=-3\r\n");
    loaded.Load();
    EXPECT_FALSE(loaded.History.Keep);
    EXPECT_TRUE(loaded.History.MaskSecrets);
    EXPECT_EQ(loaded.History.MaxMegabytes, AppSettings::HistorySettings().MaxMegabytes);
    EXPECT_EQ(loaded.History.BodyLimitMegabytes, AppSettings::HistorySettings().BodyLimitMegabytes);
}

TEST_F(SettingsTest, AFailedSaveLeavesTheOldFileWhole) {
    const std::string old = "[Recent]\r\nCount=1\r\nFolder0=/p/old\r\n";
    WriteSettings(old);
    Settings.RecentFolders = {"/p/" + std::string(200, 'n')};
    std::string error;
    {
        FileSizeLimit limit(old.size());
        try {
            Settings.Save();
        } catch (const std::runtime_error& failure) {
            error = failure.what();
        }
    }
    const fs::path fileName = AppSettings::SettingsFileName();
    EXPECT_EQ(error, "Could not write file \"" + fileName.string() + "\": File too large");
    EXPECT_EQ(SettingsText(), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(fileName.parent_path()), {}), 1)
        << "no temporary file is left beside it";
}

TEST_F(SettingsTest, SaveWritesThroughALinkAndKeepsThePermissions) {
    const fs::path target = Temp.Path() / "dotfiles" / "korvane.ini";
    WriteFile(target, "[Recent]\r\nCount=0\r\n");
    ::chmod(target.c_str(), 0600);
    const fs::path fileName = AppSettings::SettingsFileName();
    fs::create_directories(fileName.parent_path());
    fs::create_symlink(target, fileName);

    Settings.RecentFolders = {"/p/a"};
    Settings.Save();

    EXPECT_TRUE(fs::is_symlink(fileName));
    EXPECT_EQ(ReadBytes(target), "[Recent]\r\nCount=1\r\nFolder0=/p/a\r\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace
