#include "format/jsonlayout.h"
#include "format/jsonlayoutsize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

TEST(JsonLayoutSize, EstimateIsAtLeastTheLaidOutLengthAndClose) {
    const std::string deep = std::string(300, '[') + "1,{a:[]}" + std::string(300, ']');
    for (const std::string& body : std::vector<std::string>{
             "42", "[1,2]", "{}", "[]", " [ [] , {} ] ", R"({"a":1,'b':"x\"y",c:[true,null]})",
             "'say \"hi\"' \"\x01\x02\"", "1 2\n3", R"({"k":{"k":{"k":[1.5e3,-0]}}})", deep}) {
        const std::optional<std::string> laidOut = LayOutJson(body, SIZE_MAX);
        ASSERT_TRUE(laidOut.has_value()) << body;
        const std::size_t estimate = EstimateLayoutSize(body);
        EXPECT_GE(estimate, laidOut->size()) << body;
        EXPECT_LE(estimate, laidOut->size() + 4 * body.size() + 16) << body;
    }
}

TEST(JsonLayoutSize, NestingBeyondTheLimitNeedsNoEstimate) {
    EXPECT_EQ(EstimateLayoutSize(std::string(MaxJsonNesting + 1, '[')), SIZE_MAX);
    EXPECT_LT(EstimateLayoutSize(std::string(MaxJsonNesting, '[')), SIZE_MAX);
}

} // namespace
