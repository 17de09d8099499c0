#include "format/jsonlayout.h"
#include "format/jsonlayoutsize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

std::string Records(int count) {
    std::string records = "[";
    for (int i = 0; i < count; ++i) {
        // Commas, closers and quotes of either kind inside strings.
        records += R"({"id":)" + std::to_string(i) + R"(,"s":"a,]}\"'[",t:'x,"y}',"e":[]},)";
    }
    records.back() = ']';
    return records;
}

std::string Members(int count, const std::string& last) {
    std::string members = "{";
    for (int i = 0; i < count; ++i) {
        members += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    }
    return members + last + "}";
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += part;
    }
    return text;
}

TEST(JsonLayoutInTwoParts, GivesTheTextLayOutJsonGives) {
    struct Case {
        const char* name;
        std::string body;
        std::size_t parts;
    };
    const std::string records = Records(2000);
    const std::vector<Case> cases = {
        {"array of objects", records, 2},
        {"inside an object", R"({"data":)" + records + R"(,"more":[1,2]})", 2},
        {"members of one object", Members(2000, R"("last":0)"), 2},
        {"values one after another", records + "\n" + records, 2},
        {"no comma after the middle", "[1,2,'" + std::string(10000, 'x') + "']", 1},
    };
    for (const Case& layout : cases) {
        const std::optional<std::vector<std::string>> parts =
            LayOutJsonInTwoParts(layout.body, SIZE_MAX);
        ASSERT_TRUE(parts.has_value()) << layout.name;
        EXPECT_EQ(parts->size(), layout.parts) << layout.name;
        EXPECT_TRUE(Joined(*parts) == LayOutJson(layout.body, SIZE_MAX)) << layout.name;
    }
}

TEST(JsonLayoutInTwoParts, FailsWhereLayOutJsonFails) {
    const std::string records = Records(2000);
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a name repeated across the split", Members(2000, R"("k1":0)")},
        {"an outer name repeated", R"({"data":)" + records + R"(,"data":1})"},
        {"no JSON after the split", records + " x"},
        {"no JSON before the split", "[1 2," + records + "]"},
        {"closers that do not match", "[" + records + "}"},
    };
    for (const auto& [name, body] : cases) {
        ASSERT_FALSE(LayOutJson(body, SIZE_MAX).has_value()) << name;
        bool exceeded = true;
        EXPECT_FALSE(LayOutJsonInTwoParts(body, SIZE_MAX, 0, &exceeded).has_value()) << name;
        EXPECT_FALSE(exceeded) << name;
    }
    const std::size_t length = LayOutJson(records, SIZE_MAX)->size();
    bool exceeded = false;
    EXPECT_TRUE(LayOutJsonInTwoParts(records, length, 0, &exceeded).has_value());
    EXPECT_FALSE(LayOutJsonInTwoParts(records, length - 1, 0, &exceeded).has_value());
    EXPECT_TRUE(exceeded);
}

} // namespace
