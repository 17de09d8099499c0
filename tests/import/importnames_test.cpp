// Names from other tools' collections as file names: nothing that leaves the folder or that a
// file system refuses, and no name given twice.
#include "import/importnames.h"

#include <gtest/gtest.h>

namespace {

TEST(ImportNames, ANameBecomesASafeFileName) {
    const std::pair<std::string, std::string> cases[] = {
        {"Create user", "Create user"},
        {"../../etc/passwd", "-..-etc-passwd"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a-b-c-d-e-f-g-h-i-j"},
        {"..", "request"},
        {"  . ", "request"},
        {"", "request"},
        {"tab\there\nnewline", "tab-here-newline"},
        {".hidden.", "hidden"},
        {std::string(100, 'x'), std::string(80, 'x')},
        {std::string(79, 'x') + "\xC3\xA9", std::string(79, 'x')},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(SafeFileName(name), safe) << name;
    }
    EXPECT_EQ(SafeFileName("..", "folder"), "folder");
}

TEST(ImportNames, ATakenNameGetsTheNextNumber) {
    std::set<std::string> taken;
    EXPECT_EQ(UniqueFileName("Users", ".http", taken), "Users.http");
    EXPECT_EQ(UniqueFileName("users", ".http", taken), "users 2.http");
    EXPECT_EQ(UniqueFileName("Users", ".http", taken), "Users 3.http");
    EXPECT_EQ(UniqueFileName("Users", "", taken), "Users");
}

} // namespace
