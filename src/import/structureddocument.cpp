#include "import/structureddocument.h"

#include "import/boundedjson.h"
#include "text/failure.h"

#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/yaml.h>

#include <charconv>
#include <cstdlib>
#include <string>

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

// A plain scalar as YAML 1.2's core schema reads it; ".inf" and ".nan" stay text, as JSON
// has no such numbers.
Json PlainScalar(const std::string& text) {
    if (text.empty() || text == "~" || text == "null" || text == "Null" || text == "NULL") {
        return nullptr;
    }
    if (text == "true" || text == "True" || text == "TRUE") {
        return true;
    }
    if (text == "false" || text == "False" || text == "FALSE") {
        return false;
    }
    const std::string_view unsigned_ =
        std::string_view(text).substr(text.starts_with('-') || text.starts_with('+') ? 1 : 0);
    const bool negative = text.starts_with('-');
    int base = 10;
    std::string_view digits = unsigned_;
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

// Converts yaml-cpp's nodes, counting depth (its parser stops at a greater depth of its own)
// and values (an alias stands for its whole anchor each time it is used).
class YamlConverter {
public:
    YamlConverter(std::string_view source, std::size_t mostValues)
        : Source(source), MostValues(mostValues) {}

    Json Convert(const YAML::Node& node, int depth) {
        if (++Values > MostValues) {
            Fail(node, "expands to more values than the file holds (aliases used too often)");
        }
        if (depth > static_cast<int>(MaxImportNesting)) {
            Fail(node, std::string("lists and objects nested deeper than ")
                           .append(std::to_string(MaxImportNesting))
                           .append(" levels"));
        }
        switch (node.Type()) {
        case YAML::NodeType::Scalar:
            return node.Tag() == "?" ? PlainScalar(node.Scalar()) : Json(node.Scalar());
        case YAML::NodeType::Sequence: {
            Json array = Json::array();
            for (const YAML::Node& item : node) {
                array.push_back(Convert(item, depth + 1));
            }
            return array;
        }
        case YAML::NodeType::Map: {
            Json object = Json::object();
            for (const auto& entry : node) {
                if (!entry.first.IsScalar()) {
                    Fail(entry.first, "a key that is not text");
                }
                object[entry.first.Scalar()] = Convert(entry.second, depth + 1);
            }
            return object;
        }
        default:
            return nullptr;
        }
    }

private:
    [[noreturn]] void Fail(const YAML::Node& node, std::string_view what) const {
        throw Failure(std::string(Source)
                          .append(": ")
                          .append(what)
                          .append(", at line ")
                          .append(std::to_string(node.Mark().line + 1)));
    }

    std::string_view Source;
    std::size_t MostValues;
    std::size_t Values = 0;
};

Json ParseYaml(std::string_view text, std::string_view source) {
    YAML::Node root;
    try {
        root = YAML::Load(std::string(text));
    } catch (const YAML::DeepRecursion& error) {
        // Its own message says only "bad file".
        throw Failure(std::string(source)
                          .append(": lists and objects nested too deeply, at line ")
                          .append(std::to_string(error.mark.line + 1)));
    } catch (const YAML::Exception& error) {
        throw Failure(std::string(source)
                          .append(" is not valid YAML: line ")
                          .append(std::to_string(error.mark.line + 1))
                          .append(", column ")
                          .append(std::to_string(error.mark.column + 1))
                          .append(": ")
                          .append(error.msg));
    } catch (const std::bad_alloc&) {
        throw Failure(std::string(source).append(" is too large to read"));
    }
    return YamlConverter(source, text.size() + 1000).Convert(root, 0);
}

} // namespace

nlohmann::ordered_json ParseJsonOrYaml(std::string_view text, std::string_view source) {
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string_view::npos && (text[first] == '{' || text[first] == '[')) {
        return ParseBoundedJson(text, source);
    }
    return ParseYaml(text, source);
}
