#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// A member of a JSON object, or null when `value` is no object or lacks it: sources written
// by hand hold any shape, and reading them must not throw.
inline const nlohmann::ordered_json* Field(const nlohmann::ordered_json& value,
                                           std::string_view key) {
    if (!value.is_object()) {
        return nullptr;
    }
    const auto found = value.find(key);
    return found != value.end() ? &*found : nullptr;
}

// A member that is text, or "" when there is none.
inline std::string TextField(const nlohmann::ordered_json& value, std::string_view key) {
    const nlohmann::ordered_json* field = Field(value, key);
    return field != nullptr && field->is_string() ? field->get<std::string>() : std::string();
}

// A member as text: a string as it is, a number or true/false as JSON writes it, anything else
// "".
inline std::string TextOf(const nlohmann::ordered_json& object, const std::string& key) {
    const nlohmann::ordered_json* found = Field(object, key);
    if (found == nullptr) {
        return {};
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    return found->is_number() || found->is_boolean() ? found->dump() : std::string();
}

// A member that is an array, or an empty one.
inline const nlohmann::ordered_json& ListOf(const nlohmann::ordered_json& object,
                                            const std::string& key) {
    static const nlohmann::ordered_json Empty = nlohmann::ordered_json::array();
    const nlohmann::ordered_json* found = Field(object, key);
    return found != nullptr && found->is_array() ? *found : Empty;
}

// A member that is an object, or an empty one.
inline const nlohmann::ordered_json& ObjectOf(const nlohmann::ordered_json& object,
                                              const std::string& key) {
    static const nlohmann::ordered_json Empty = nlohmann::ordered_json::object();
    const nlohmann::ordered_json* found = Field(object, key);
    return found != nullptr && found->is_object() ? *found : Empty;
}
