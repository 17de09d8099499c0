/*
 * Tests StartDetachedProcess, which takes a program path and a folder and returns 0 when the
 * program starts, or an errno value when it cannot. Script writes a small shell script into a
 * TempFolder with the permissions each case needs.
 */
#include "window/detachedprocess.h"

#include "support/tempfolder.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class DetachedProcessTest : public ::testing::Test {
protected:
    // Writes a script that exits 0 and then sets exactly the given permissions, replacing the
    // defaults.
    fs::path Script(const std::string& name, fs::perms permissions) {
        const fs::path path = Temp.Path() / name;
        WriteFile(path, "#!/bin/sh\nexit 0\n");
        fs::permissions(path, permissions);
        return path;
    }

    TempFolder Temp;
};

TEST_F(DetachedProcessTest, AnExecutableStartsAndIsNotWaitedFor) {
    const fs::path program = Script("updater", fs::perms::owner_all);
    EXPECT_EQ(StartDetachedProcess(program.string(), Temp.Path().string()), 0);
}

TEST_F(DetachedProcessTest, AFailedStartGivesTheSystemErrorCode) {
    const fs::path notExecutable =
        Script("updater", fs::perms::owner_read | fs::perms::owner_write);
    // Owner read and write without execute gives EACCES, and a program that does not exist gives
    // ENOENT.
    EXPECT_EQ(StartDetachedProcess(notExecutable.string(), Temp.Path().string()), EACCES);
    EXPECT_EQ(StartDetachedProcess((Temp.Path() / "missing").string(), Temp.Path().string()),
              ENOENT);

    const fs::path executable = Script("runs", fs::perms::owner_all);
    // An executable program still fails with ENOENT when the folder passed second does not exist.
    EXPECT_EQ(StartDetachedProcess(executable.string(), (Temp.Path() / "no-such-folder").string()),
              ENOENT);
}

} // namespace
