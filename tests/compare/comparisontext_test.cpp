#include "compare/comparisontext.h"
#include "compare/linediff.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Head =
    "HTTP 200\r\n\r\nContent-Type: application/json\r\n\r\n--- Body ---\r\n\r\n";

TEST(ComparisonText, CompactAndIndentedJsonCompareEqual) {
    const std::string compact = TextForComparison(Head, R"({"id":1,"tags":["a","b"]})");
    const std::string indented =
        TextForComparison(Head, "{\n    \"id\": 1,\n    \"tags\": [\n  \"a\", \"b\"\n ]\n}\n");
    EXPECT_EQ(compact, indented);
    EXPECT_TRUE(CompareLines(compact, indented).Summary.Same());

    const LineDiff changed =
        CompareLines(compact, TextForComparison(Head, R"({"id":2,"tags":["a","b"]})"));
    EXPECT_EQ(changed.Summary.Changed, 1u);
    EXPECT_EQ(changed.Summary.Added + changed.Summary.Removed, 0u);
}

TEST(ComparisonText, TakesOtherBodiesAsReceivedAfterTheHead) {
    EXPECT_EQ(TextForComparison(Head, "plain {text}"), Head + "plain {text}");
    EXPECT_EQ(TextForComparison("HTTP 204", ""), "HTTP 204\r\n");
    EXPECT_EQ(TextForComparison("", "<p>x</p>"), "<p>x</p>");
}

} // namespace
