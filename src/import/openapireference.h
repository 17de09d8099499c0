#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

// What a "$ref" of an OpenAPI document stands for.
struct ResolvedReference {
    // The value the reference chain ends at: `value` itself when it is no reference; null when
    // the chain cannot be followed.
    const nlohmann::ordered_json* Value = nullptr;
    // The last reference followed ("#/components/schemas/User"); empty for none.
    std::string Reference;
    // Why the chain cannot be followed: "external reference other.yaml#/User not followed",
    // "reference #/components/schemas/Gone not found", "references that lead in a circle".
    std::string Problem;
};

// Follows "$ref" within `document` ("#/components/..." as a JSON pointer, "~0", "~1" and
// percent-encoding decoded) until a value without one, at most 32 steps.
ResolvedReference ResolveReference(const nlohmann::ordered_json& document,
                                   const nlohmann::ordered_json& value);
