// Copying a folder tree (the demo project) and deleting one (the folder Delete command):
// hidden entries count, links are not followed, and the first entry that cannot be deleted
// ends a deletion.
#include "support/tempfolder.h"
#include "support/undeletablefile.h"
#include "workspace/foldertree.h"

#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Source holds a top-level file, a hidden file, a file two folders deep and two nested empty
// folders. Target is not created here.
class FolderTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(Source / "top.rest", "GET a");
        WriteFile(Source / ".hidden", "h");
        WriteFile(Source / "Sub" / "Deeper" / "deep.rest", "GET b");
        fs::create_directories(Source / "Empty" / "AlsoEmpty");
    }

    TempFolder Temp;
    // Declared after Temp, so Temp's folder path already exists when these are initialised from
    // it.
    fs::path Source = Temp.Path() / "source";
    fs::path Target = Temp.Path() / "target";
};

TEST_F(FolderTreeTest, CopiesEveryFileButNoEmptyFolder) {
    ASSERT_TRUE(CopyFolderTree(Source, Target));
    // Listing marks folders with a trailing "/" and files as "name=content". Empty and AlsoEmpty
    // are missing because empty folders are not copied.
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
    // An empty source still creates the target folder, and leaves it empty.
    ASSERT_TRUE(CopyFolderTree(Source / "Empty", Target));
    EXPECT_TRUE(fs::is_directory(Target));
    EXPECT_TRUE(Listing(Target).empty());
}

TEST_F(FolderTreeTest, AFileThatCannotBeCopiedIsCountedAndTheRestIsCopied) {
    // A folder at the target's top.rest path makes copying that one file fail. The copy reports
    // false but still writes the other files.
    fs::create_directories(Target / "top.rest"); // a folder where the file should go
    EXPECT_FALSE(CopyFolderTree(Source, Target));
    EXPECT_EQ(ReadBytes(Target / "Sub" / "Deeper" / "deep.rest"), "GET b");
    EXPECT_EQ(ReadBytes(Target / ".hidden"), "h");
}

TEST_F(FolderTreeTest, CopiesCanBeEditedEvenWhenTheShippedFileIsReadOnly) {
    // The source loses owner write, yet the copy has to carry owner write.
    fs::permissions(Source / "top.rest", fs::perms::owner_read | fs::perms::group_read);
    ASSERT_TRUE(CopyFolderTree(Source, Target));
    EXPECT_NE(fs::status(Target / "top.rest").permissions() & fs::perms::owner_write,
              fs::perms::none);
}

TEST_F(FolderTreeTest, CopyingIntoItselfIsRefusedBeforeAnythingIsCopied) {
    // All three targets are refused: Source itself, a folder inside it, and a path whose folder
    // differs from Source only in letter case. The check below confirms that nothing was created
    // inside Source before the refusal.
    const fs::path targets[] = {Source, Source / "Sub" / "Copy", Temp.Path() / "SOURCE" / "x"};
    for (const fs::path& target : targets) {
        EXPECT_FALSE(CopyFolderTree(Source, target)) << target;
    }
    EXPECT_FALSE(fs::exists(Source / "Sub" / "Copy"));
    // "source-copy" starts with Source's name but is not inside it, so it is allowed.
    EXPECT_TRUE(CopyFolderTree(Source, Temp.Path() / "source-copy")) << "only a prefix of the name";
}

TEST_F(FolderTreeTest, DeleteRemovesTheWholeTree) {
    EXPECT_TRUE(DeleteFolderTree(Source));
    EXPECT_FALSE(fs::exists(Source));
    // Deleting a folder that is already gone still reports success.
    EXPECT_TRUE(DeleteFolderTree(Source)) << "nothing left to delete";
}

TEST(FolderDelete, RemovesHiddenEntriesAndLinksWithoutFollowingThem) {
    TempFolder temp;
    const fs::path folder = temp.MakeFolder("api");
    temp.Write("api/.hidden.rest", "x");
    temp.Write("api/.git/config", "x");
    temp.Write("api/sub/deeper/c.rest", "x");
    const fs::path outside = temp.Write("outside/keep.rest", "keep");
    // The link inside api is removed as a link; the folder it points to keeps its file.
    fs::create_directory_symlink(temp.Path() / "outside", folder / "link");

    EXPECT_TRUE(DeleteFolderTree(folder));

    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(ReadBytes(outside), "keep");
}

TEST(FolderDelete, StopsAtTheFirstEntryThatCannotBeDeleted) {
    TempFolder temp;
    const fs::path folder = temp.MakeFolder("api");
    for (const char* name : {"a.rest", "b.rest", ".hidden.rest", "c.rest", "d.rest"}) {
        temp.Write(std::string("api/") + name, "x");
    }
    temp.Write("api/sub/e.rest", "x");
    temp.Write("api/.config/f.rest", "x");
    // Makes stuck.rest undeletable where the file system supports it; otherwise the test is
    // skipped below.
    UndeletableFile stuck(folder / "locked" / "stuck.rest");
    if (!stuck.Active()) {
        GTEST_SKIP() << "this file system cannot protect a file from deletion";
    }
    std::vector<fs::path> listed;
    // Records the directory_iterator order before deleting, because the expectation below takes
    // that to be the order the deletion follows.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        listed.push_back(entry.path());
    }

    EXPECT_FALSE(DeleteFolderTree(folder));

    // Entries listed before the locked folder are gone, the ones after it were not tried.
    bool reached = false;
    for (const fs::path& entry : listed) {
        // From "locked" onward, entries must still exist: locked itself remains because stuck.rest
        // cannot be removed, and the later ones were never tried.
        reached = reached || entry.filename() == "locked";
        EXPECT_EQ(fs::exists(entry), reached) << entry;
    }
    EXPECT_TRUE(fs::exists(folder / "locked" / "stuck.rest"));
}

} // namespace
