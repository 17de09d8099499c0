#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Matches equal numbers of two sequences in order, as many as it can find within a number of
// steps: Myers' O(ND) comparison, from both ends at once in linear memory. A search for the
// middle of a range that grows costly splits the range at the furthest point reached
// instead, and once the steps are spent, ranges left are only matched at their ends.
class LineMatcher {
public:
    static constexpr std::size_t NoMatch = SIZE_MAX;

    LineMatcher(const std::vector<std::uint32_t>& left, const std::vector<std::uint32_t>& right,
                std::size_t work);

    // For each position of left, the position of right it matches, or NoMatch. Matched
    // positions are equal and increase on both sides.
    std::vector<std::size_t> Match();

private:
    struct Range {
        std::ptrdiff_t LeftStart, LeftEnd, RightStart, RightEnd;
        // Searched to the end: known to be cheap, or cut short elsewhere already.
        bool Minimal;
    };
    struct Split {
        std::ptrdiff_t Left, Right;
        bool MinimalBefore, MinimalAfter;
    };

    // Where a shortest way through the range crosses its middle; false once the steps are
    // spent.
    bool FindSplit(const Range& range, Split& split);
    // The furthest point the searches from either end reached, when the search stops short.
    Split BestSplitSoFar(const Range& range, std::ptrdiff_t forwardLow, std::ptrdiff_t forwardHigh,
                         std::ptrdiff_t backwardLow, std::ptrdiff_t backwardHigh) const;
    bool Spend(std::size_t steps);

    std::ptrdiff_t& Forward(std::ptrdiff_t diagonal) { return ForwardEnds[diagonal + Offset]; }
    std::ptrdiff_t& Backward(std::ptrdiff_t diagonal) { return BackwardEnds[diagonal + Offset]; }
    std::ptrdiff_t Forward(std::ptrdiff_t diagonal) const { return ForwardEnds[diagonal + Offset]; }
    std::ptrdiff_t Backward(std::ptrdiff_t diagonal) const {
        return BackwardEnds[diagonal + Offset];
    }

    const std::vector<std::uint32_t>& Left;
    const std::vector<std::uint32_t>& Right;
    std::size_t WorkLeft;
    // Beyond this many steps from each end, a search for the middle stops short.
    std::ptrdiff_t MaxCost;
    // The furthest left position reached on each diagonal (left minus right position).
    std::vector<std::ptrdiff_t> ForwardEnds;
    std::vector<std::ptrdiff_t> BackwardEnds;
    std::ptrdiff_t Offset;
};
