/*
 * Byte-level text helpers that give case only to ASCII letters and never change bytes of 128 or
 * above, so UTF-8 passes through untouched. TrimControls and SplitLines return views into the
 * caller's text, which must outlive them.
 */
#include "text/asciitext.h"

#include <algorithm>

bool IsBlankOrControl(char c) {
    // The unsigned cast keeps bytes of 128 and above, which are negative where char is signed,
    // from counting as controls.
    return static_cast<unsigned char>(c) <= 32;
}

bool HasBlankOrControl(std::string_view text) {
    return std::ranges::any_of(text, [](char c) { return IsBlankOrControl(c) || c == 0x7F; });
}

char ToUpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string_view TrimControls(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Texts of different lengths are unequal before any byte is compared.
    return std::ranges::equal(a, b,
                              [](char x, char y) { return ToUpperAscii(x) == ToUpperAscii(y); });
}

bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix) {
    // The size check comes first, so a suffix longer than the text gives false rather than a
    // substr out of range.
    return text.size() >= suffix.size() &&
           EqualsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string ToUpperAscii(std::string_view text) {
    std::string upper(text);
    std::ranges::transform(upper, upper.begin(), [](char c) { return ToUpperAscii(c); });
    return upper;
}

std::string ToLowerAscii(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    // Most texts end their lines with LF or CR LF: counting LFs sizes the list once.
    lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::size_t start = 0;
    std::size_t feed = std::min(text.find('\n'), text.size());
    while (start < text.size()) {
        // Kept while CRs end the lines before it, so that a text without LFs is read once.
        if (feed < start) {
            feed = std::min(text.find('\n', start), text.size());
        }
        // Only the part up to the next LF is searched for a CR.
        const std::size_t ret = text.substr(start, feed - start).find('\r');
        if (ret == std::string_view::npos) {
            lines.push_back(text.substr(start, feed - start));
            start = feed + 1;
            continue;
        }
        lines.push_back(text.substr(start, ret));
        // A CR right before the LF skips both bytes, so "a\r\nb\rc" gives "a", "b" and "c"; a lone
        // CR skips just itself.
        start += ret + (start + ret + 1 == feed ? 2 : 1);
    }
    return lines;
}

std::string EscapeControlBytes(std::string_view text) {
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The tab and bytes of 128 and above are copied as they are; an LF becomes "\x0A".
        if ((byte < 32 && c != '\t') || byte == 127) {
            escaped.append("\\x").append(1, Hex[byte >> 4]).append(1, Hex[byte & 15]);
        } else {
            escaped.push_back(c);
        }
    }
    return escaped;
}
