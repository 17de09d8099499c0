#include "format/responseformat.h"

#include "format/jsonlayout.h"
#include "format/jsonlayoutsize.h"

#include <cstddef>
#include <limits>
#include <new>

namespace {

// Indentation grows with depth, so a small, deeply nested body can lay out to a text far
// too large for memory or an editor: beyond this length the body is shown as received. The
// factor is far above what the layout does to ordinary JSON (about twice its compact size).
std::size_t LayoutLimit(std::size_t bodySize) {
    constexpr std::size_t Growth = 16;
    constexpr std::size_t Slack = std::size_t{64} << 20;
    constexpr std::size_t Max = std::numeric_limits<std::size_t>::max();
    if (bodySize > (Max - Slack) / Growth) {
        return Max;
    }
    return bodySize * Growth + Slack;
}

// Ordinary JSON lays out to less than this (compact JSON to about 1.6 times its size); the
// room is reserved whole (it is touched only as it is written), so that the text is never
// copied while it grows, and a body refused beyond it has cost about three times its size.
std::size_t FirstAttemptLimit(std::size_t bodySize) {
    constexpr std::size_t Slack = std::size_t{64} << 10;
    return bodySize * 2 + Slack;
}

// A body too long for the first attempt, which is deeply nested: whether the whole layout
// stays within the limit is decided before any more memory is taken, from an estimate that
// allocates nothing.
std::optional<std::string> LayOutDeeplyNested(std::string_view body) {
    const std::size_t limit = LayoutLimit(body.size());
    const std::size_t expected = EstimateLayoutSize(body);
    if (expected > limit) {
        return std::nullopt;
    }
    return LayOutJson(body, limit, expected);
}

} // namespace

std::optional<std::string> FormatJsonBody(std::string_view body) {
    try {
        const std::size_t firstLimit = FirstAttemptLimit(body.size());
        bool tooLong = false;
        if (std::optional<std::string> laidOut =
                LayOutJson(body, firstLimit, firstLimit, &tooLong)) {
            return laidOut;
        }
        return tooLong ? LayOutDeeplyNested(body) : std::nullopt;
    } catch (const std::bad_alloc&) {
        // Out of memory while laying out: the partial text is gone, the body is shown as is.
        return std::nullopt;
    }
}

std::optional<std::vector<std::string>> FormatJsonBodyInParts(std::string_view body) {
    // Below this, a second thread costs more than it saves.
    constexpr std::size_t TwoPartsFrom = std::size_t{8} << 20;
    std::optional<std::string> whole;
    if (body.size() < TwoPartsFrom) {
        whole = FormatJsonBody(body);
    } else {
        try {
            bool tooLong = false;
            const std::size_t limit = FirstAttemptLimit(body.size());
            if (std::optional<std::vector<std::string>> parts =
                    LayOutJsonInTwoParts(body, limit, limit, &tooLong)) {
                return parts;
            }
            if (tooLong) {
                whole = LayOutDeeplyNested(body);
            }
        } catch (const std::bad_alloc&) {
            return std::nullopt;
        }
    }
    if (!whole) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    parts.push_back(std::move(*whole));
    return parts;
}

std::size_t PiecewiseLayoutLimit(std::size_t bodySize) {
    return FirstAttemptLimit(bodySize);
}

PiecewiseLayout FormatJsonBodyInPieces(std::string_view body, LayoutOutput& output) {
    try {
        bool tooLong = false;
        if (LayOutJsonInPieces(body, PiecewiseLayoutLimit(body.size()), output, &tooLong)) {
            return PiecewiseLayout::Done;
        }
        return tooLong ? PiecewiseLayout::Whole : PiecewiseLayout::AsReceived;
    } catch (const std::bad_alloc&) {
        return PiecewiseLayout::AsReceived;
    }
}

std::string FormatResponseBody(std::string_view body) {
    if (std::optional<std::string> laidOut = FormatJsonBody(body)) {
        return std::move(*laidOut);
    }
    return std::string(body);
}
