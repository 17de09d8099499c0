#include "settings/inifile.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFile, KeepsWhatItDoesNotUseAndNormalisesTheLayout) {
    const std::string text = "\xEF\xBB\xBF"
                             "; written by hand\n"
                             "orphan=1\n"
                             "[Window]\r\n"
                             "  Width = 800 \r\n"
                             "# a comment\r"
                             "loose text\n"
                             "\n"
                             "\n"
                             "[Recent]\n"
                             "Count=1\n"
                             "Folder0=/a\n"
                             "Folder1=/old\n"
                             "[Other]\n"
                             "x=y";
    IniFile ini = IniFile::Parse(text);
    ini.WriteInteger("recent", "COUNT", 2);
    ini.WriteString("Recent", "folder1", "/b");
    ini.WriteString("Window", "Height", "600");
    EXPECT_EQ(ini.Text(), "\xEF\xBB\xBF"
                          "; written by hand\r\n"
                          "orphan=1\r\n"
                          "\r\n"
                          "[Window]\r\n"
                          "Width=800\r\n"
                          "# a comment\r\n"
                          "loose text\r\n"
                          "Height=600\r\n"
                          "\r\n"
                          "[Recent]\r\n"
                          "Count=2\r\n"
                          "Folder0=/a\r\n"
                          "Folder1=/b\r\n"
                          "\r\n"
                          "[Other]\r\n"
                          "x=y\r\n");
}

TEST(IniFile, WritesANewFileWithoutByteOrderMarkOrTrailingEmptyLine) {
    IniFile ini = IniFile::Parse("");
    ini.WriteInteger("Recent", "Count", 2);
    ini.WriteString("Recent", "Folder0", "/p/one");
    ini.WriteString("Recent", "Folder1", "/p/two");
    ini.WriteString("More", "Key", "");
    EXPECT_EQ(ini.Text(), "[Recent]\r\nCount=2\r\nFolder0=/p/one\r\nFolder1=/p/two\r\n"
                          "\r\n[More]\r\nKey=\r\n");
}

TEST(IniFile, ReadsNamesIgnoringCaseAndSpacesAndTakesTheFirstMatch) {
    const IniFile ini = IniFile::Parse("[ recent ]\n  folder0  =  /with spaces/x  \n"
                                       "FOLDER0=/second\nempty=\n;Folder1=/commented\n"
                                       "[Recent]\nFolder2=/second section\n");
    EXPECT_EQ(ini.ReadString("Recent", "Folder0"), "/with spaces/x");
    EXPECT_EQ(ini.ReadString("RECENT", "Empty"), "");
    EXPECT_EQ(ini.ReadString("Recent", "Folder1"), std::nullopt);
    EXPECT_EQ(ini.ReadString("Recent", "Folder2"), std::nullopt);
    EXPECT_EQ(ini.ReadString("Missing", "Folder0"), std::nullopt);
}

TEST(IniFile, ReadIntegerFallsBackUnlessTheWholeValueIsADecimalNumber) {
    const struct {
        const char* line;
        int expected;
    } cases[] = {
        {"Count=12", 12},  {"Count = 7 ", 7},         {"Count=+3", 3},  {"Count=-3", -3},
        {"Count=", -1},    {"Count=x", -1},           {"Count=1x", -1}, {"Count=0x10", -1},
        {"Count=1 2", -1}, {"Count=99999999999", -1}, {"Other=5", -1},
    };
    for (const auto& testCase : cases) {
        const IniFile ini = IniFile::Parse(std::string("[Recent]\n") + testCase.line + "\n");
        EXPECT_EQ(ini.ReadInteger("Recent", "Count", -1), testCase.expected) << testCase.line;
    }
}

TEST(IniFile, OpenAndSaveGoThroughTheFile) {
    TempFolder temp;
    const auto fileName = temp.Path() / "settings.ini";
    EXPECT_EQ(IniFile::Open(fileName).Text(), "");

    WriteFile(fileName, "\xEF\xBB\xBF[A]\nk=v\n");
    IniFile ini = IniFile::Open(fileName);
    ini.WriteString("A", "n", "1");
    ini.Save(fileName);
    EXPECT_EQ(ReadBytes(fileName), "\xEF\xBB\xBF[A]\r\nk=v\r\nn=1\r\n");
}

TEST(IniFile, FailuresToReadOrWriteAreThrown) {
    TempFolder temp;
    EXPECT_THROW(IniFile::Open(temp.Path()), std::runtime_error);
    EXPECT_THROW(IniFile::Parse("").Save(temp.Path() / "missing" / "settings.ini"),
                 std::runtime_error);
    EXPECT_THROW(IniFile::Parse("").Save(temp.Path()), std::runtime_error);
}

} // namespace
