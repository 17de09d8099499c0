#include "settings/demoproject.h"

#include "support/tempfolder.h"
#include "support/undeletablefile.h"
#include "text/failure.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

TEST(DemoProjectFolder, LiesInThePerUserFolder) {
    ScopedEnvironment appData("APPDATA", "/data/app/");
    EXPECT_EQ(DemoProjectFolder(), "/data/app/Korvane/Demo Project");
}

// The message the preparation fails with, or nothing when the copy is ready.
std::optional<std::string> Prepare(bool reset, const fs::path& templateFolder,
                                   const fs::path& demoFolder) {
    try {
        PrepareDemoFolder(reset, templateFolder, demoFolder);
    } catch (const Failure& failure) {
        return failure.Message();
    }
    return std::nullopt;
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
    EXPECT_EQ(Prepare(false, missing, Demo),
              "Demo project template not found:\r\n" + missing.string());
    EXPECT_FALSE(fs::exists(Demo));
}

TEST_F(PrepareDemoTest, TheFirstUseCopiesTheTemplateAndLaterUsesKeepTheCopy) {
    EXPECT_EQ(Prepare(false, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);

    WriteFile(Demo / "post.rest", "edited");
    EXPECT_EQ(Prepare(false, Template, Demo), std::nullopt);
    EXPECT_EQ(ReadBytes(Demo / "post.rest"), "edited");
}

TEST_F(PrepareDemoTest, ResetRebuildsTheCopyFromTheTemplate) {
    ASSERT_EQ(Prepare(false, Template, Demo), std::nullopt);
    WriteFile(Demo / "post.rest", "edited");
    WriteFile(Demo / "Mine" / "mine.rest", "GET mine");

    EXPECT_EQ(Prepare(true, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);
    EXPECT_FALSE(fs::exists(Staging));
}

TEST_F(PrepareDemoTest, ResetWithoutACopyCreatesItWithoutStaging) {
    EXPECT_EQ(Prepare(true, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);
    EXPECT_FALSE(fs::exists(Staging));
}

TEST_F(PrepareDemoTest, AStaleStagingFolderIsDeletedAndRebuilt) {
    ASSERT_EQ(Prepare(false, Template, Demo), std::nullopt);
    WriteFile(Staging / "stale.rest", "left from an earlier reset");

    EXPECT_EQ(Prepare(true, Template, Demo), std::nullopt);
    EXPECT_EQ(Listing(Demo), TemplateListing);
    EXPECT_FALSE(fs::exists(Staging));
}

TEST_F(PrepareDemoTest, AnEmptyTemplateStillGivesADemoProjectAndItsReset) {
    const fs::path empty = Temp.Path() / "empty-template";
    fs::create_directories(empty);
    EXPECT_EQ(Prepare(false, empty, Demo), std::nullopt);
    EXPECT_TRUE(fs::is_directory(Demo));
    EXPECT_EQ(Prepare(true, empty, Demo), std::nullopt);
    EXPECT_TRUE(fs::is_directory(Demo));
}

TEST_F(PrepareDemoTest, ACopyThatCannotBeCreatedIsReported) {
    WriteFile(Temp.Path() / "appdata" / "Korvane", "a file where the folder should be");
    EXPECT_EQ(Prepare(false, Template, Demo), "Could not create the writable demo project.");
}

TEST_F(PrepareDemoTest, AStagingFolderThatCannotBeDeletedStopsTheResetBeforeItStarts) {
    ASSERT_EQ(Prepare(false, Template, Demo), std::nullopt);
    WriteFile(Demo / "post.rest", "edited");
    UndeletableFile stuck(Staging / "locked" / "stuck.rest");
    if (!stuck.Active()) {
        GTEST_SKIP() << "this file system cannot protect a file from deletion";
    }

    EXPECT_EQ(Prepare(true, Template, Demo), "Could not prepare the demo project reset.");
    EXPECT_EQ(ReadBytes(Demo / "post.rest"), "edited");
    EXPECT_TRUE(fs::exists(Staging / "locked" / "stuck.rest"));
}

TEST_F(PrepareDemoTest, ATemplateThatCannotBeCopiedLeavesTheCopyAndNoStaging) {
    const struct {
        const char* what;
        std::function<fs::path()> templateFolder;
    } cases[] = {
        {"a link to nowhere where the staging folder goes",
         [&] {
             fs::create_symlink(Temp.Path() / "nowhere", Staging);
             return Template;
         }},
        {"a template that holds the staging folder", [&] { return Demo.parent_path(); }},
    };
    for (const auto& testCase : cases) {
        ASSERT_EQ(Prepare(false, Template, Demo), std::nullopt);
        WriteFile(Demo / "post.rest", "edited");

        EXPECT_EQ(Prepare(true, testCase.templateFolder(), Demo),
                  "Could not copy the demo project template.")
            << testCase.what;
        EXPECT_EQ(ReadBytes(Demo / "post.rest"), "edited") << testCase.what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(Staging))) << testCase.what;
    }
}

TEST_F(PrepareDemoTest, ACopyThatCannotBeDeletedStaysAndTheStagingFolderGoes) {
    ASSERT_EQ(Prepare(false, Template, Demo), std::nullopt);
    UndeletableFile stuck(Demo / "Locked" / "stuck.rest");
    if (!stuck.Active()) {
        GTEST_SKIP() << "this file system cannot protect a file from deletion";
    }

    EXPECT_EQ(Prepare(true, Template, Demo), "Could not replace the existing demo project.");
    EXPECT_TRUE(fs::exists(Demo / "Locked" / "stuck.rest"));
    EXPECT_FALSE(fs::exists(Staging));
}

} // namespace
