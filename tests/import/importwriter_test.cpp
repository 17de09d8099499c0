// Writing an import into a folder: nothing already there is written over, nothing is written
// outside the folder, and each file written under another name is reported.
#include "import/importwriter.h"

#include "support/tempfolder.h"
#include "text/failure.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

ImportedCollection Collection(std::vector<ImportedFile> files) {
    ImportedCollection collection;
    collection.Files = std::move(files);
    return collection;
}

TEST(ImportWriter, WritesFoldersAndFilesAndNeverOverAnything) {
    TempFolder temp;
    const fs::path destination = temp.Path() / "imported";
    WriteFile(destination / "Users" / "Create user.http", "mine");
    WriteFile(destination / "List.http", "mine too");
    ImportedCollection collection =
        Collection({{"List.http", "GET http://a/\r\n"},
                    {"Users/Create user.http", "POST http://a/\r\n"},
                    {"Users/Delete user.http", "DELETE http://a/\r\n"}});
    collection.PublicEnvironment = R"({"dev": {}})";

    const ImportWriteReport report = WriteImportedCollection(collection, destination);

    EXPECT_EQ(report.Written,
              (std::vector<std::string>{"List 2.http", "Users 2/Create user.http",
                                        "Users 2/Delete user.http", "http-client.env.json"}));
    ASSERT_EQ(report.Renamed.size(), 3u);
    EXPECT_EQ(report.Renamed[0].Where, "List.http");
    EXPECT_EQ(report.Renamed[0].What, "there already: written as List 2.http");
    EXPECT_EQ(ReadBytes(destination / "List.http"), "mine too");
    EXPECT_EQ(ReadBytes(destination / "Users" / "Create user.http"), "mine");
    EXPECT_EQ(ReadBytes(destination / "Users 2" / "Delete user.http"), "DELETE http://a/\r\n");
    EXPECT_EQ(ReadBytes(destination / "http-client.env.json"), R"({"dev": {}})");
}

TEST(ImportWriter, ALinkIsNeverFollowedAndAPathOutsideIsRefused) {
    TempFolder temp;
    const fs::path destination = temp.Path() / "imported";
    const fs::path outside = temp.Path() / "outside";
    fs::create_directories(destination);
    fs::create_directories(outside);
    fs::create_directory_symlink(outside, destination / "Users");
    fs::create_symlink(outside / "target.http", destination / "a.http");

    const ImportWriteReport report = WriteImportedCollection(
        Collection({{"Users/x.http", "GET http://a/\r\n"}, {"a.http", "GET http://b/\r\n"}}),
        destination);

    EXPECT_EQ(report.Written, (std::vector<std::string>{"Users 2/x.http", "a 2.http"}));
    EXPECT_TRUE(fs::is_empty(outside));
    for (const char* path :
         {"../x.http", "a/../../x.http", "/etc/x.http", "a//b.http", ".", "a/b\\c.http", ""}) {
        EXPECT_THROW(
            WriteImportedCollection(Collection({{path, "GET http://a/\r\n"}}), destination),
            Failure)
            << path;
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

} // namespace
