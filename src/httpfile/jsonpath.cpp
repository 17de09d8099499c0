#include "httpfile/jsonpath.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <variant>
#include <vector>

namespace {

using Step = std::variant<std::string, std::size_t>;

// The steps after "$"; none when the path is not understood.
std::optional<std::vector<Step>> ParsePath(std::string_view path) {
    if (!path.starts_with('$')) {
        return std::nullopt;
    }
    std::vector<Step> steps;
    std::size_t at = 1;
    while (at < path.size()) {
        if (path[at] == '.') {
            const std::size_t end = path.find_first_of(".[", at + 1);
            const std::string_view name = path.substr(at + 1, end - at - 1);
            if (name.empty()) {
                return std::nullopt;
            }
            steps.emplace_back(std::string(name));
            at = end == std::string_view::npos ? path.size() : end;
            continue;
        }
        if (path[at] != '[' || at + 1 >= path.size()) {
            return std::nullopt;
        }
        const char quote = path[at + 1];
        if (quote == '\'' || quote == '"') {
            const std::size_t close = path.find(quote, at + 2);
            if (close == std::string_view::npos || close + 1 >= path.size() ||
                path[close + 1] != ']') {
                return std::nullopt;
            }
            steps.emplace_back(std::string(path.substr(at + 2, close - at - 2)));
            at = close + 2;
            continue;
        }
        const std::size_t close = path.find(']', at + 1);
        const std::string_view digits = path.substr(at + 1, close - at - 1);
        if (close == std::string_view::npos || digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string_view::npos) {
            return std::nullopt;
        }
        steps.emplace_back(static_cast<std::size_t>(std::stoul(std::string(digits))));
        at = close + 1;
    }
    return steps;
}

} // namespace

JsonPathResult SelectJsonPath(std::string_view json, std::string_view path) {
    using Outcome = JsonPathResult::Outcome;
    const std::optional<std::vector<Step>> steps = ParsePath(path);
    if (!steps) {
        return {Outcome::BadPath, {}};
    }
    const nlohmann::json root = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (root.is_discarded()) {
        return {Outcome::NotJson, {}};
    }
    const nlohmann::json* value = &root;
    for (const Step& step : *steps) {
        if (const auto* name = std::get_if<std::string>(&step)) {
            if (!value->is_object() || !value->contains(*name)) {
                return {Outcome::NothingFound, {}};
            }
            value = &(*value)[*name];
        } else {
            const std::size_t index = std::get<std::size_t>(step);
            if (!value->is_array() || index >= value->size()) {
                return {Outcome::NothingFound, {}};
            }
            value = &(*value)[index];
        }
    }
    return {Outcome::Found, value->is_string() ? value->get<std::string>() : value->dump()};
}

bool IsUnderstoodJsonPath(std::string_view path) {
    return ParsePath(path).has_value();
}
