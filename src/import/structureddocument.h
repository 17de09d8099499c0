#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

// A JSON or YAML text (JSON when its first character that is not blank is '{' or '['; YAML
// otherwise) as JSON, keys in the order written. YAML scalars that are not quoted become
// null, true/false and numbers as YAML 1.2 reads them; aliases are expanded. Throws Failure
// with a one-line message that starts with `source` ("OpenAPI description") and names the
// line when the text is not well formed, nests deeper than MaxImportNesting (see boundedjson.h)
// or expands to far more values than it holds.
nlohmann::ordered_json ParseJsonOrYaml(std::string_view text, std::string_view source);
