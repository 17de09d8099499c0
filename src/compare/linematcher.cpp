#include "compare/linematcher.h"

#include <algorithm>
#include <cmath>

namespace {

// Past the end of any range, for the backward search's diagonals not reached yet.
constexpr std::ptrdiff_t Beyond = PTRDIFF_MAX;

} // namespace

LineMatcher::LineMatcher(const std::vector<std::uint32_t>& left,
                         const std::vector<std::uint32_t>& right, std::size_t work)
    : Left(left), Right(right), WorkLeft(work) {
    const auto diagonals = static_cast<std::ptrdiff_t>(left.size() + right.size() + 3);
    // About the square root of the length: long enough for the changes of ordinary texts,
    // short enough that a search for the middle stays near linear in the range.
    MaxCost = std::max<std::ptrdiff_t>(256, std::lround(std::sqrt(static_cast<double>(diagonals))));
    ForwardEnds.resize(static_cast<std::size_t>(diagonals));
    BackwardEnds.resize(static_cast<std::size_t>(diagonals));
    Offset = static_cast<std::ptrdiff_t>(right.size()) + 1;
}

bool LineMatcher::Spend(std::size_t steps) {
    if (WorkLeft < steps) {
        WorkLeft = 0;
        return false;
    }
    WorkLeft -= steps;
    return true;
}

std::vector<std::size_t> LineMatcher::Match() {
    std::vector<std::size_t> matches(Left.size(), NoMatch);
    std::vector<Range> pending{{0, static_cast<std::ptrdiff_t>(Left.size()), 0,
                                static_cast<std::ptrdiff_t>(Right.size()), false}};
    while (!pending.empty()) {
        Range range = pending.back();
        pending.pop_back();
        // Equal lines at either end match without a search.
        while (range.LeftStart < range.LeftEnd && range.RightStart < range.RightEnd &&
               Left[range.LeftStart] == Right[range.RightStart]) {
            matches[range.LeftStart++] = static_cast<std::size_t>(range.RightStart++);
        }
        while (range.LeftStart < range.LeftEnd && range.RightStart < range.RightEnd &&
               Left[range.LeftEnd - 1] == Right[range.RightEnd - 1]) {
            matches[--range.LeftEnd] = static_cast<std::size_t>(--range.RightEnd);
        }
        Split split{};
        if (range.LeftStart == range.LeftEnd || range.RightStart == range.RightEnd ||
            !FindSplit(range, split)) {
            continue;
        }
        pending.push_back(
            {split.Left, range.LeftEnd, split.Right, range.RightEnd, split.MinimalAfter});
        pending.push_back(
            {range.LeftStart, split.Left, range.RightStart, split.Right, split.MinimalBefore});
    }
    return matches;
}

bool LineMatcher::FindSplit(const Range& range, Split& split) {
    // Diagonal d holds the points whose left position minus right position is d. The forward
    // search starts on the range's first corner's diagonal, the backward one on its last's;
    // each round every diagonal they reach takes one more step, then follows equal lines.
    const std::ptrdiff_t lowest = range.LeftStart - range.RightEnd;
    const std::ptrdiff_t highest = range.LeftEnd - range.RightStart;
    const std::ptrdiff_t forwardStart = range.LeftStart - range.RightStart;
    const std::ptrdiff_t backwardStart = range.LeftEnd - range.RightEnd;
    const bool odd = ((forwardStart - backwardStart) & 1) != 0;
    std::ptrdiff_t forwardLow = forwardStart;
    std::ptrdiff_t forwardHigh = forwardStart;
    std::ptrdiff_t backwardLow = backwardStart;
    std::ptrdiff_t backwardHigh = backwardStart;
    Forward(forwardStart) = range.LeftStart;
    Backward(backwardStart) = range.LeftEnd;

    for (std::ptrdiff_t cost = 1;; ++cost) {
        if (forwardLow > lowest) {
            Forward(--forwardLow - 1) = -1;
        } else {
            ++forwardLow;
        }
        if (forwardHigh < highest) {
            Forward(++forwardHigh + 1) = -1;
        } else {
            --forwardHigh;
        }
        for (std::ptrdiff_t d = forwardHigh; d >= forwardLow; d -= 2) {
            std::ptrdiff_t left =
                Forward(d - 1) >= Forward(d + 1) ? Forward(d - 1) + 1 : Forward(d + 1);
            const std::ptrdiff_t from = left;
            std::ptrdiff_t right = left - d;
            while (left < range.LeftEnd && right < range.RightEnd && Left[left] == Right[right]) {
                ++left;
                ++right;
            }
            if (!Spend(static_cast<std::size_t>(left - from) + 1)) {
                return false;
            }
            Forward(d) = left;
            if (odd && backwardLow <= d && d <= backwardHigh && Backward(d) <= left) {
                split = {left, right, true, true};
                return true;
            }
        }

        if (backwardLow > lowest) {
            Backward(--backwardLow - 1) = Beyond;
        } else {
            ++backwardLow;
        }
        if (backwardHigh < highest) {
            Backward(++backwardHigh + 1) = Beyond;
        } else {
            --backwardHigh;
        }
        for (std::ptrdiff_t d = backwardHigh; d >= backwardLow; d -= 2) {
            std::ptrdiff_t left =
                Backward(d - 1) < Backward(d + 1) ? Backward(d - 1) : Backward(d + 1) - 1;
            const std::ptrdiff_t from = left;
            std::ptrdiff_t right = left - d;
            while (left > range.LeftStart && right > range.RightStart &&
                   Left[left - 1] == Right[right - 1]) {
                --left;
                --right;
            }
            if (!Spend(static_cast<std::size_t>(from - left) + 1)) {
                return false;
            }
            Backward(d) = left;
            if (!odd && forwardLow <= d && d <= forwardHigh && left <= Forward(d)) {
                split = {left, right, true, true};
                return true;
            }
        }

        if (!range.Minimal && cost >= MaxCost) {
            split = BestSplitSoFar(range, forwardLow, forwardHigh, backwardLow, backwardHigh);
            return true;
        }
    }
}

LineMatcher::Split LineMatcher::BestSplitSoFar(const Range& range, std::ptrdiff_t forwardLow,
                                               std::ptrdiff_t forwardHigh,
                                               std::ptrdiff_t backwardLow,
                                               std::ptrdiff_t backwardHigh) const {
    // The point furthest along (left plus right position) either search reached.
    std::ptrdiff_t forwardBest = -1;
    std::ptrdiff_t forwardLeft = -1;
    for (std::ptrdiff_t d = forwardHigh; d >= forwardLow; d -= 2) {
        std::ptrdiff_t left = std::min(Forward(d), range.LeftEnd);
        std::ptrdiff_t right = left - d;
        if (right > range.RightEnd) {
            left = range.RightEnd + d;
            right = range.RightEnd;
        }
        if (left + right > forwardBest) {
            forwardBest = left + right;
            forwardLeft = left;
        }
    }
    std::ptrdiff_t backwardBest = Beyond;
    std::ptrdiff_t backwardLeft = Beyond;
    for (std::ptrdiff_t d = backwardHigh; d >= backwardLow; d -= 2) {
        std::ptrdiff_t left = std::max(Backward(d), range.LeftStart);
        std::ptrdiff_t right = left - d;
        if (right < range.RightStart) {
            left = range.RightStart + d;
            right = range.RightStart;
        }
        if (left + right < backwardBest) {
            backwardBest = left + right;
            backwardLeft = left;
        }
    }
    // The side the search did reach is cheap to finish; the other one may stop short again.
    if ((range.LeftEnd + range.RightEnd) - backwardBest <
        forwardBest - (range.LeftStart + range.RightStart)) {
        return {forwardLeft, forwardBest - forwardLeft, true, false};
    }
    return {backwardLeft, backwardBest - backwardLeft, false, true};
}
