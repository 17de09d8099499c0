#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>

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

// A mask of the bytes among the sixteen at p that are in JsonStringStops, bit i for byte i.
inline unsigned JsonStringStopMask(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Control characters are the bytes below 0x20 unsigned: saturating 0x1F minus the byte
    // leaves zero exactly for those.
    const __m128i control =
        _mm_cmpeq_epi8(_mm_subs_epu8(bytes, _mm_set1_epi8(0x1F)), _mm_setzero_si128());
    const __m128i stops =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                  _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\''))),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\')), control));
    return static_cast<unsigned>(_mm_movemask_epi8(stops));
}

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
