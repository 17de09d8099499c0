#include "format/jsonlayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonLayout, KeepsTextThatFitsTheLengthLimitExactly) {
    const std::string expected = "[\r\n  1,\r\n  2\r\n]";
    EXPECT_EQ(LayOutJson("[1,2]", expected.size()), expected);
}

TEST(JsonLayout, GivesNothingWhenTheLastLineExceedsTheLimit) {
    const std::string expected = "{\r\n  \"a\" : \"long value\"\r\n}";
    EXPECT_EQ(LayOutJson(R"({"a":"long value"})", expected.size() - 1), std::nullopt);
}

TEST(JsonLayout, GivesNothingWhenIndentationOutgrowsTheLimit) {
    // Each element deep down costs thousands of blanks; the limit stops the writer long
    // before the whole text would have been built.
    std::string body = std::string(2000, '[');
    for (int i = 0; i < 100000; ++i) {
        body += "1,";
    }
    body += "1" + std::string(2000, ']');
    EXPECT_EQ(LayOutJson(body, 1'000'000), std::nullopt);
}

} // namespace
