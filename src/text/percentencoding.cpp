/*
 * Encodes and decodes URL text byte by byte. PercentEncoded and FormEncoded share one loop that
 * differs only in how a blank is written, and every byte they escape goes through
 * AppendPercentEncoded.
 */
#include "text/percentencoding.h"

#include "text/hexdigit.h"

bool IsUnreservedUrlByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendPercentEncoded(std::string& text, char c) {
    static constexpr std::string_view Digits = "0123456789ABCDEF";
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned byte splits into two nibbles: 0xE9 gives "%E9" and a blank gives "%20".
    text.append({'%', Digits[byte >> 4], Digits[byte & 0x0F]});
}

namespace {

// Every byte but the unreserved ones as %XX, a blank as "+" when `blankAsPlus`.
std::string Encoded(std::string_view text, bool blankAsPlus) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        if (IsUnreservedUrlByte(c)) {
            encoded.push_back(c);
        } else if (blankAsPlus && c == ' ') {
            encoded.push_back('+');
        } else {
            AppendPercentEncoded(encoded, c);
        }
    }
    return encoded;
}

} // namespace

std::string PercentEncoded(std::string_view text) {
    return Encoded(text, false);
}

std::string FormEncoded(std::string_view text) {
    return Encoded(text, true);
}

std::string PercentDecoded(std::string_view text, bool plusIsSpace) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        // A "%" counts as an escape only when two more bytes follow it and both read as hex
        // digits. Otherwise it is copied as written, so a trailing "%2" stays as it is.
        const int high = c == '%' && at + 2 < text.size() ? HexDigitValue(text[at + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(text[at + 2]) : -1;
        if (low >= 0) {
            decoded.push_back(static_cast<char>(high * 16 + low));
            at += 2;
        } else {
            decoded.push_back(plusIsSpace && c == '+' ? ' ' : c);
        }
    }
    return decoded;
}
