#include "compare/alignedtexts.h"

#include "text/asciitext.h"

namespace {

// One side's text for the rows: `line` picks the row's line on this side, 0 for none.
template <typename LineOfRow>
std::string AlignSide(std::string_view text, const std::vector<DiffRow>& rows,
                      LineOfRow lineOfRow) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::string aligned;
    aligned.reserve(text.size() + rows.size() * 2);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (row > 0) {
            aligned.append("\r\n");
        }
        if (const std::size_t line = lineOfRow(rows[row]); line > 0) {
            aligned.append(lines[line - 1]);
        }
    }
    return aligned;
}

} // namespace

AlignedTexts AlignTexts(std::string_view left, std::string_view right,
                        const std::vector<DiffRow>& rows) {
    return {AlignSide(left, rows, [](const DiffRow& row) { return row.LeftLine; }),
            AlignSide(right, rows, [](const DiffRow& row) { return row.RightLine; })};
}
