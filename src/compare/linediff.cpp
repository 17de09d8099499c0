#include "compare/linediff.h"

#include "compare/linematcher.h"
#include "compare/linenumbering.h"
#include "text/asciitext.h"

#include <algorithm>
#include <cstdint>

namespace {

// For each left line, the right line it is the same as, or LineMatcher::NoMatch.
std::vector<std::size_t> MatchLines(const NumberedLines& lines, std::size_t work) {
    const std::vector<std::uint32_t>& left = lines.Left;
    const std::vector<std::uint32_t>& right = lines.Right;
    std::vector<std::size_t> matches(left.size(), LineMatcher::NoMatch);
    // The same start and end need no search.
    std::size_t start = 0;
    while (start < left.size() && start < right.size() && left[start] == right[start]) {
        matches[start] = start;
        ++start;
    }
    std::size_t leftEnd = left.size();
    std::size_t rightEnd = right.size();
    while (leftEnd > start && rightEnd > start && left[leftEnd - 1] == right[rightEnd - 1]) {
        matches[--leftEnd] = --rightEnd;
    }

    // A line found on one side only can match nothing: the search goes through the others
    // alone, which leaves nothing to search when the two texts have no line in common.
    std::vector<std::uint8_t> sides(lines.Distinct, 0);
    for (std::size_t i = start; i < leftEnd; ++i) {
        sides[left[i]] |= 1;
    }
    for (std::size_t i = start; i < rightEnd; ++i) {
        sides[right[i]] |= 2;
    }
    const auto keepShared = [&](const std::vector<std::uint32_t>& from, std::size_t end,
                                std::vector<std::uint32_t>& kept,
                                std::vector<std::size_t>& positions) {
        for (std::size_t i = start; i < end; ++i) {
            if (sides[from[i]] == 3) {
                kept.push_back(from[i]);
                positions.push_back(i);
            }
        }
    };
    std::vector<std::uint32_t> sharedLeft;
    std::vector<std::uint32_t> sharedRight;
    std::vector<std::size_t> leftPositions;
    std::vector<std::size_t> rightPositions;
    keepShared(left, leftEnd, sharedLeft, leftPositions);
    keepShared(right, rightEnd, sharedRight, rightPositions);

    const std::vector<std::size_t> shared = LineMatcher(sharedLeft, sharedRight, work).Match();
    for (std::size_t i = 0; i < shared.size(); ++i) {
        if (shared[i] != LineMatcher::NoMatch) {
            matches[leftPositions[i]] = rightPositions[shared[i]];
        }
    }
    return matches;
}

// The rows of the lines between two same ones: the removed and the added face each other
// as changed rows as far as both go, the rest are rows of one side.
void AddChangedBlock(LineDiff& diff, std::size_t leftFrom, std::size_t leftTo,
                     std::size_t rightFrom, std::size_t rightTo) {
    const std::size_t facing = std::min(leftTo - leftFrom, rightTo - rightFrom);
    for (std::size_t i = 0; i < facing; ++i) {
        diff.Rows.push_back({RowKind::Changed, leftFrom + i + 1, rightFrom + i + 1});
    }
    for (std::size_t left = leftFrom + facing; left < leftTo; ++left) {
        diff.Rows.push_back({RowKind::LeftOnly, left + 1, 0});
    }
    for (std::size_t right = rightFrom + facing; right < rightTo; ++right) {
        diff.Rows.push_back({RowKind::RightOnly, 0, right + 1});
    }
    diff.Summary.Changed += facing;
    diff.Summary.Removed += leftTo - leftFrom - facing;
    diff.Summary.Added += rightTo - rightFrom - facing;
}

} // namespace

LineDiff CompareLines(std::string_view left, std::string_view right, std::size_t work) {
    const std::vector<std::string_view> leftLines = SplitLines(left);
    const std::vector<std::string_view> rightLines = SplitLines(right);
    const std::vector<std::size_t> matches = MatchLines(NumberLines(leftLines, rightLines), work);

    LineDiff diff;
    diff.Rows.reserve(std::max(leftLines.size(), rightLines.size()));
    std::size_t leftDone = 0;
    std::size_t rightDone = 0;
    for (std::size_t line = 0; line < matches.size(); ++line) {
        if (matches[line] == LineMatcher::NoMatch) {
            continue;
        }
        AddChangedBlock(diff, leftDone, line, rightDone, matches[line]);
        diff.Rows.push_back({RowKind::Same, line + 1, matches[line] + 1});
        leftDone = line + 1;
        rightDone = matches[line] + 1;
    }
    AddChangedBlock(diff, leftDone, leftLines.size(), rightDone, rightLines.size());
    return diff;
}
