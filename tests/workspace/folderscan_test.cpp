/*
 * Tests ScanFolderTree on real temporary folders: which entries it lists, in what order, and what
 * it does with links, unreadable folders and a missing root. Each test lays out entries with
 * TempFolder, scans the root once and reads the returned tree, in which Folders holds nested
 * ScannedFolder values and RequestFiles holds bare file names. The helpers below turn that tree
 * into plain vectors, or find one sub-folder by name, so expectations can compare whole lists at
 * once.
 */
#include "workspace/folderscan.h"

#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

namespace {

// Keeps the order of Folders as scanned, so comparing the result with a literal list also checks
// the sorting.
Names FolderNames(const ScannedFolder& folder) {
    Names names;
    for (const ScannedFolder& subFolder : folder.Folders) {
        names.push_back(subFolder.Name);
    }
    return names;
}

// Throws rather than returning some other folder, so a missing name fails the test (gtest reports
// the exception) instead of checking the wrong folder.
const ScannedFolder& SubFolder(const ScannedFolder& folder, const std::string& name) {
    for (const ScannedFolder& subFolder : folder.Folders) {
        if (subFolder.Name == name) {
            return subFolder;
        }
    }
    throw std::runtime_error("no sub-folder " + name);
}

// A folder counts as empty only when it has neither sub-folders nor request files.
bool IsEmpty(const ScannedFolder& folder) {
    return folder.Folders.empty() && folder.RequestFiles.empty();
}

} // namespace

// The expected order is that of names folded to upper case, where "_" sorts after every letter:
// "ab" comes before "a_b", and "_tools" follows "zeta". Names that differ only in case, such as
// "B.rest" and "b.rest", put the upper-case one first.
TEST(ScanFolderTree, ListsFoldersThenRequestFilesEachSortedByNameIgnoringCase) {
    TempFolder project;
    for (const char* name : {"b.rest", "A.rest", "a_b.rest", "ab.rest", "B.rest"}) {
        project.Write(name, "GET http://x\r\n");
    }
    project.MakeFolder("zeta");
    project.MakeFolder("Alpha");
    project.MakeFolder("_tools");

    ScannedFolder scanned = ScanFolderTree(project.Path());

    EXPECT_EQ(FolderNames(scanned), (Names{"Alpha", "zeta", "_tools"}));
    EXPECT_EQ(scanned.RequestFiles, (Names{"A.rest", "ab.rest", "a_b.rest", "B.rest", "b.rest"}));
}

// Only files whose last extension is ".rest", in any case, are listed. A file named just "rest" or
// ending in ".rest.bak" is not. A hidden file is listed, but hidden folders such as .git and
// .config are not, and neither is a file inside them. A folder named dir.rest counts as a folder.
TEST(ScanFolderTree, ShowsRestFilesInAnyCaseAndVisibleFoldersOnly) {
    TempFolder project;
    for (const char* name :
         {"notes.txt", "x.REST", "a.b.rest", ".hidden.rest", "rest", "x.rest.bak", "Ping.Rest"}) {
        project.Write(name, "");
    }
    project.MakeFolder(".git");
    project.Write(".config/inside.rest", "");
    project.MakeFolder("dir.rest");

    ScannedFolder scanned = ScanFolderTree(project.Path());

    EXPECT_EQ(FolderNames(scanned), (Names{"dir.rest"}));
    EXPECT_EQ(scanned.RequestFiles, (Names{".hidden.rest", "a.b.rest", "Ping.Rest", "x.REST"}));
}

// ".http" in any case is listed alongside ".rest" in one sorted list, while ".https" and
// "x.http.bak" are not.
TEST(ScanFolderTree, ListsHttpFilesBesideRestFiles) {
    TempFolder project;
    for (const char* name :
         {"b.rest", "a.http", "C.HTTP", "api.Http", "x.https", "http", "x.http.bak"}) {
        project.Write(name, "");
    }
    project.MakeFolder("dir.http");

    ScannedFolder scanned = ScanFolderTree(project.Path());

    EXPECT_EQ(FolderNames(scanned), (Names{"dir.http"}));
    EXPECT_EQ(scanned.RequestFiles, (Names{"a.http", "api.Http", "b.rest", "C.HTTP"}));
}

TEST(ScanFolderTree, ShowsOnlyRegularFilesAsRequestFiles) {
    TempFolder project;
    fs::path target = project.Write("target.rest", "GET http://x\r\n");
    // A link to a regular file is listed under its own name. A dangling link and a named pipe are
    // both left out, even though their names end in ".rest".
    fs::create_symlink(target, project.Path() / "linked.rest");
    fs::create_symlink(project.Path() / "missing", project.Path() / "dangling.rest");
    ASSERT_EQ(::mkfifo((project.Path() / "pipe.rest").c_str(), 0600), 0);

    ScannedFolder scanned = ScanFolderTree(project.Path());

    EXPECT_EQ(scanned.RequestFiles, (Names{"linked.rest", "target.rest"}));
}

// An empty sub-folder is still listed, with no contents.
TEST(ScanFolderTree, DescendsIntoEverySubFolder) {
    TempFolder project;
    project.Write("users/api/get.rest", "");
    project.Write("users/list.rest", "");
    project.MakeFolder("users/empty");

    ScannedFolder scanned = ScanFolderTree(project.Path());

    const ScannedFolder& users = SubFolder(scanned, "users");
    EXPECT_EQ(FolderNames(users), (Names{"api", "empty"}));
    EXPECT_EQ(users.RequestFiles, (Names{"list.rest"}));
    EXPECT_EQ(SubFolder(users, "api").RequestFiles, (Names{"get.rest"}));
    EXPECT_TRUE(IsEmpty(SubFolder(users, "empty")));
}

// toRoot (absolute) and self (".") point at the project root and at sub itself. They are listed,
// but the scan does not descend into them, which is what stops it from looping. toShared points at
// a sibling folder and is scanned like a real folder.
TEST(ScanFolderTree, ListsALinkBackToAnAncestorWithoutContents) {
    TempFolder project;
    project.Write("sub/inner.rest", "");
    project.Write("shared/common.rest", "");
    fs::create_directory_symlink(project.Path(), project.Path() / "sub" / "toRoot");
    fs::create_directory_symlink(".", project.Path() / "sub" / "self");
    fs::create_directory_symlink("../shared", project.Path() / "sub" / "toShared");

    ScannedFolder scanned = ScanFolderTree(project.Path());

    const ScannedFolder& sub = SubFolder(scanned, "sub");
    EXPECT_EQ(FolderNames(sub), (Names{"self", "toRoot", "toShared"}));
    EXPECT_TRUE(IsEmpty(SubFolder(sub, "self")));
    EXPECT_TRUE(IsEmpty(SubFolder(sub, "toRoot")));
    EXPECT_EQ(SubFolder(sub, "toShared").RequestFiles, (Names{"common.rest"}));
}

TEST(ScanFolderTree, ListsAnUnreadableFolderWithoutContents) {
    // Permission bits do not stop root from reading, so the empty listing below could not be
    // checked as root.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "every folder is readable for root";
    }
    TempFolder project;
    project.Write("locked/secret.rest", "");
    project.Write("open.rest", "");
    fs::permissions(project.Path() / "locked", fs::perms::none);

    ScannedFolder scanned = ScanFolderTree(project.Path());

    EXPECT_EQ(FolderNames(scanned), (Names{"locked"}));
    EXPECT_TRUE(IsEmpty(SubFolder(scanned, "locked")));
    EXPECT_EQ(scanned.RequestFiles, (Names{"open.rest"}));
}

TEST(ScanFolderTree, AMissingFolderHasNoContents) {
    TempFolder project;

    // A missing path gives an empty result rather than an exception.
    ScannedFolder scanned = ScanFolderTree(project.Path() / "gone");

    EXPECT_TRUE(IsEmpty(scanned));
}
