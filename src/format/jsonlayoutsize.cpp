#include "format/jsonlayoutsize.h"

#include "format/jsonlayout.h"

#include <array>
#include <cstdint>

namespace {

enum class ByteClass : std::uint8_t { Word, Blank, Quote, Opener, Closer, Comma, Colon };

constexpr std::array<ByteClass, 256> kClasses = [] {
    std::array<ByteClass, 256> classes{};
    classes.fill(ByteClass::Word);
    for (const char c : {' ', '\t', '\r', '\n'}) {
        classes[static_cast<unsigned char>(c)] = ByteClass::Blank;
    }
    classes['"'] = ByteClass::Quote;
    classes['\''] = ByteClass::Quote;
    classes['{'] = ByteClass::Opener;
    classes['['] = ByteClass::Opener;
    classes['}'] = ByteClass::Closer;
    classes[']'] = ByteClass::Closer;
    classes[','] = ByteClass::Comma;
    classes[':'] = ByteClass::Colon;
    return classes;
}();

ByteClass ClassOf(char c) {
    return kClasses[static_cast<unsigned char>(c)];
}

// A line break and the indentation of `depth`.
std::size_t LineBreak(std::size_t depth) {
    return 2 + 2 * depth;
}

// Skips the string that starts at p; its written length at most: a control character becomes
// a six-byte escape, a double quote inside single quotes gains a backslash.
std::size_t SkipString(const char*& p, const char* end) {
    const char quote = *p;
    const char* start = p++;
    std::size_t grown = 0;
    while (p != end && *p != quote) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == '\\') {
            p += end - p > 1 ? 2 : 1;
            continue;
        }
        if (byte < 0x20) {
            grown += 5;
        } else if (byte == '"') {
            ++grown;
        }
        ++p;
    }
    if (p != end) {
        ++p;
    }
    return static_cast<std::size_t>(p - start) + grown;
}

} // namespace

std::size_t EstimateLayoutSize(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    std::size_t size = 0;
    std::size_t depth = 0;
    while (p != end) {
        const ByteClass kind = ClassOf(*p);
        if (kind == ByteClass::Blank) {
            ++p;
            continue;
        }
        if (depth == 0) {
            size += LineBreak(0); // between values at the top
        }
        switch (kind) {
        case ByteClass::Quote:
            size += SkipString(p, end);
            break;
        case ByteClass::Opener: {
            const char closer = *p == '{' ? '}' : ']';
            const char* next = p + 1;
            while (next != end && ClassOf(*next) == ByteClass::Blank) {
                ++next;
            }
            if (next != end && *next == closer) {
                size += closer == '}' ? 2 : 2 + LineBreak(depth);
                p = next + 1;
                break;
            }
            if (++depth > kMaxJsonNesting) {
                return SIZE_MAX;
            }
            size += 1 + LineBreak(depth);
            ++p;
            break;
        }
        case ByteClass::Closer:
            depth -= depth > 0 ? 1 : 0;
            size += LineBreak(depth) + 1;
            ++p;
            break;
        case ByteClass::Comma:
            size += 1 + LineBreak(depth);
            ++p;
            break;
        case ByteClass::Colon:
            size += 3;
            ++p;
            break;
        default: {
            // Numbers and literals are copied as they are; a bare word name gains quotes.
            const char* start = p;
            while (p != end && ClassOf(*p) == ByteClass::Word) {
                ++p;
            }
            size += static_cast<std::size_t>(p - start) + 2;
            break;
        }
        }
    }
    return size;
}
