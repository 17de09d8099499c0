#pragma once

#include <cstddef>
#include <string>

// Compact JSON of at least `bytes` bytes (one array of records), the same for the same
// size: objects nested a few levels, arrays, strings with escapes and non-ASCII text,
// integers, floats and the three literals, as an API answer might hold them.
std::string MakeBenchJson(std::size_t bytes);
