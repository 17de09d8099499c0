#pragma once

#include <cstddef>
#include <string_view>

// How long the text that LayOutJson makes of `text` can be at most, found in one pass that
// allocates nothing: so that a body whose layout would be far too large (indentation grows
// with depth: a few KB nested thousands deep lay out to hundreds of MB) is refused before
// the memory is taken, and a layout that is made gets its room in one piece. For valid JSON
// the estimate is at least the laid-out length; it overshoots by the quotes it allows for
// member names, by empty arrays and objects and by the characters escapes save. SIZE_MAX
// when objects and arrays nest deeper than MaxJsonNesting, which the layout refuses anyway.
std::size_t EstimateLayoutSize(std::string_view text);
