#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A place in a JSON text where its layout can be split in two, so that both parts are laid
// out at once: just after a comma between two items of an array or object.
struct JsonSplit {
    // Offset of the byte after the comma.
    std::size_t afterComma = 0;
    // The closers of the arrays and objects open there, outermost first ("]}" inside an
    // object inside an array).
    std::string closers;
};

// The first such place at or after offset `from`, found by following strings and nesting from
// the start of `text` as the layout reads them; nothing when there is none, or when
// `giveUp` (may be null) is set meanwhile. Only text the layout accepts is read correctly
// this way, so the layout of the first part checks that it arrives at the same place.
std::optional<JsonSplit> FindJsonSplit(std::string_view text, std::size_t from,
                                       const std::atomic<bool>* giveUp = nullptr);
