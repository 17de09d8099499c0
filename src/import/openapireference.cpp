#include "import/openapireference.h"

#include "text/percentencoding.h"

namespace {

constexpr int MostSteps = 32;

// A JSON pointer's token: "~1" is '/', "~0" is '~'.
std::string PointerToken(std::string_view token) {
    std::string text;
    for (std::size_t at = 0; at < token.size(); ++at) {
        if (token[at] == '~' && at + 1 < token.size() &&
            (token[at + 1] == '0' || token[at + 1] == '1')) {
            text.push_back(token[at + 1] == '1' ? '/' : '~');
            ++at;
        } else {
            text.push_back(token[at]);
        }
    }
    return text;
}

const nlohmann::ordered_json* FindPointer(const nlohmann::ordered_json& document,
                                          std::string_view pointer) {
    const nlohmann::ordered_json* value = &document;
    while (!pointer.empty()) {
        pointer.remove_prefix(1);
        const std::size_t end = std::min(pointer.find('/'), pointer.size());
        const std::string token = PointerToken(pointer.substr(0, end));
        pointer.remove_prefix(end);
        if (value->is_object()) {
            const auto found = value->find(token);
            if (found == value->end()) {
                return nullptr;
            }
            value = &*found;
        } else if (value->is_array() && !token.empty() &&
                   token.find_first_not_of("0123456789") == std::string::npos &&
                   token.size() < 10 && std::stoul(token) < value->size()) {
            value = &(*value)[std::stoul(token)];
        } else {
            return nullptr;
        }
    }
    return value;
}

} // namespace

ResolvedReference ResolveReference(const nlohmann::ordered_json& document,
                                   const nlohmann::ordered_json& value) {
    ResolvedReference resolved{&value, {}, {}};
    for (int step = 0; step < MostSteps; ++step) {
        const nlohmann::ordered_json& current = *resolved.Value;
        if (!current.is_object() || !current.contains("$ref")) {
            return resolved;
        }
        const nlohmann::ordered_json& reference = current["$ref"];
        if (!reference.is_string()) {
            return {nullptr, {}, "a \"$ref\" that is not text"};
        }
        resolved.Reference = reference.get<std::string>();
        if (!resolved.Reference.starts_with('#')) {
            return {nullptr, resolved.Reference,
                    std::string("external reference ").append(resolved.Reference) +
                        " not followed"};
        }
        const std::string pointer = PercentDecoded(std::string_view(resolved.Reference).substr(1));
        resolved.Value =
            pointer.empty() || pointer.starts_with('/') ? FindPointer(document, pointer) : nullptr;
        if (resolved.Value == nullptr) {
            return {nullptr, resolved.Reference,
                    std::string("reference ").append(resolved.Reference) + " not found"};
        }
    }
    return {nullptr, resolved.Reference,
            std::string("references that lead in a circle at ").append(resolved.Reference)};
}
