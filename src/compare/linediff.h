#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// How a row of the side-by-side view pairs the lines of the two texts.
enum class RowKind {
    Same,      // the same line on both sides
    Changed,   // a line removed from the left facing a line added on the right
    LeftOnly,  // a line removed: the right side has a gap
    RightOnly, // a line added: the left side has a gap
};

// One row of the side-by-side view. Lines are counted from 1; 0 on the side where a
// LeftOnly or RightOnly row has no line.
struct DiffRow {
    RowKind Kind;
    std::size_t LeftLine;
    std::size_t RightLine;

    bool operator==(const DiffRow&) const = default;
};

// How many rows of each kind other than Same: lines added on the right, removed from the
// left, and changed.
struct DiffSummary {
    std::size_t Added = 0;
    std::size_t Removed = 0;
    std::size_t Changed = 0;

    bool Same() const { return Added == 0 && Removed == 0 && Changed == 0; }
};

struct LineDiff {
    // Every line of each side appears in exactly one row, in order.
    std::vector<DiffRow> Rows;
    DiffSummary Summary;
};

// The comparison's work limit: a fifth of a second or so. Texts so different in so many
// ways that matching their lines would take longer have the rest marked as changed blocks.
inline constexpr std::size_t DefaultDiffWork = std::size_t{32} << 20;

// The rows of the side-by-side view of two texts, compared line by line without the line
// breaks (CR LF, LF or CR). As few lines as can be found in `work` steps are marked added,
// removed or changed; lines between two same ones, removed on the left and added on the
// right, face each other as changed rows.
LineDiff CompareLines(std::string_view left, std::string_view right,
                      std::size_t work = DefaultDiffWork);
