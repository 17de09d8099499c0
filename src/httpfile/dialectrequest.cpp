#include "httpfile/dialectrequest.h"

#include "httpfile/signinshorthand.h"
#include "request/base64.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <nlohmann/json.hpp>

namespace {

bool HasMediaType(std::string_view contentType, std::string_view mediaType) {
    const std::string_view type = TrimControls(contentType.substr(0, contentType.find(';')));
    return EqualsIgnoringAsciiCase(type, mediaType);
}

} // namespace

void JoinFormBodyLines(ParsedRequest& request) {
    if (!HasMediaType(request.Headers.Value("Content-Type"), "application/x-www-form-urlencoded")) {
        return;
    }
    std::string joined;
    for (const std::string_view line : SplitLines(request.Body)) {
        joined.append(TrimControls(line));
    }
    request.Body = std::move(joined);
}

void CompleteUrl(ParsedRequest& request) {
    if (request.Url.starts_with('/')) {
        const std::string_view host = TrimControls(request.Headers.Value("Host"));
        if (host.empty()) {
            throw Failure("The request line gives a path only (" + request.Url +
                          "); write the whole URL or add a Host header");
        }
        const bool tlsPort = host.ends_with(":443");
        request.Url = std::string(tlsPort ? "https://" : "http://").append(host) + request.Url;
        // The exchange writes the Host header of the URL.
        request.Headers.Remove("Host");
    } else if (request.Url.find("://") == std::string::npos) {
        request.Url.insert(0, "http://");
    }
}

void EncodeBasicCredentials(ParsedRequest& request) {
    const std::string_view value = TrimControls(request.Headers.Value("Authorization"));
    if (value.size() <= 6 || !EqualsIgnoringAsciiCase(value.substr(0, 6), "Basic ")) {
        return;
    }
    const std::string_view credentials = TrimControls(value.substr(6));
    std::string pair;
    if (const std::size_t blank = credentials.find_first_of(" \t");
        blank != std::string_view::npos) {
        pair.append(credentials.substr(0, blank))
            .append(":")
            .append(TrimControls(credentials.substr(blank)));
    } else if (credentials.find(':') != std::string_view::npos) {
        pair = credentials;
    } else {
        return;
    }
    request.Headers.SetHeader("Authorization", "Basic " + Base64(pair));
}

void TakeSignIn(ParsedRequest& request, RequestOptions& options) {
    SignInShorthand shorthand = ReadSignInShorthand(request.Headers.Value("Authorization"));
    if (std::holds_alternative<std::monostate>(shorthand)) {
        return;
    }
    if (const auto* problem = std::get_if<std::string>(&shorthand)) {
        throw Failure(*problem);
    }
    request.Headers.Remove("Authorization");
    if (auto* digest = std::get_if<DigestCredentials>(&shorthand)) {
        options.Digest = std::move(*digest);
    } else {
        options.Aws = std::move(std::get<AwsSigning>(shorthand));
    }
}

void WrapGraphQlQuery(ParsedRequest& request) {
    // The query ends at its first blank line; what follows holds its variables.
    std::string_view query = request.Body;
    nlohmann::json variables = nlohmann::json::object();
    if (const std::size_t blank = request.Body.find("\r\n\r\n"); blank != std::string::npos) {
        query = TrimControls(query.substr(0, blank));
        const std::string_view written = TrimControls(std::string_view(request.Body).substr(blank));
        variables = nlohmann::json::parse(written, nullptr, false);
        if (!variables.is_object()) {
            throw Failure("The GraphQL variables after the query's blank line must be a JSON "
                          "object");
        }
    }
    nlohmann::json wrapped = {{"query", std::string(query)}, {"variables", std::move(variables)}};
    request.Method = "POST";
    try {
        request.Body = wrapped.dump();
    } catch (const nlohmann::json::type_error&) {
        throw Failure("The GraphQL query is not valid UTF-8");
    }
    request.HasBody = true;
    request.Headers.Remove("X-REQUEST-TYPE");
    request.Headers.Remove("Content-Length");
    request.Headers.SetHeader("Content-Type", "application/json");
}
