#include "import/yamlplainscalar.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using Json = nlohmann::ordered_json;

bool IsDigits(std::string_view text, std::string_view digits) {
    return !text.empty() && text.find_first_not_of(digits) == std::string_view::npos;
}

bool IsYamlFloat(std::string_view text) {
    if (text.starts_with('-') || text.starts_with('+')) {
        text.remove_prefix(1);
    }
    const std::size_t exponent = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, exponent);
    const std::size_t dot = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
    if (!IsDigits(whole, "0123456789") && !IsDigits(fraction, "0123456789")) {
        return false;
    }
    if ((!whole.empty() && !IsDigits(whole, "0123456789")) ||
        (!fraction.empty() && !IsDigits(fraction, "0123456789"))) {
        return false;
    }
    if (exponent == std::string_view::npos) {
        return true;
    }
    std::string_view power = text.substr(exponent + 1);
    if (power.starts_with('-') || power.starts_with('+')) {
        power.remove_prefix(1);
    }
    return IsDigits(power, "0123456789");
}

// ".inf" and ".nan" stay text, as JSON has no such numbers.
Json CoreSchemaValue(const std::string& text) {
    if (text == "true" || text == "True" || text == "TRUE") {
        return true;
    }
    if (text == "false" || text == "False" || text == "FALSE") {
        return false;
    }
    const bool negative = text.starts_with('-');
    std::string_view digits =
        std::string_view(text).substr(negative || text.starts_with('+') ? 1 : 0);
    int base = 10;
    if (text.starts_with("0x") && IsDigits(digits.substr(2), "0123456789abcdefABCDEF")) {
        base = 16;
        digits.remove_prefix(2);
    } else if (text.starts_with("0o") && IsDigits(digits.substr(2), "01234567")) {
        base = 8;
        digits.remove_prefix(2);
    }
    if (base != 10 || IsDigits(digits, "0123456789")) {
        std::uint64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            if (!negative) {
                return value;
            }
            if (value <= static_cast<std::uint64_t>(INT64_MAX)) {
                return -static_cast<std::int64_t>(value);
            }
        }
        return std::strtod(text.c_str(), nullptr);
    }
    if (IsYamlFloat(text)) {
        return std::strtod(text.c_str(), nullptr);
    }
    return text;
}

} // namespace

nlohmann::ordered_json PlainScalarValue(const std::string& text, PlainScalars how) {
    if (how == PlainScalars::Typed) {
        return CoreSchemaValue(text);
    }
    return text == "true" || text == "false" ? Json(text == "true") : Json(text);
}
