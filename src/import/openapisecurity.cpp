#include "import/openapisecurity.h"

#include "import/jsonfields.h"
#include "import/openapireference.h"
#include "import/placeholdername.h"
#include "text/asciitext.h"

namespace {

using Json = nlohmann::ordered_json;

const Json* Requirements(const Json& operation, const Json& document) {
    const Json* own = Field(operation, "security");
    return own != nullptr ? own : Field(document, "security");
}

void AddScheme(const std::string& name, const Json& document, OpenApiSignIn& signIn) {
    const Json* components = Field(document, "components");
    const Json* schemes = components != nullptr ? Field(*components, "securitySchemes") : nullptr;
    const Json* declared = schemes != nullptr ? Field(*schemes, name) : nullptr;
    if (declared == nullptr) {
        signIn.Problems.push_back("security scheme \"" + name + "\" is not declared");
        return;
    }
    const ResolvedReference resolved = ResolveReference(document, *declared);
    if (resolved.Value == nullptr || !resolved.Value->is_object()) {
        signIn.Problems.push_back("security scheme \"" + name + "\": " + resolved.Problem);
        return;
    }
    const Json& scheme = *resolved.Value;
    const std::string type = TextField(scheme, "type");
    const std::string httpScheme = TextField(scheme, "scheme");
    if (type == "http" && EqualsIgnoringAsciiCase(httpScheme, "basic")) {
        signIn.Headers.emplace_back("Authorization", "Basic {{username}}:{{password}}");
    } else if (type == "http" && EqualsIgnoringAsciiCase(httpScheme, "bearer")) {
        signIn.Headers.emplace_back("Authorization", "Bearer {{token}}");
    } else if (type == "apiKey") {
        const std::string key = TextField(scheme, "name");
        const std::string in = TextField(scheme, "in");
        auto& into = in == "header"  ? signIn.Headers
                     : in == "query" ? signIn.Query
                                     : signIn.Cookies;
        if (key.empty() || (in != "header" && in != "query" && in != "cookie")) {
            signIn.Problems.push_back("API key \"" + name + "\" names no header, query or cookie");
            return;
        }
        into.emplace_back(key, Placeholder(key));
    } else if (type == "oauth2") {
        signIn.Problems.push_back("OAuth 2.0 sign-in not converted");
    } else if (type == "openIdConnect") {
        signIn.Problems.push_back("OpenID Connect sign-in not converted");
    } else if (type == "mutualTLS") {
        signIn.Problems.push_back("mutual TLS sign-in not converted");
    } else if (type == "http") {
        signIn.Problems.push_back("HTTP " + httpScheme + " sign-in not converted");
    } else {
        signIn.Problems.push_back("security scheme \"" + name + "\" of type \"" + type +
                                  "\" not converted");
    }
}

} // namespace

OpenApiSignIn SignInOf(const nlohmann::ordered_json& operation,
                       const nlohmann::ordered_json& document) {
    OpenApiSignIn signIn;
    const Json* requirements = Requirements(operation, document);
    if (requirements == nullptr || !requirements->is_array() || requirements->empty()) {
        return signIn;
    }
    if (const Json& first = requirements->front(); first.is_object()) {
        for (const auto& [name, scopes] : first.items()) {
            AddScheme(name, document, signIn);
        }
    }
    for (std::size_t other = 1; other < requirements->size(); ++other) {
        std::string names;
        if ((*requirements)[other].is_object()) {
            for (const auto& [name, scopes] : (*requirements)[other].items()) {
                names.append(names.empty() ? "" : " + ").append(name);
            }
        }
        signIn.Problems.push_back(std::string("alternative sign-in ")
                                      .append(names.empty() ? "without credentials" : names)
                                      .append(" not used"));
    }
    return signIn;
}
