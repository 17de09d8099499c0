#include "compare/alignedtexts.h"
#include "compare/linediff.h"
#include "text/asciitext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

// Rows print by kind and lines in a failed comparison; found next to DiffRow.
void PrintTo(const DiffRow& row, std::ostream* os) {
    constexpr const char* Kinds[] = {"Same", "Changed", "LeftOnly", "RightOnly"};
    *os << Kinds[static_cast<int>(row.Kind)] << "(" << row.LeftLine << ", " << row.RightLine << ")";
}

namespace {

DiffRow Same(std::size_t left, std::size_t right) {
    return {RowKind::Same, left, right};
}
DiffRow Changed(std::size_t left, std::size_t right) {
    return {RowKind::Changed, left, right};
}
DiffRow LeftOnly(std::size_t left) {
    return {RowKind::LeftOnly, left, 0};
}
DiffRow RightOnly(std::size_t right) {
    return {RowKind::RightOnly, 0, right};
}

// Every line of each side in exactly one row, in order; same rows hold equal lines, and a
// row has a line on each side it is meant to.
void ExpectCompleteAlignment(std::string_view left, std::string_view right,
                             const std::vector<DiffRow>& rows) {
    const std::vector<std::string_view> leftLines = SplitLines(left);
    const std::vector<std::string_view> rightLines = SplitLines(right);
    std::size_t leftSeen = 0;
    std::size_t rightSeen = 0;
    for (const DiffRow& row : rows) {
        ASSERT_EQ(row.LeftLine != 0, row.Kind != RowKind::RightOnly);
        ASSERT_EQ(row.RightLine != 0, row.Kind != RowKind::LeftOnly);
        if (row.LeftLine != 0) {
            ASSERT_EQ(row.LeftLine, ++leftSeen);
        }
        if (row.RightLine != 0) {
            ASSERT_EQ(row.RightLine, ++rightSeen);
        }
        if (row.Kind == RowKind::Same) {
            ASSERT_EQ(leftLines[row.LeftLine - 1], rightLines[row.RightLine - 1]);
        }
    }
    EXPECT_EQ(leftSeen, leftLines.size());
    EXPECT_EQ(rightSeen, rightLines.size());
}

std::size_t SameRows(const std::vector<DiffRow>& rows) {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [](const DiffRow& row) { return row.Kind == RowKind::Same; }));
}

struct DiffCase {
    const char* name;
    std::string left;
    std::string right;
    std::vector<DiffRow> rows;
    DiffSummary summary;
};

TEST(LineDiff, GivesTheRowsOfTheSideBySideView) {
    const DiffCase cases[] = {
        {"equal", "a\nb\nc", "a\nb\nc", {Same(1, 1), Same(2, 2), Same(3, 3)}, {}},
        {"insert", "a\nc", "a\nb\nc", {Same(1, 1), RightOnly(2), Same(2, 3)}, {1, 0, 0}},
        {"delete", "a\nb\nc", "a\nc", {Same(1, 1), LeftOnly(2), Same(3, 2)}, {0, 1, 0}},
        {"change", "a\nb\nc", "a\nx\nc", {Same(1, 1), Changed(2, 2), Same(3, 3)}, {0, 0, 1}},
        {"change and delete",
         "a\nb\nc\nd",
         "a\nx\nd",
         {Same(1, 1), Changed(2, 2), LeftOnly(3), Same(4, 3)},
         {0, 1, 1}},
        {"change at both ends",
         "a\nb\nc",
         "x\nb\ny\nz",
         {Changed(1, 1), Same(2, 2), Changed(3, 3), RightOnly(4)},
         {1, 0, 2}},
        {"CR LF against LF",
         "a\r\nb\r\n\r\nc\r\n",
         "a\nb\n\nc",
         {Same(1, 1), Same(2, 2), Same(3, 3), Same(4, 4)},
         {}},
        {"empty left", "", "a\r\nb", {RightOnly(1), RightOnly(2)}, {2, 0, 0}},
        {"empty right", "a\r\nb\r\n", "", {LeftOnly(1), LeftOnly(2)}, {0, 2, 0}},
        {"both empty", "", "", {}, {}},
        {"nothing in common",
         "a\nb",
         "c\nd\ne",
         {Changed(1, 1), Changed(2, 2), RightOnly(3)},
         {1, 0, 2}},
    };
    for (const DiffCase& c : cases) {
        const LineDiff diff = CompareLines(c.left, c.right);
        EXPECT_EQ(diff.Rows, c.rows) << c.name;
        EXPECT_EQ(diff.Summary.Added, c.summary.Added) << c.name;
        EXPECT_EQ(diff.Summary.Removed, c.summary.Removed) << c.name;
        EXPECT_EQ(diff.Summary.Changed, c.summary.Changed) << c.name;
        EXPECT_EQ(diff.Summary.Same(), c.summary.Same()) << c.name;
    }
}

TEST(LineDiff, FindsAChangeInTheMiddleOfALargeText) {
    std::string left;
    std::string right;
    for (int line = 1; line <= 200000; ++line) {
        const std::string text = "{ \"id\" : " + std::to_string(line % 1000) + " }\r\n";
        left += text;
        right += line == 100000 ? std::string("{ \"id\" : -1 }\r\n") : text;
    }
    right += "]\r\n";
    const LineDiff diff = CompareLines(left, right);
    ASSERT_EQ(diff.Rows.size(), 200001u);
    EXPECT_EQ(diff.Rows[99999], Changed(100000, 100000));
    EXPECT_EQ(diff.Rows[200000], RightOnly(200001));
    EXPECT_EQ(diff.Summary.Changed, 1u);
    EXPECT_EQ(diff.Summary.Added, 1u);
    EXPECT_EQ(diff.Summary.Removed, 0u);
}

// Lines drawn from a few words: many ways to match, the most work for the comparison.
std::string RandomLines(std::mt19937& random, std::size_t count, int words) {
    std::uniform_int_distribution<int> word(0, words - 1);
    std::string text;
    for (std::size_t line = 0; line < count; ++line) {
        text += "word " + std::to_string(word(random)) + "\n";
    }
    return text;
}

// The length of a longest common subsequence of the two texts' lines.
std::size_t MostLinesInCommon(std::string_view left, std::string_view right) {
    const std::vector<std::string_view> a = SplitLines(left);
    const std::vector<std::string_view> b = SplitLines(right);
    std::vector<std::vector<std::size_t>> longest(a.size() + 1,
                                                  std::vector<std::size_t>(b.size() + 1, 0));
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            longest[i][j] = a[i - 1] == b[j - 1] ? longest[i - 1][j - 1] + 1
                                                 : std::max(longest[i - 1][j], longest[i][j - 1]);
        }
    }
    return longest[a.size()][b.size()];
}

TEST(LineDiff, KeepsAsManyLinesAsTheTextsHaveInCommon) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        const std::string left = RandomLines(random, 1 + round % 60, 2 + round % 5);
        const std::string right = RandomLines(random, 1 + (round * 7) % 60, 2 + round % 5);
        const LineDiff diff = CompareLines(left, right);
        ExpectCompleteAlignment(left, right, diff.Rows);
        EXPECT_EQ(SameRows(diff.Rows), MostLinesInCommon(left, right)) << left << "--\n" << right;
    }
}

TEST(LineDiff, AlignsEveryLineOnceWhenTheWorkRunsOut) {
    std::mt19937 random(11);
    const std::string left = RandomLines(random, 3000, 4);
    const std::string right = RandomLines(random, 2500, 4);
    const LineDiff full = CompareLines(left, right);
    const LineDiff cut = CompareLines(left, right, 1000);
    ExpectCompleteAlignment(left, right, full.Rows);
    ExpectCompleteAlignment(left, right, cut.Rows);
    EXPECT_LT(SameRows(cut.Rows), SameRows(full.Rows)) << "the work limit coarsens the rows";
    EXPECT_FALSE(cut.Summary.Same());
}

TEST(LineDiff, AlignedTextsPutAnEmptyLineWhereARowHasNone) {
    const std::string left = "a\r\nb\r\nc\r\n";
    const std::string right = "a\nx\nc\nd\n";
    const AlignedTexts aligned = AlignTexts(left, right, CompareLines(left, right).Rows);
    EXPECT_EQ(aligned.Left, "a\r\nb\r\nc\r\n");
    EXPECT_EQ(aligned.Right, "a\r\nx\r\nc\r\nd");
}

} // namespace
