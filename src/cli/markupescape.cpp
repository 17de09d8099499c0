#include "cli/markupescape.h"

#include <cstddef>

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

struct CodePoint {
    // How many bytes it takes; 0 when the bytes are not UTF-8.
    std::size_t Length = 0;
    char32_t Code = 0;
};

// The code point the UTF-8 sequence at the start of `text` encodes; an overlong form, a
// surrogate, a value beyond U+10FFFF or a cut sequence is none.
CodePoint DecodeUtf8(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
        return {1, lead};
    }
    CodePoint decoded;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        decoded = {2, lead & 0x1Fu};
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        decoded = {3, lead & 0x0Fu};
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        decoded = {4, lead & 0x07u};
        least = 0x10000;
    } else {
        return {};
    }
    if (text.size() < decoded.Length) {
        return {};
    }
    for (std::size_t i = 1; i < decoded.Length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) {
            return {};
        }
        decoded.Code = (decoded.Code << 6) | (next & 0x3Fu);
    }
    const bool surrogate = decoded.Code >= 0xD800 && decoded.Code <= 0xDFFF;
    if (decoded.Code < least || decoded.Code > 0x10FFFF || surrogate) {
        return {};
    }
    return decoded;
}

// Whether XML 1.0 allows the character in a document.
bool XmlAllows(char32_t code) {
    if (code < 0x20) {
        return code == '\t' || code == '\n' || code == '\r';
    }
    return code != 0xFFFE && code != 0xFFFF;
}

std::string_view Reference(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    case '\'':
        return "&#39;";
    case '\t':
        return "&#9;";
    case '\n':
        return "&#10;";
    case '\r':
        return "&#13;";
    default:
        return {};
    }
}

} // namespace

std::string EscapeMarkup(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    while (!text.empty()) {
        const CodePoint next = DecodeUtf8(text);
        if (next.Length == 0 || !XmlAllows(next.Code)) {
            escaped += ReplacementCharacter;
            text.remove_prefix(next.Length == 0 ? 1 : next.Length);
            continue;
        }
        const std::string_view reference = next.Length == 1 ? Reference(text.front()) : "";
        if (reference.empty()) {
            escaped += text.substr(0, next.Length);
        } else {
            escaped += reference;
        }
        text.remove_prefix(next.Length);
    }
    return escaped;
}
