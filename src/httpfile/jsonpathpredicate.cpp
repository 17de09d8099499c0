#include "httpfile/jsonpathpredicate.h"

#include "format/jsonbracketdepth.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// Arrays and objects nested deeper than this compare unequal unless written the same:
// comparing parsed values recurses once per level.
constexpr std::size_t MaxComparedNesting = 256;

bool IsNumberByte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// A JSON number as a double; one too large is infinite, one too small zero.
std::optional<double> ReadNumber(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), IsNumberByte)) {
        return std::nullopt;
    }
    double number = 0;
    const char* const last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, number);
    if (end != last) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        const bool tiny =
            text.find("e-") != std::string_view::npos || text.find("E-") != std::string_view::npos;
        const double magnitude = tiny ? 0.0 : HUGE_VAL;
        return text.front() == '-' ? -magnitude : magnitude;
    }
    return error == std::errc() ? std::optional<double>(number) : std::nullopt;
}

// The length of the array or object at the start of text, or nothing when it nests deeper
// than `limit` or does not end.
std::optional<std::size_t> StructureLength(std::string_view text, std::size_t limit) {
    JsonBracketDepth brackets;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t depth = brackets.Take(text[i]);
        if (depth > limit) {
            return std::nullopt;
        }
        if (depth == 0) {
            return i + 1;
        }
    }
    return std::nullopt;
}

bool StructuresEqual(std::string_view left, std::string_view right) {
    if (left.front() != right.front()) {
        return false;
    }
    const std::optional<std::size_t> leftLength = StructureLength(left, MaxComparedNesting);
    const std::optional<std::size_t> rightLength = StructureLength(right, MaxComparedNesting);
    if (!leftLength || !rightLength) {
        return false;
    }
    left = left.substr(0, *leftLength);
    right = right.substr(0, *rightLength);
    if (left == right) {
        return true;
    }
    const nlohmann::json a = nlohmann::json::parse(left.begin(), left.end(), nullptr, false);
    const nlohmann::json b = nlohmann::json::parse(right.begin(), right.end(), nullptr, false);
    return !a.is_discarded() && !b.is_discarded() && a == b;
}

bool Equal(const JsonPathValue& left, const JsonPathValue& right) {
    using Kind = JsonPathValue::Kind;
    if (left.Type != right.Type) {
        return false;
    }
    switch (left.Type) {
    case Kind::Nothing:
    case Kind::Null:
        return true;
    case Kind::Boolean:
        return left.Boolean == right.Boolean;
    case Kind::Number:
        return left.Number == right.Number;
    case Kind::String:
        return left.String == right.String;
    case Kind::Structured:
        return StructuresEqual(left.Text, right.Text);
    }
    return false;
}

bool Less(const JsonPathValue& left, const JsonPathValue& right) {
    using Kind = JsonPathValue::Kind;
    if (left.Type == Kind::Number && right.Type == Kind::Number) {
        return left.Number < right.Number;
    }
    // Byte order of UTF-8 is the order of the characters.
    return left.Type == Kind::String && right.Type == Kind::String && left.String < right.String;
}

} // namespace

bool JsonPathPredicate::Accepts(std::size_t node, std::size_t at) {
    using Kind = JsonPathFilterNode::Kind;
    const JsonPathFilterNode& expression = query_.FilterNodes[node];
    switch (expression.Type) {
    case Kind::Or:
        return std::any_of(expression.Children.begin(), expression.Children.end(),
                           [&](std::size_t child) { return Accepts(child, at); });
    case Kind::And:
        return std::all_of(expression.Children.begin(), expression.Children.end(),
                           [&](std::size_t child) { return Accepts(child, at); });
    case Kind::Not:
        return !Accepts(expression.Children.front(), at);
    case Kind::Exists:
        return Follow(expression.Left, at).has_value();
    case Kind::Compare:
        return CompareJsonPathValues(ValueOf(expression.Left, at), expression.Comparison,
                                     ValueOf(expression.Right, at));
    }
    return false;
}

std::optional<std::size_t> JsonPathPredicate::Follow(const JsonPathOperand& operand,
                                                     std::size_t at) {
    std::optional<std::size_t> value = at;
    for (const auto& step : operand.Path) {
        if (const auto* name = std::get_if<std::string>(&step)) {
            value = scanner_.MemberValue(*value, *name);
        } else {
            value = scanner_.Element(*value, std::get<std::int64_t>(step));
        }
        if (!value) {
            return std::nullopt;
        }
    }
    return value;
}

JsonPathValue JsonPathPredicate::ValueOf(const JsonPathOperand& operand, std::size_t at) {
    if (!operand.IsPath) {
        return operand.Literal;
    }
    const std::optional<std::size_t> value = Follow(operand, at);
    return value ? ReadValue(*value) : JsonPathValue{};
}

JsonPathValue JsonPathPredicate::ReadValue(std::size_t at) {
    using Kind = JsonPathValue::Kind;
    JsonPathValue value;
    if (at < text_.size() && (text_[at] == '[' || text_[at] == '{')) {
        value.Type = Kind::Structured;
        value.Text = text_.substr(at);
        return value;
    }
    const std::optional<std::size_t> end = scanner_.ValueEnd(at);
    if (!end) {
        return value;
    }
    const std::string_view text = text_.substr(at, *end - at);
    if (text.front() == '"') {
        std::size_t decodeAt = at;
        std::optional<std::string> decoded = DecodeQuotedString(text_, decodeAt);
        if (decoded) {
            value.Type = Kind::String;
            value.String = std::move(*decoded);
        }
    } else if (text == "true" || text == "false") {
        value.Type = Kind::Boolean;
        value.Boolean = text == "true";
    } else if (text == "null") {
        value.Type = Kind::Null;
    } else if (const std::optional<double> number = ReadNumber(text)) {
        value.Type = Kind::Number;
        value.Number = *number;
    }
    return value;
}

bool CompareJsonPathValues(const JsonPathValue& left, JsonPathComparison comparison,
                           const JsonPathValue& right) {
    switch (comparison) {
    case JsonPathComparison::Equal:
        return Equal(left, right);
    case JsonPathComparison::NotEqual:
        return !Equal(left, right);
    case JsonPathComparison::Less:
        return Less(left, right);
    case JsonPathComparison::LessOrEqual:
        return Less(left, right) || Equal(left, right);
    case JsonPathComparison::Greater:
        return Less(right, left);
    case JsonPathComparison::GreaterOrEqual:
        return Less(right, left) || Equal(left, right);
    }
    return false;
}
