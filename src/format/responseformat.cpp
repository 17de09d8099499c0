#include "format/responseformat.h"

#include "format/jsonlayout.h"

#include <cstddef>
#include <limits>
#include <new>

namespace {

// Indentation grows with depth, so a small, deeply nested body can lay out to a text far
// too large for memory or an editor: beyond this length the body is shown as received.
// The slack is twice the indentation of a body nested to the depth limit (its opening
// and closing lines hold about 2 * depth * depth blanks); the growth factor is far above
// what the layout does to ordinary JSON.
std::size_t LayoutLimit(std::size_t bodySize) {
    constexpr std::size_t kGrowth = 32;
    constexpr std::size_t kSlack = 4 * kMaxJsonNesting * kMaxJsonNesting;
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    if (bodySize > (kMax - kSlack) / kGrowth) {
        return kMax;
    }
    return bodySize * kGrowth + kSlack;
}

} // namespace

std::optional<std::string> FormatJsonBody(std::string_view body) {
    try {
        return LayOutJson(body, LayoutLimit(body.size()));
    } catch (const std::bad_alloc&) {
        // Out of memory while laying out: the partial text is gone, the body is shown as is.
        return std::nullopt;
    }
}

std::string FormatResponseBody(std::string_view body) {
    if (std::optional<std::string> laidOut = FormatJsonBody(body)) {
        return std::move(*laidOut);
    }
    return std::string(body);
}
