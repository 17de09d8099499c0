#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

// YAML text as the JSON value it stands for, mappings in the order written: a null for "~",
// true and false for plain true and false, every other scalar as text. Throws Failure, its
// message starting with `source` and naming the line, when the text is not YAML, nests
// deeper than MaxImportNesting, or its aliases repeat more than a hundred thousand values.
nlohmann::ordered_json ParseBoundedYaml(std::string_view text, std::string_view source);
