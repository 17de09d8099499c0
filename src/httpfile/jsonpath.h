#pragma once

#include <string>
#include <string_view>

// A small JSONPath for chained requests: "$" for the whole value, then any of ".name",
// "['name']" (or double quotes) and "[index]".
struct JsonPathResult {
    enum class Outcome { Found, NotJson, BadPath, NothingFound };
    Outcome Result = Outcome::Found;
    // For Found: a string's text without quotes; any other value as compact JSON.
    std::string Value;
};

JsonPathResult SelectJsonPath(std::string_view json, std::string_view path);

// Whether SelectJsonPath understands the path, whatever JSON it is given.
bool IsUnderstoodJsonPath(std::string_view path);
