#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// The body of a request made from an OpenAPI requestBody.
struct OpenApiBody {
    // Empty when the media type names no single type ("*/*").
    std::string ContentType;
    std::string Text;
    // What was changed or left out on the way: the media types not used, an example made up
    // for a type it does not suit, a file part whose file the user has to put in place.
    std::vector<std::string> Problems;
};

// The first of application/json, application/x-www-form-urlencoded, multipart/form-data and
// text/* among the requestBody's media types, else its first one; its body from "example",
// else the first of "examples", else made from its schema (see ExampleFromSchema). A form
// becomes name=value pairs, multipart/form-data parts with a "< ./name" line for each file
// part, a binary body a "< ./body.bin" line.
OpenApiBody BodyOf(const nlohmann::ordered_json& requestBody,
                   const nlohmann::ordered_json& document);
