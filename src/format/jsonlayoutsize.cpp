#include "format/jsonlayoutsize.h"

#include "format/jsonlayout.h"
#include "format/jsonstringbytes.h"

#include <array>
#include <cstdint>

namespace {

// What one byte outside strings adds to the laid-out length: Base, plus PerDepth times the
// depth it is written at; Nesting is its change of depth. A line break with the indentation
// of depth d takes 2 + 2 * d bytes. The sums are made without a branch per byte, which
// keeps this pass a small part of the layout's time.
struct ByteCost {
    std::uint8_t Base;
    std::uint8_t PerDepth;
    std::int8_t Nesting;
    bool Quote;
};

constexpr std::array<ByteCost, 256> Costs = [] {
    // Any other byte is written as it stands. Filled explicitly: GCC 12 at -O1 and above
    // emitted this table without the values of default member initializers.
    std::array<ByteCost, 256> costs{};
    costs.fill(ByteCost{1, 0, 0, false});
    for (const char c : {' ', '\t', '\r', '\n'}) {
        costs[static_cast<unsigned char>(c)] = {0, 0, 0, false};
    }
    // The bracket, then a line break into the new depth: 1 + 2 + 2 * (d + 1), where d is the
    // depth before it. An empty one is written shorter; the estimate may overshoot there.
    costs['{'] = {3, 2, 1, false};
    costs['['] = {3, 2, 1, false};
    // A line break at the depth after it, then the bracket: 2 + 2 * (d - 1) + 1.
    costs['}'] = {3, 2, -1, false};
    costs[']'] = {3, 2, -1, false};
    // The comma, then a line break: 1 + 2 + 2 * d.
    costs[','] = {3, 2, 0, false};
    // " : ", and the quotes a bare-word member name before it gains.
    costs[':'] = {5, 0, 0, false};
    costs['"'] = {0, 0, 0, true};
    costs['\''] = {0, 0, 0, true};
    return costs;
}();

// Skips the string that starts at p; its written length at most: a control character becomes
// a six-byte escape, a double quote inside single quotes gains a backslash.
std::size_t SkipString(const char*& p, const char* end) {
    const char quote = *p;
    const char* start = p++;
    std::size_t grown = 0;
    while (true) {
        p = SkipPlainStringBytes(p, end);
        if (p == end) {
            break;
        }
        const char c = *p;
        if (c == quote) {
            ++p;
            break;
        }
        if (c == '\\') {
            p += end - p > 1 ? 2 : 1;
            continue;
        }
        grown += c == '"' ? 1 : c == '\'' ? 0 : 5;
        ++p;
    }
    return static_cast<std::size_t>(p - start) + grown;
}

} // namespace

std::size_t EstimateLayoutSize(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t size = 0;
    // Signed: a stray closer in text that is no JSON must not wrap around.
    std::ptrdiff_t depth = 0;
    constexpr auto Deepest = static_cast<std::ptrdiff_t>(MaxJsonNesting);
    while (p != end) {
        const ByteCost& cost = Costs[static_cast<unsigned char>(*p)];
        // Values at the top are separated by line breaks; allow one for any byte there.
        const std::size_t topLevel = depth <= 0 && (cost.Base != 0 || cost.Quote) ? 2 : 0;
        if (cost.Quote) {
            size += topLevel + SkipString(p, end);
            continue;
        }
        depth += cost.Nesting;
        if (depth > Deepest) {
            return SIZE_MAX;
        }
        const auto indentDepth = static_cast<std::size_t>(depth > 0 ? depth : 0);
        size += topLevel + cost.Base + cost.PerDepth * indentDepth;
        ++p;
    }
    return size;
}
