#include "httpfile/jsonscanner.h"

#include "format/jsonlayout.h"
#include "format/jsonstringbytes.h"
#include "text/hexdigit.h"

namespace {

// How many bytes are read between looks at the cancel flag.
constexpr std::size_t CancelCheckBytes = 1 << 20;

bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool EndsScalar(char c) {
    return IsWhitespace(c) || c == ',' || c == ']' || c == '}' || c == ':';
}

// The four hexadecimal digits at text[at], or nothing.
std::optional<char32_t> ReadHex4(std::string_view text, std::size_t at) {
    if (text.size() - at < 4) {
        return std::nullopt;
    }
    char32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const int digit = HexDigitValue(text[at + i]);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes the \u escape whose digits begin at text[at], with the low half of a surrogate pair
// that follows it; at is left after the digits read.
std::optional<char32_t> ReadUnicodeEscape(std::string_view text, std::size_t& at) {
    const std::optional<char32_t> first = ReadHex4(text, at);
    if (!first) {
        return std::nullopt;
    }
    at += 4;
    if (*first < 0xD800 || *first > 0xDFFF) {
        return *first;
    }
    if (*first <= 0xDBFF && text.substr(at, 2) == "\\u") {
        const std::optional<char32_t> second = ReadHex4(text, at + 2);
        if (second && *second >= 0xDC00 && *second <= 0xDFFF) {
            at += 6;
            return 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00);
        }
    }
    return 0xFFFD;
}

std::optional<char> SimpleEscape(char c) {
    switch (c) {
    case '"':
    case '\'':
    case '/':
    case '\\':
        return c;
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<std::size_t> JsonScanner::ValueEnd(std::size_t at) {
    const std::optional<std::size_t> end = UncheckedValueEnd(at);
    if (!end) {
        return std::nullopt;
    }
    sinceCancelCheck_ += *end - at;
    if (sinceCancelCheck_ >= CancelCheckBytes && Cancelled()) {
        return std::nullopt;
    }
    return end;
}

std::optional<std::size_t> JsonScanner::UncheckedValueEnd(std::size_t at) {
    if (at >= text_.size()) {
        return std::nullopt;
    }
    const char first = text_[at];
    if (first == '"') {
        return StringEnd(at);
    }
    if (first != '{' && first != '[') {
        std::size_t end = at;
        while (end < text_.size() && !EndsScalar(text_[end])) {
            ++end;
        }
        return end == at ? std::nullopt : std::optional<std::size_t>(end);
    }
    // Only the depth is followed: the checking pass finds mismatched brackets, and refuses
    // nesting deeper than MaxJsonNesting, where this gives up at once.
    std::size_t depth = 0;
    for (std::size_t pos = at; pos < text_.size(); ++pos) {
        if (++sinceCancelCheck_ >= CancelCheckBytes && Cancelled()) {
            return std::nullopt;
        }
        const char c = text_[pos];
        if (c == '"') {
            const std::optional<std::size_t> end = StringEnd(pos);
            if (!end) {
                return std::nullopt;
            }
            sinceCancelCheck_ += *end - pos;
            pos = *end - 1;
        } else if (c == '{' || c == '[') {
            if (++depth > MaxJsonNesting) {
                return std::nullopt;
            }
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return pos + 1;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> JsonScanner::MemberValue(std::size_t at, std::string_view name) {
    if (at >= text_.size() || text_[at] != '{') {
        return std::nullopt;
    }
    std::optional<std::size_t> item = SkipWhitespace(at + 1);
    while (item && *item < text_.size() && text_[*item] == '"') {
        const std::optional<std::size_t> nameEnd = StringEnd(*item);
        if (!nameEnd) {
            return std::nullopt;
        }
        const std::string_view raw = text_.substr(*item + 1, *nameEnd - *item - 2);
        bool same = raw == name;
        if (!same && raw.find('\\') != std::string_view::npos) {
            std::size_t decodeAt = *item;
            const std::optional<std::string> decoded = DecodeQuotedString(text_, decodeAt);
            same = decoded && *decoded == name;
        }
        const std::size_t colon = SkipWhitespace(*nameEnd);
        if (colon >= text_.size() || text_[colon] != ':') {
            return std::nullopt;
        }
        const std::size_t value = SkipWhitespace(colon + 1);
        if (same) {
            return value;
        }
        const std::optional<std::size_t> valueEnd = ValueEnd(value);
        if (!valueEnd) {
            return std::nullopt;
        }
        item = NextItem(*valueEnd);
    }
    return std::nullopt;
}

std::optional<std::size_t> JsonScanner::Element(std::size_t at, std::int64_t index) {
    if (at >= text_.size() || text_[at] != '[') {
        return std::nullopt;
    }
    if (index < 0) {
        const std::optional<std::size_t> count = ElementCount(at);
        if (!count || static_cast<std::int64_t>(*count) + index < 0) {
            return std::nullopt;
        }
        index += static_cast<std::int64_t>(*count);
    }
    std::optional<std::size_t> item = SkipWhitespace(at + 1);
    if (*item < text_.size() && text_[*item] == ']') {
        return std::nullopt;
    }
    for (std::int64_t i = 0; item; ++i) {
        if (i == index) {
            return item;
        }
        const std::optional<std::size_t> end = ValueEnd(*item);
        if (!end) {
            return std::nullopt;
        }
        item = NextItem(*end);
    }
    return std::nullopt;
}

std::optional<std::size_t> JsonScanner::ElementCount(std::size_t at) {
    if (at >= text_.size() || text_[at] != '[') {
        return std::nullopt;
    }
    std::optional<std::size_t> item = SkipWhitespace(at + 1);
    if (*item < text_.size() && text_[*item] == ']') {
        return 0;
    }
    std::size_t count = 0;
    while (item) {
        const std::optional<std::size_t> end = ValueEnd(*item);
        if (!end) {
            return std::nullopt;
        }
        ++count;
        item = NextItem(*end);
    }
    return count;
}

std::size_t JsonScanner::SkipWhitespace(std::size_t at) const {
    while (at < text_.size() && IsWhitespace(text_[at])) {
        ++at;
    }
    return at;
}

std::optional<std::size_t> JsonScanner::StringEnd(std::size_t at) const {
    const char* const begin = text_.data();
    const char* const end = begin + text_.size();
    const char* p = begin + at + 1;
    while (true) {
        p = SkipPlainStringBytes(p, end);
        if (p == end) {
            return std::nullopt;
        }
        if (*p == '"') {
            return static_cast<std::size_t>(p + 1 - begin);
        }
        p += *p == '\\' && end - p > 1 ? 2 : 1;
    }
}

std::optional<std::size_t> JsonScanner::NextItem(std::size_t at) {
    const std::size_t comma = SkipWhitespace(at);
    if (comma >= text_.size() || text_[comma] != ',') {
        return std::nullopt;
    }
    return SkipWhitespace(comma + 1);
}

bool JsonScanner::Cancelled() {
    sinceCancelCheck_ = 0;
    return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
}

std::optional<std::string> DecodeQuotedString(std::string_view text, std::size_t& at) {
    const char quote = text[at];
    std::string out;
    std::size_t pos = at + 1;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == quote) {
            at = pos + 1;
            return out;
        }
        if (c != '\\') {
            out += c;
            ++pos;
            continue;
        }
        if (pos + 1 >= text.size()) {
            return std::nullopt;
        }
        if (text[pos + 1] == 'u') {
            pos += 2;
            const std::optional<char32_t> decoded = ReadUnicodeEscape(text, pos);
            if (!decoded) {
                return std::nullopt;
            }
            AppendUtf8(out, *decoded);
            continue;
        }
        const std::optional<char> escaped = SimpleEscape(text[pos + 1]);
        if (!escaped) {
            return std::nullopt;
        }
        out += *escaped;
        pos += 2;
    }
    return std::nullopt;
}
