#pragma once

#include <string>
#include <string_view>

// UTF-8 text with every letter in lower case under Unicode's simple case rules, as wide
// characters, so that two texts can be compared ignoring case. A byte that is not valid
// UTF-8 matches only the same byte.
std::wstring FoldCase(std::string_view text);

bool SameTextIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
