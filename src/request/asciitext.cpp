/*
 * ASCII-only helpers: every byte up to and including space counts as a control to trim, and case
 * folds only a to z, so bytes above 127 pass through unchanged.
 */
#include "request/asciitext.h"

#include <algorithm>

namespace {

bool IsControlOrBlank(char c) {
    // The cast makes bytes from 128 up compare as large values rather than as negative chars.
    return static_cast<unsigned char>(c) <= 32;
}

char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && IsControlOrBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsControlOrBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // std::ranges::equal also compares the lengths, so texts of different sizes are unequal.
    return std::ranges::equal(a, b, [](char x, char y) { return ToUpper(x) == ToUpper(y); });
}

std::string ToUpperAscii(std::string_view text) {
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(), ToUpper);
    return upper;
}
