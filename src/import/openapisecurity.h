#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

// How an OpenAPI operation signs in, as parts of the request, each value a {{placeholder}}.
struct OpenApiSignIn {
    std::vector<std::pair<std::string, std::string>> Headers;
    // Query parameters, the value not yet percent-encoded (a placeholder needs none).
    std::vector<std::pair<std::string, std::string>> Query;
    // "name=value" pairs for the Cookie header.
    std::vector<std::pair<std::string, std::string>> Cookies;
    // What could not be converted: "OAuth 2.0 sign-in not converted", ...
    std::vector<std::string> Problems;
};

// The first security requirement of the operation ("security", else the document's): each of
// its schemes from components.securitySchemes. HTTP basic is "Authorization: Basic
// {{username}}:{{password}}", bearer "Authorization: Bearer {{token}}", an API key the header,
// query parameter or cookie it names with {{its name}}; other kinds are problems, and so are
// the requirements after the first, which are alternatives.
OpenApiSignIn SignInOf(const nlohmann::ordered_json& operation,
                       const nlohmann::ordered_json& document);
