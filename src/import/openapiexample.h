#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// An example value made from a JSON schema of an OpenAPI document, for a request body a user
// can send and then change: the schema's own example, default, first enum value or const
// where it gives one, else a value of its type ("string", 0, true; a date-time "2024-01-01T
// 00:00:00Z"), objects with all properties but the read-only ones, arrays of one item, allOf
// merged, the first of oneOf/anyOf. A reference already being expanded (a recursive schema),
// nesting deeper than 32 levels or more than 10000 values stop with {}; each such place, and
// each reference that cannot be followed, adds a line to `problems`.
nlohmann::ordered_json ExampleFromSchema(const nlohmann::ordered_json& schema,
                                         const nlohmann::ordered_json& document,
                                         std::vector<std::string>& problems);
