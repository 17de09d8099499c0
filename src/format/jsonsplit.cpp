#include "format/jsonsplit.h"

#include "format/jsonlayout.h"
#include "format/jsonstringbytes.h"

#include <emmintrin.h>

namespace {

bool IsStructural(char c) {
    return c == '"' || c == '\'' || c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}

// The first byte from p on that a split is found by (a quote, a bracket, a comma), or end.
// Numbers and names lie between them, so sixteen bytes are looked at in one step.
const char* NextStructural(const char* p, const char* end) {
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Setting bit 5 turns '[' and ']' into '{' and '}', and no other byte into either.
        const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                      _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\''))),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(',')),
                                      _mm_or_si128(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')),
                                                   _mm_cmpeq_epi8(folded, _mm_set1_epi8('}')))));
        if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops)); mask != 0) {
            return p + __builtin_ctz(mask);
        }
        p += 16;
    }
    while (p != end && !IsStructural(*p)) {
        ++p;
    }
    return p;
}

// The byte after the string that starts at p; end when it does not end.
const char* SkipString(const char* p, const char* end) {
    const char quote = *p++;
    while (true) {
        p = SkipPlainStringBytes(p, end);
        if (p == end) {
            return end;
        }
        if (*p == quote) {
            return p + 1;
        }
        p += *p == '\\' && end - p > 1 ? 2 : 1;
    }
}

} // namespace

std::optional<JsonSplit> FindJsonSplit(std::string_view text, std::size_t from,
                                       const std::atomic<bool>* giveUp) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    std::string closers;
    // How often giveUp is looked at, in bytes read.
    constexpr std::ptrdiff_t Stride = std::ptrdiff_t{1} << 20;
    const char* nextLook = begin + Stride;
    for (const char* p = NextStructural(begin, end); p != end; p = NextStructural(p, end)) {
        if (p >= nextLook) {
            if (giveUp != nullptr && giveUp->load(std::memory_order_relaxed)) {
                return std::nullopt;
            }
            nextLook = p + Stride;
        }
        switch (*p) {
        case '"':
        case '\'':
            p = SkipString(p, end);
            continue;
        case '{':
            closers.push_back('}');
            break;
        case '[':
            closers.push_back(']');
            break;
        case '}':
        case ']':
            if (closers.empty()) {
                return std::nullopt;
            }
            closers.pop_back();
            break;
        case ',':
            if (const auto afterComma = static_cast<std::size_t>(p - begin) + 1;
                afterComma >= from && !closers.empty()) {
                return JsonSplit{afterComma, std::move(closers)};
            }
            break;
        }
        if (closers.size() > MaxJsonNesting) {
            return std::nullopt;
        }
        ++p;
    }
    return std::nullopt;
}
