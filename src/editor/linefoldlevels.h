#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The fold levels of a document's lines, found away from the window as the document was made,
// and set into it a slice at a time while an editor shows it (FoldLevelSetter). Once all are
// set, the levels go; the document keeps its own.
struct LineFoldLevels {
    std::vector<std::uint16_t> Levels;
    // The lines before this one have their levels set.
    std::size_t LinesSet = 0;

    bool AllSet() const { return LinesSet >= Levels.size(); }
};
