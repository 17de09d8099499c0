#include "format/jsonstring.h"

#include "format/jsonstringbytes.h"
#include "text/hexdigit.h"
#include "text/utf8.h"

#include <array>
#include <cstring>

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// Appends an ASCII character the way the layout writes it inside quotes.
void AppendAsciiChar(char c, LayoutText& out) {
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    switch (c) {
    case '"':
        out.append("\\\"");
        return;
    case '\\':
        out.append("\\\\");
        return;
    case '\b':
        out.append("\\b");
        return;
    case '\t':
        out.append("\\t");
        return;
    case '\n':
        out.append("\\n");
        return;
    case '\f':
        out.append("\\f");
        return;
    case '\r':
        out.append("\\r");
        return;
    default:
        break;
    }
    if (static_cast<unsigned char>(c) < 0x20) {
        out.append("\\u00");
        out.append(HexDigits[c >> 4]);
        out.append(HexDigits[c & 0xF]);
        return;
    }
    out.append(c);
}

void AppendCodePoint(char32_t code, LayoutText& out) {
    if (code < 0x80) {
        AppendAsciiChar(static_cast<char>(code), out);
        return;
    }
    char bytes[4];
    out.append(std::string_view(bytes, EncodeUtf8(code, bytes)));
}

// Reads "\uXXXX" at pos into unit; pos moves past it only on success.
bool ReadUnicodeEscape(const char*& pos, const char* end, char32_t& unit) {
    if (end - pos < 6 || pos[0] != '\\' || pos[1] != 'u') {
        return false;
    }
    char32_t value = 0;
    for (int i = 2; i < 6; ++i) {
        int digit = HexDigitValue(pos[i]);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<char32_t>(digit);
    }
    unit = value;
    pos += 6;
    return true;
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Reads a \u escape, joined with a following low surrogate escape when it is a high
// surrogate. A surrogate without its partner has no UTF-8 form and becomes U+FFFD, so
// that the output stays valid UTF-8.
bool ReadUnicodeCharacter(const char*& pos, const char* end, char32_t& code) {
    char32_t unit = 0;
    if (!ReadUnicodeEscape(pos, end, unit)) {
        return false;
    }
    code = unit;
    if (IsHighSurrogate(unit)) {
        const char* next = pos;
        char32_t low = 0;
        if (ReadUnicodeEscape(next, end, low) && IsLowSurrogate(low)) {
            code = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            pos = next;
            return true;
        }
    }
    if (IsHighSurrogate(code) || IsLowSurrogate(code)) {
        code = ReplacementCharacter;
    }
    return true;
}

// Reads the escape at pos (a backslash) and appends the character it stands for.
bool CopyEscape(const char*& pos, const char* end, LayoutText& out) {
    if (end - pos < 2) {
        return false;
    }
    switch (pos[1]) {
    case '"':
    case '\'':
    case '/':
    case '\\':
        AppendAsciiChar(pos[1], out);
        break;
    case 'b':
        AppendAsciiChar('\b', out);
        break;
    case 'f':
        AppendAsciiChar('\f', out);
        break;
    case 'n':
        AppendAsciiChar('\n', out);
        break;
    case 'r':
        AppendAsciiChar('\r', out);
        break;
    case 't':
        AppendAsciiChar('\t', out);
        break;
    case 'u': {
        char32_t code = 0;
        if (!ReadUnicodeCharacter(pos, end, code)) {
            return false;
        }
        AppendCodePoint(code, out);
        return true;
    }
    default:
        return false;
    }
    pos += 2;
    return true;
}

} // namespace

bool CopyJsonString(const char*& pos, const char* end, LayoutText& out) {
    // A local cursor: the compiler cannot keep pos in a register while out is written.
    const char* p = pos;
    const char quote = *p++;
    out.append('"');
    while (true) {
        if (end - p >= 16 && out.roomLeft() >= 16) {
            // Sixteen bytes are copied whole, and the text keeps those before the first byte
            // that needs a look: most strings are short, and this spares a copy call per run.
            const unsigned stops = JsonStringStopMask(p);
            std::memcpy(out.roomStart(), p, 16);
            if (stops == 0) {
                out.advance(16);
                p += 16;
                continue;
            }
            const auto plain = static_cast<unsigned>(__builtin_ctz(stops));
            out.advance(plain);
            p += plain;
        } else {
            const char* run = p;
            p = SkipPlainStringBytes(p, end);
            out.append(std::string_view(run, static_cast<std::size_t>(p - run)));
            if (p == end) {
                return false;
            }
        }
        const char c = *p;
        if (c == quote) {
            out.append('"');
            pos = p + 1;
            return true;
        }
        if (c == '\\') {
            if (!CopyEscape(p, end, out)) {
                return false;
            }
            continue;
        }
        if (c == '\n' || c == '\r' || c == '\0') {
            return false;
        }
        AppendAsciiChar(c, out);
        ++p;
    }
}
