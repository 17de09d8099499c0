#pragma once

#include <array>
#include <cstdint>
#include <cstring>

// Bytes inside a JSON string that end a run copied as it stands: the quotes, the backslash
// and the control characters.
inline constexpr std::array<bool, 256> JsonStringStops = [] {
    std::array<bool, 256> stops{};
    for (int byte = 0; byte < 0x20; ++byte) {
        stops[byte] = true;
    }
    stops['"'] = true;
    stops['\''] = true;
    stops['\\'] = true;
    return stops;
}();

// The first byte from p on that is in JsonStringStops, or end. Strings are most of a large
// body, so sixteen bytes are looked at in one step where the text allows.
inline const char* SkipPlainStringBytes(const char* p, const char* end) {
    using Block = unsigned char __attribute__((vector_size(16)));
    while (end - p >= 16) {
        Block bytes;
        std::memcpy(&bytes, p, sizeof bytes);
        const auto stops = (bytes == '"') | (bytes == '\'') | (bytes == '\\') | (bytes < 0x20);
        std::uint64_t halves[2];
        std::memcpy(halves, &stops, sizeof halves);
        if ((halves[0] | halves[1]) != 0) {
            break;
        }
        p += 16;
    }
    while (p != end && !JsonStringStops[static_cast<unsigned char>(*p)]) {
        ++p;
    }
    return p;
}
