#include "compare/linenumbering.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// A hash of a line, read eight bytes at a time: lines are short and many (a laid-out 20 MB
// answer has over a million), so a general-purpose hash map spends most of a comparison.
std::uint64_t HashLine(std::string_view line) {
    constexpr std::uint64_t Multiplier = 0x9E3779B97F4A7C15;
    std::uint64_t hash = line.size() * Multiplier;
    const char* bytes = line.data();
    std::size_t left = line.size();
    for (; left >= 8; left -= 8, bytes += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, 8);
        hash = (std::rotl(hash, 5) ^ word) * Multiplier;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, left);
        hash = (std::rotl(hash, 5) ^ word) * Multiplier;
    }
    return hash;
}

// Distinct lines by hash, in a table at most two thirds full: each slot holds the hash's low
// half, to tell most other lines apart without reading them, and the line's number plus one
// (0 when free). The hash's high bits pick the slot.
class LineTable {
public:
    explicit LineTable(std::size_t lines)
        : Slots(std::bit_ceil(std::max<std::size_t>(lines + lines / 2, 16)), 0),
          Shift(64 - std::countr_zero(Slots.size())) {}

    // Starts loading the slot a line of this hash goes to, so that it is at hand once the
    // line's turn comes: the table is far larger than the processor's caches.
    void Prefetch(std::uint64_t hash) const { __builtin_prefetch(&Slots[hash >> Shift]); }

    std::uint32_t NumberOf(std::string_view line, std::uint64_t hash) {
        const auto check = static_cast<std::uint32_t>(hash);
        const std::size_t mask = Slots.size() - 1;
        for (std::size_t slot = hash >> Shift;; slot = (slot + 1) & mask) {
            const std::uint64_t taken = Slots[slot];
            if (taken == 0) {
                Lines.push_back(line);
                Slots[slot] = (std::uint64_t{check} << 32) | Lines.size();
                return static_cast<std::uint32_t>(Lines.size() - 1);
            }
            const auto number = static_cast<std::uint32_t>(taken) - 1;
            if (static_cast<std::uint32_t>(taken >> 32) == check && Lines[number] == line) {
                return number;
            }
        }
    }

    std::uint32_t Distinct() const { return static_cast<std::uint32_t>(Lines.size()); }

private:
    std::vector<std::uint64_t> Slots;
    int Shift;
    std::vector<std::string_view> Lines;
};

void NumberSide(const std::vector<std::string_view>& lines, LineTable& table,
                std::vector<std::uint32_t>& numbers) {
    // How many lines ahead a slot is loaded: enough to cover a load from memory.
    constexpr std::size_t Ahead = 16;
    std::vector<std::uint64_t> hashes;
    hashes.reserve(lines.size());
    for (const std::string_view line : lines) {
        hashes.push_back(HashLine(line));
    }
    numbers.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i + Ahead < lines.size()) {
            table.Prefetch(hashes[i + Ahead]);
        }
        numbers.push_back(table.NumberOf(lines[i], hashes[i]));
    }
}

} // namespace

NumberedLines NumberLines(const std::vector<std::string_view>& left,
                          const std::vector<std::string_view>& right) {
    LineTable table(left.size() + right.size());
    NumberedLines numbered;
    NumberSide(left, table, numbered.Left);
    NumberSide(right, table, numbered.Right);
    numbered.Distinct = table.Distinct();
    return numbered;
}
