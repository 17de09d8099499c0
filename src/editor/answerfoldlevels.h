#pragma once

#include "editor/answerfoldscanner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The fold levels of every line of a result text that comes in pieces, split anywhere (see
// AnswerFoldScanner), as the editor component counts its lines: CR LF, LF and CR each end one.
//
// The editor component folds a text of many lines slowly: the first fold after a text is shown
// costs it about 0.2 us per line of the whole text, and hiding or showing a block about 0.5 us
// per line of the block. A text of more than MaxLines lines therefore gets no levels at all, and
// is read no further once it has that many.
class AnswerFoldLevels {
public:
    static constexpr std::size_t MaxLines = 50000;

    void Add(std::string_view piece);
    // After the last piece: the level of every line, or none when the text folds nowhere or
    // has too many lines.
    std::vector<std::uint16_t> Finish();

private:
    void EndLine();
    void GiveUp();

    AnswerFoldScanner Scanner;
    std::vector<std::uint16_t> Levels;
    bool AfterCarriageReturn = false;
    bool Opens = false;
    bool GaveUp = false;
};
