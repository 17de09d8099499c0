/*
 * Tests reading and writing request files on a temporary folder. Bytes pass through unchanged both
 * ways, and errors name the path and the system's reason. A write creates a file with the umask's
 * permissions, keeps an existing file's permissions, writes through a link and leaves the old
 * content whole when it fails. RequestFileExists and the text layout functions LayoutOf, TextOf
 * and FileBytes are tested here too. Helpers turn a thrown std::runtime_error into its message and
 * list a folder's entries, so tests can check that no stray file is left behind.
 */
#include "workspace/requestfile.h"

#include "support/filesizelimit.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns the message of the first std::runtime_error thrown, or "no error" so a missing failure
// shows up as a mismatch. The captureless lambdas below convert to the function pointer it takes.
std::string ErrorOf(void (*action)(const fs::path&), const fs::path& path) {
    try {
        action(path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

std::string WriteError(const fs::path& path) {
    return ErrorOf([](const fs::path& p) { WriteRequestFile(p, "GET http://x\r\n"); }, path);
}

std::string ReadError(const fs::path& path) {
    return ErrorOf([](const fs::path& p) { ReadRequestFile(p); }, path);
}

std::vector<std::string> EntryNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Masks to the permission bits, including setuid, setgid and sticky. stat's result is not checked;
// the zeroed struct gives 0 when it fails.
unsigned Permissions(const fs::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777;
}

} // namespace

TEST(RequestFile, KeepsBytesAsTheyAreBothWays) {
    // The cases include a byte order mark, mixed and bare line breaks, an embedded NUL and a 0xFF
    // byte. The explicit length of 8 keeps the NUL inside the string.
    const std::string contents[] = {
        "",
        "GET http://x\r\nAccept: */*\r\n",
        "\xEF\xBB\xBFGET http://x\r\n",
        "GET http://x\nHost: y",
        "GET http://x\rA: b\r\n\n",
        std::string("bin\0ary\xFF", 8),
    };
    TempFolder folder;
    for (const std::string& content : contents) {
        fs::path path = folder.Path() / "a.rest";
        WriteRequestFile(path, content);
        EXPECT_EQ(ReadBytes(path), content);
        EXPECT_EQ(ReadRequestFile(path), content);
    }
}

TEST(RequestFile, ReadingReportsTheFileAndTheReason) {
    TempFolder folder;
    fs::path missing = folder.Path() / "missing.rest";
    fs::path directory = folder.MakeFolder("dir.rest");

    EXPECT_EQ(ReadError(missing),
              "Unable to open file \"" + missing.string() + "\": No such file or directory");
    EXPECT_EQ(ReadError(directory),
              "Unable to open file \"" + directory.string() + "\": Is a directory");
}

TEST(RequestFile, CreatesAMissingFileWithTheUsualPermissions) {
    TempFolder folder;
    // A fixed umask makes the expected 0644 predictable. It is restored right after the write,
    // before any expectation runs.
    mode_t oldMask = ::umask(022);
    fs::path path = folder.Path() / "new.rest";

    WriteRequestFile(path, "GET http://x\r\n");

    ::umask(oldMask);
    EXPECT_EQ(ReadBytes(path), "GET http://x\r\n");
    EXPECT_EQ(Permissions(path), 0644u);
    // Only new.rest is listed, so the write left no other file in the folder.
    EXPECT_EQ(EntryNames(folder.Path()), (std::vector<std::string>{"new.rest"}));
}

TEST(RequestFile, ReplacesAnExistingFileKeepingItsPermissions) {
    TempFolder folder;
    // The old text is longer than the new one, so leftover bytes would show if the file were not
    // fully replaced.
    fs::path path = folder.Write("a.rest", "old text that is longer than the new one\r\n");
    ::chmod(path.c_str(), 0640);

    WriteRequestFile(path, "new\r\n");

    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(Permissions(path), 0640u);
    EXPECT_EQ(EntryNames(folder.Path()), (std::vector<std::string>{"a.rest"}));
}

TEST(RequestFile, WritesThroughALinkToItsTarget) {
    TempFolder folder;
    fs::path target = folder.Write("store/real.rest", "old\r\n");
    fs::path link = folder.MakeFolder("project") / "a.rest";
    fs::create_symlink("../store/real.rest", link);

    WriteRequestFile(link, "new\r\n");

    // The link itself survives with the same relative target; only the file it points to changes.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "../store/real.rest");
    EXPECT_EQ(ReadBytes(target), "new\r\n");
    EXPECT_EQ(EntryNames(folder.Path() / "project"), (std::vector<std::string>{"a.rest"}));
}

TEST(RequestFile, WritingIntoAFolderThatIsGoneFails) {
    TempFolder folder;
    fs::path path = folder.Path() / "gone" / "a.rest";

    EXPECT_EQ(WriteError(path),
              "Unable to create file \"" + path.string() + "\": No such file or directory");
}

TEST(RequestFile, WritingWhereAFolderStandsFailsAndLeavesTheFolder) {
    TempFolder folder;
    // Write returns the inner file's path; its parent is the folder x.rest, which becomes the
    // write target.
    fs::path path = folder.Write("x.rest/inside.rest", "keep\r\n").parent_path();

    EXPECT_EQ(WriteError(path), "Unable to create file \"" + path.string() + "\": Is a directory");
    EXPECT_EQ(ReadBytes(path / "inside.rest"), "keep\r\n");
}

TEST(RequestFile, AWriteThatFailsHalfwayLeavesTheOldContentWhole) {
    TempFolder folder;
    fs::path path = folder.Write("a.rest", "old\r\n");
    std::string error;
    {
        // Limits file size to 8 bytes for this block only, so the 100-byte write fails with "File
        // too large". The scope ends before the checks so the reads are not limited.
        FileSizeLimit limit(8);
        try {
            WriteRequestFile(path, std::string(100, 'x'));
        } catch (const std::runtime_error& failure) {
            error = failure.what();
        }
    }

    EXPECT_EQ(error, "Unable to create file \"" + path.string() + "\": File too large");
    EXPECT_EQ(ReadBytes(path), "old\r\n");
    // The old content is whole, and no second file is left in the folder.
    EXPECT_EQ(EntryNames(folder.Path()), (std::vector<std::string>{"a.rest"}));
}

TEST(RequestFile, AFileThatMayNotBeWrittenStaysAsItIs) {
    // Root can write a file with mode 0444, so the refusal below could not happen.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write every file";
    }
    TempFolder folder;
    fs::path path = folder.Write("a.rest", "old\r\n");
    ::chmod(path.c_str(), 0444);

    EXPECT_EQ(WriteError(path),
              "Unable to create file \"" + path.string() + "\": Permission denied");
    EXPECT_EQ(ReadBytes(path), "old\r\n");
}

TEST(RequestFile, ExistsOnlyForRegularFiles) {
    TempFolder folder;
    fs::path file = folder.Write("a.rest", "");
    fs::create_symlink(file, folder.Path() / "link.rest");

    EXPECT_TRUE(RequestFileExists(file));
    // A link to a regular file counts; a folder with a request file name and a missing file do
    // not.
    EXPECT_TRUE(RequestFileExists(folder.Path() / "link.rest"));
    EXPECT_FALSE(RequestFileExists(folder.MakeFolder("dir.rest")));
    EXPECT_FALSE(RequestFileExists(folder.Path() / "missing.rest"));
}

TEST(RequestFile, TellsTheLayoutItsTextKeeps) {
    struct Case {
        std::string_view bytes;
        bool byteOrderMark;
        std::string_view lineBreak;
        std::string_view text;
    };
    // The first line break decides the layout; with none, "\n" is expected. A full three-byte mark
    // is removed from the text and restored by FileBytes. Its first two bytes alone are not a mark
    // and stay in the text.
    const Case cases[] = {
        {"GET u\nAccept: x\n", false, "\n", "GET u\nAccept: x\n"},
        {"GET u\r\nAccept: x\r\n", false, "\r\n", "GET u\r\nAccept: x\r\n"},
        {"GET u\rAccept: x", false, "\r", "GET u\rAccept: x"},
        // The first break decides; a file without one takes the platform's.
        {"GET u\nA: 1\r\n", false, "\n", "GET u\nA: 1\r\n"},
        {"GET u", false, "\n", "GET u"},
        {"", false, "\n", ""},
        {"\xEF\xBB\xBFGET u\r\n", true, "\r\n", "GET u\r\n"},
        {"\xEF\xBB\xBF", true, "\n", ""},
        {"\xEF\xBBGET u", false, "\n", "\xEF\xBBGET u"},
    };
    for (const Case& c : cases) {
        const TextLayout layout = LayoutOf(c.bytes);
        EXPECT_EQ(layout.ByteOrderMark, c.byteOrderMark) << c.bytes;
        EXPECT_EQ(layout.LineBreak, c.lineBreak) << c.bytes;
        EXPECT_EQ(TextOf(c.bytes), c.text) << c.bytes;
        EXPECT_EQ(FileBytes(layout, TextOf(c.bytes)), c.bytes) << "round trip: " << c.bytes;
    }
}
