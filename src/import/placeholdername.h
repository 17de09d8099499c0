#pragma once

#include <string>
#include <string_view>

// A name from the source as a variable name that a {{placeholder}} and an "@name = value"
// line can hold: letters, digits, '_', '-' and '.' kept, any other byte '_'; "value" for none.
inline std::string PlaceholderName(std::string_view name) {
    std::string safe;
    for (const char c : name) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        safe.push_back(kept ? c : '_');
    }
    return safe.empty() ? std::string("value") : safe;
}

// "{{name}}" for the name made safe.
inline std::string Placeholder(std::string_view name) {
    return "{{" + PlaceholderName(name) + "}}";
}
