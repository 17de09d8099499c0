#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// The lines of two texts as numbers: equal lines get the same number, different lines
// different ones, so that comparing lines is comparing integers.
struct NumberedLines {
    std::vector<std::uint32_t> Left;
    std::vector<std::uint32_t> Right;
    // Numbers go from 0 to Distinct - 1.
    std::uint32_t Distinct = 0;
};

NumberedLines NumberLines(const std::vector<std::string_view>& left,
                          const std::vector<std::string_view>& right);
