#pragma once

#include "compare/linediff.h"

#include <string>
#include <string_view>
#include <vector>

// The two sides of the side-by-side view, line for row: line n of each text is row n's line
// on that side, or an empty line where the row has none. Lines are separated by CR LF.
struct AlignedTexts {
    std::string Left;
    std::string Right;
};

// Aligns the texts CompareLines compared into the rows it gave.
AlignedTexts AlignTexts(std::string_view left, std::string_view right,
                        const std::vector<DiffRow>& rows);
