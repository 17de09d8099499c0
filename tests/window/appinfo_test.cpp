#include "window/appinfo.h"

#include <gtest/gtest.h>
#include <utility>

namespace {

TEST(AppVersion, KeepsAtMostThreeParts) {
    const std::pair<const char*, const char*> cases[] = {
        {"1.0.0.0", "1.0.0"},      {"1.2", "1.2"}, {"2.5.1", "2.5.1"}, {"3.1.4.1.5", "3.1.4"},
        {" 1.0.0.0\r\n", "1.0.0"}, {"", ""},       {"...", ".."},      {"....", ".."},
    };
    for (const auto& [fileVersion, expected] : cases) {
        EXPECT_EQ(TrimVersionToThreeParts(fileVersion), expected) << fileVersion;
    }
    EXPECT_EQ(AppVersion(), "1.0.0");
}

} // namespace
