#include "format/jsonnumber.h"

#include <algorithm>
#include <charconv>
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

// The power of ten just above the number's value (1 for 1 to 9.99..., 0 for 0.1 to
// 0.99..., -1 for 0.01 to 0.099...), bounded to +-1e15: enough to tell a value below 1
// from one above.
long long DecimalMagnitude(const NumberText& number) {
    constexpr long long Bound = 1'000'000'000'000'000;
    std::string_view significant = number.integerDigits;
    long long magnitude = 0;
    significant.remove_prefix(std::min(significant.find_first_not_of('0'), significant.size()));
    if (!significant.empty()) {
        magnitude = static_cast<long long>(std::min<std::size_t>(significant.size(), Bound));
    } else {
        std::size_t zeros =
            std::min(number.fractionDigits.find_first_not_of('0'), number.fractionDigits.size());
        magnitude = -static_cast<long long>(std::min<std::size_t>(zeros, Bound));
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
        if (error != std::errc{} || value > Bound) {
            value = Bound;
        }
        magnitude += negative ? -value : value;
    }
    return magnitude;
}

// Whether the number has a finite double value: one too large for a double is not taken,
// one too small to tell from zero is. Short numbers are far from the limit without asking
// from_chars, which reads without regard to the locale.
bool IsFinite(const NumberText& number) {
    constexpr long long SafeMagnitude = std::numeric_limits<double>::max_exponent10;
    if (!number.hasExponent &&
        number.integerDigits.size() <= static_cast<std::size_t>(SafeMagnitude)) {
        return true;
    }
    if (DecimalMagnitude(number) <= SafeMagnitude) {
        return true;
    }
    const std::string_view text = number.whole;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{};
}

} // namespace

bool CopyJsonNumber(const char*& pos, const char* end, LayoutText& out) {
    // A local cursor: the compiler cannot keep pos in a register while out is written.
    const char* p = pos;
    NumberText number;
    if (!ScanNumber(p, end, number) || !IsFinite(number)) {
        return false;
    }
    out.append(number.whole);
    pos = p;
    return true;
}
