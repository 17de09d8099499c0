#include "settings/demoproject.h"

#include "workspace/foldertree.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

// Every entry below the folder as "relative path" for files and "relative path/" for
// folders, with the content of files after "=".
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string relative = entry.path().lexically_relative(folder).string();
        entries.insert(entry.is_directory() ? relative + "/"
                                            : relative + "=" + ReadBytes(entry.path()));
    }
    return entries;
}

class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(Source / "top.rest", "GET a");
        WriteFile(Source / ".hidden", "h");
        WriteFile(Source / "Sub" / "Deeper" / "deep.rest", "GET b");
        fs::create_directories(Source / "Empty" / "AlsoEmpty");
    }

    TempFolder Temp;
    fs::path Source = Temp.Path() / "source";
    fs::path Target = Temp.Path() / "target";
};

TEST_F(FolderTreeTest, CopiesEveryFileButNoEmptyFolder) {
    ASSERT_TRUE(CopyFolderTree(Source, Target));
    EXPECT_EQ(Listing(Target),
              (std::set<std::string>{"top.rest=GET a", ".hidden=h", "Sub/", "Sub/Deeper/",
                                     "Sub/Deeper/deep.rest=GET b"}));
}

TEST_F(FolderTreeTest, OverwritesFilesAndKeepsOthersAtTheTarget) {
    WriteFile(Target / "top.rest", "edited");
    WriteFile(Target / "mine.rest", "mine");
    ASSERT_TRUE(CopyFolderTree(Source, Target));
    EXPECT_EQ(ReadBytes(Target / "top.rest"), "GET a");
    EXPECT_EQ(ReadBytes(Target / "mine.rest"), "mine");
}

TEST_F(FolderTreeTest, AnEmptySourceStillGivesTheTargetFolder) {
    ASSERT_TRUE(CopyFolderTree(Source / "Empty", Target));
    EXPECT_TRUE(fs::is_directory(Target));
    EXPECT_TRUE(Listing(Target).empty());
}

TEST_F(FolderTreeTest, AFileThatCannotBeCopiedIsCountedAndTheRestIsCopied) {
    fs::create_directories(Target / "top.rest"); // a folder where the file should go
    EXPECT_FALSE(CopyFolderTree(Source, Target));
    EXPECT_EQ(ReadBytes(Target / "Sub" / "Deeper" / "deep.rest"), "GET b");
    EXPECT_EQ(ReadBytes(Target / ".hidden"), "h");
}

TEST_F(FolderTreeTest, CopiesCanBeEditedEvenWhenTheShippedFileIsReadOnly) {
    fs::permissions(Source / "top.rest", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(CopyFolderTree(Source, Target));
    EXPECT_NE(fs::status(Target / "top.rest").permissions() & fs::perms::owner_write,
              fs::perms::none);
}

TEST_F(FolderTreeTest, CopyingIntoItselfIsRefusedBeforeAnythingIsCopied) {
    const fs::path targets[] = {Source, Source / "Sub" / "Copy", Temp.Path() / "SOURCE" / "x"};
    for (const fs::path& target : targets) {
        EXPECT_FALSE(CopyFolderTree(Source, target)) << target;
    }
    EXPECT_FALSE(fs::exists(Source / "Sub" / "Copy"));
    EXPECT_TRUE(CopyFolderTree(Source, Temp.Path() / "source-copy")) << "only a prefix of the name";
}

TEST_F(FolderTreeTest, DeleteRemovesTheWholeTree) {
    EXPECT_TRUE(DeleteFolderTree(Source));
    EXPECT_FALSE(fs::exists(Source));
    EXPECT_TRUE(DeleteFolderTree(Source)) << "nothing left to delete";
}

TEST(DemoTemplateFolder, LiesBesideTheProgramElseTwoLevelsUp) {
    TempFolder temp;
    const fs::path program = temp.Path() / "build" / "debug" / "bin";
    fs::create_directories(program);
    EXPECT_EQ(DemoTemplateFolder(program), program / "demo") << "neither exists";

    fs::create_directories(temp.Path() / "build" / "demo");
    EXPECT_EQ(DemoTemplateFolder(program), temp.Path() / "build" / "demo");

    fs::create_directories(program / "demo");
    EXPECT_EQ(DemoTemplateFolder(program), program / "demo");
}

TEST(DemoProjectFolder, LiesInThePerUserFolder) {
    ScopedEnvironment appData("APPDATA", "/data/app/");
    EXPECT_EQ(DemoProjectFolder(), "/data/app/Korvane/Demo Project");
}

class PrepareDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(Template / "Basics" / "get.rest", "GET https://example.test/get");
        WriteFile(Template / "post.rest", "POST https://example.test/post");
        fs::create_directories(Template / "Empty");
    }
    const std::set<std::string> TemplateListing{"Basics/",
                                                "Basics/get.rest=GET https://example.test/get",
                                                "post.rest=POST https://example.test/post"};

    TempFolder Temp;
    fs::path Template = Temp.Path() / "program" / "demo";
    fs::path Demo = Temp.Path() / "appdata" / "Korvane" / "Demo Project";
    fs::path Staging = Temp.Path() / "appdata" / "Korvane" / "Demo Project.reset";
};

TEST_F(PrepareDemoTest, AMissingTemplateIsNamed) {
    const fs::path missing = Temp.Path() / "nowhere" / "demo";
    EXPECT_EQ(PrepareDemoFolder(false, missing, Demo),
              "Demo project template not found:\r\n" + missing.string());
    EXPECT_FALSE(fs::exists(Demo));
}

TEST_F(PrepareDemoTest, TheFirstUseCopiesTheTemplateAndLaterUsesKeepTheCopy) {
    EXPECT_EQ(PrepareDemoFolder(false, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);

    WriteFile(Demo / "post.rest", "edited");
    EXPECT_EQ(PrepareDemoFolder(false, Template, Demo), std::nullopt);
    EXPECT_EQ(ReadBytes(Demo / "post.rest"), "edited");
}

TEST_F(PrepareDemoTest, ResetRebuildsTheCopyFromTheTemplate) {
    ASSERT_EQ(PrepareDemoFolder(false, Template, Demo), std::nullopt);
    WriteFile(Demo / "post.rest", "edited");
    WriteFile(Demo / "Mine" / "mine.rest", "GET mine");

    EXPECT_EQ(PrepareDemoFolder(true, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);
    EXPECT_FALSE(fs::exists(Staging));
}

TEST_F(PrepareDemoTest, ResetWithoutACopyCreatesItWithoutStaging) {
    EXPECT_EQ(PrepareDemoFolder(true, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);
    EXPECT_FALSE(fs::exists(Staging));
}

TEST_F(PrepareDemoTest, AStaleStagingFolderIsDeletedAndRebuilt) {
    ASSERT_EQ(PrepareDemoFolder(false, Template, Demo), std::nullopt);
    WriteFile(Staging / "stale.rest", "left from an earlier reset");

    EXPECT_EQ(PrepareDemoFolder(true, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);
    EXPECT_FALSE(fs::exists(Staging));
}

TEST_F(PrepareDemoTest, AnEmptyTemplateStillGivesADemoProjectAndItsReset) {
    const fs::path empty = Temp.Path() / "empty-template";
    fs::create_directories(empty);
    EXPECT_EQ(PrepareDemoFolder(false, empty, Demo), std::nullopt);
    EXPECT_TRUE(fs::is_directory(Demo));
    EXPECT_EQ(PrepareDemoFolder(true, empty, Demo), std::nullopt);
    EXPECT_TRUE(fs::is_directory(Demo));
}

TEST_F(PrepareDemoTest, ACopyThatCannotBeCreatedIsReported) {
    WriteFile(Temp.Path() / "appdata" / "Korvane", "a file where the folder should be");
    EXPECT_EQ(PrepareDemoFolder(false, Template, Demo),
              "Could not create the writable demo project.");
}

} // namespace
