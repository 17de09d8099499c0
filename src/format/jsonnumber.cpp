#include "format/jsonnumber.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

namespace {

// Where the parts of a number lie in the text; the sign is part of `whole` only.
struct NumberText {
    std::string_view whole;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    std::string_view exponent; // the digits with their sign, without the e
    bool hasPoint = false;
    bool hasExponent = false;
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view ScanDigits(const char*& pos, const char* end) {
    const char* start = pos;
    while (pos != end && IsDigit(*pos)) {
        ++pos;
    }
    return std::string_view(start, static_cast<std::size_t>(pos - start));
}

// Whether the magnitude in digits (no leading zeros) fits in a uint64_t, or in an int64_t
// when negative.
bool FitsInInt64Range(std::string_view digits, bool negative) {
    std::uint64_t magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    constexpr std::uint64_t kMinInt64Magnitude =
        std::uint64_t{std::numeric_limits<std::int64_t>::max()} + 1;
    return error == std::errc{} && (!negative || magnitude <= kMinInt64Magnitude);
}

bool EndsNumber(const char* pos, const char* end) {
    if (pos == end) {
        return true;
    }
    switch (*pos) {
    case ' ':
    case '\t':
    case '\r':
    case '\n':
    case ',':
    case ']':
    case '}':
        return true;
    default:
        return false;
    }
}

bool ScanNumber(const char*& pos, const char* end, NumberText& number) {
    const char* start = pos;
    if (*pos == '-') {
        ++pos;
    }
    number.integerDigits = ScanDigits(pos, end);
    if (pos != end && *pos == '.') {
        ++pos;
        number.hasPoint = true;
        number.fractionDigits = ScanDigits(pos, end);
        bool exponentFollows = pos != end && (*pos == 'e' || *pos == 'E');
        if (number.fractionDigits.empty() && !exponentFollows) {
            return false;
        }
    }
    if (number.integerDigits.empty() && number.fractionDigits.empty()) {
        return false;
    }
    if (pos != end && (*pos == 'e' || *pos == 'E')) {
        ++pos;
        number.hasExponent = true;
        const char* exponentStart = pos;
        if (pos != end && (*pos == '+' || *pos == '-')) {
            ++pos;
        }
        if (ScanDigits(pos, end).empty()) {
            return false;
        }
        number.exponent =
            std::string_view(exponentStart, static_cast<std::size_t>(pos - exponentStart));
    }
    number.whole = std::string_view(start, static_cast<std::size_t>(pos - start));
    return EndsNumber(pos, end);
}

// Appends the number as an integer when it is one that 64 bits hold.
bool AppendInteger(const NumberText& number, LayoutText& out) {
    if (number.hasPoint || number.hasExponent) {
        return false;
    }
    std::string_view digits = number.integerDigits;
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size() - 1));
    const bool negative = number.whole.front() == '-' && digits != "0";
    // Up to 18 digits fit either way; only longer ones need the range check.
    constexpr std::size_t kSafeDigits = 18;
    if (digits.size() > kSafeDigits && !FitsInInt64Range(digits, negative)) {
        return false;
    }
    if (negative) {
        out.append('-');
    }
    out.append(digits);
    return true;
}

// The power of ten just above the number's value (1 for 1 to 9.99..., 0 for 0.1 to
// 0.99..., -1 for 0.01 to 0.099...), bounded to +-1e15: enough to tell a value below 1
// from one above.
long long DecimalMagnitude(const NumberText& number) {
    constexpr long long kBound = 1'000'000'000'000'000;
    std::string_view significant = number.integerDigits;
    long long magnitude = 0;
    significant.remove_prefix(std::min(significant.find_first_not_of('0'), significant.size()));
    if (!significant.empty()) {
        magnitude = static_cast<long long>(std::min<std::size_t>(significant.size(), kBound));
    } else {
        std::size_t zeros =
            std::min(number.fractionDigits.find_first_not_of('0'), number.fractionDigits.size());
        magnitude = -static_cast<long long>(std::min<std::size_t>(zeros, kBound));
    }
    if (number.hasExponent) {
        std::string_view exponent = number.exponent;
        const bool negative = exponent.front() == '-';
        if (exponent.front() == '-' || exponent.front() == '+') {
            exponent.remove_prefix(1);
        }
        long long value = 0;
        auto [end, error] =
            std::from_chars(exponent.data(), exponent.data() + exponent.size(), value);
        if (error != std::errc{} || value > kBound) {
            value = kBound;
        }
        magnitude += negative ? -value : value;
    }
    return magnitude;
}

// from_chars reads the double correctly rounded and without regard to the locale. It
// reports values beyond the double range without a result: a value too small to tell from
// zero is zero, one too large has no finite form and is not taken.
bool ReadDouble(const NumberText& number, double& value) {
    const std::string_view text = number.whole;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range && DecimalMagnitude(number) <= 0) {
        value = 0.0;
        return true;
    }
    return error == std::errc{};
}

// d.ddddddddddddddddE+xxx: to_chars gives a lower-case e and at least two exponent digits.
void AppendDouble(double value, LayoutText& out) {
    if (value == 0.0) {
        value = 0.0; // -0.0 is zero, not negative, like the integer -0
    }
    char buffer[32];
    char* end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 16).ptr;
    std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    const std::string_view exponentDigits = text.substr(e + 2);
    out.append(text.substr(0, e));
    out.append('E');
    out.append(text[e + 1]);
    out.append(std::string_view("00", 3 - exponentDigits.size()));
    out.append(exponentDigits);
}

} // namespace

bool CopyJsonNumber(const char*& pos, const char* end, LayoutText& out) {
    // A local cursor: the compiler cannot keep pos in a register while out is written.
    const char* p = pos;
    NumberText number;
    if (!ScanNumber(p, end, number)) {
        return false;
    }
    if (!AppendInteger(number, out)) {
        double value = 0.0;
        if (!ReadDouble(number, value)) {
            return false;
        }
        AppendDouble(value, out);
    }
    pos = p;
    return true;
}
