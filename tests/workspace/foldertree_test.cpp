// The folder Delete command removes a folder with DeleteFolderTree: hidden entries go too,
// links are removed without being followed, and the first entry that cannot be deleted
// ends the whole operation.
#include "workspace/foldertree.h"
#include "support/tempfolder.h"
#include "support/undeletablefile.h"

#include <gtest/gtest.h>
#include <vector>

namespace fs = std::filesystem;

TEST(FolderDelete, RemovesHiddenEntriesAndLinksWithoutFollowingThem) {
    TempFolder temp;
    const fs::path folder = temp.MakeFolder("api");
    temp.Write("api/.hidden.rest", "x");
    temp.Write("api/.git/config", "x");
    temp.Write("api/sub/deeper/c.rest", "x");
    const fs::path outside = temp.Write("outside/keep.rest", "keep");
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
    UndeletableFile stuck(folder / "locked" / "stuck.rest");
    if (!stuck.Active()) {
        GTEST_SKIP() << "this file system cannot protect a file from deletion";
    }
    std::vector<fs::path> listed;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        listed.push_back(entry.path());
    }

    EXPECT_FALSE(DeleteFolderTree(folder));

    // Entries listed before the locked folder are gone, the ones after it were not tried.
    bool reached = false;
    for (const fs::path& entry : listed) {
        reached = reached || entry.filename() == "locked";
        EXPECT_EQ(fs::exists(entry), reached) << entry;
    }
    EXPECT_TRUE(fs::exists(folder / "locked" / "stuck.rest"));
}
