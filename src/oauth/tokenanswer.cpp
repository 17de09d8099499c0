/*
 * Reads a token URL's JSON answers with nlohmann::json, parsing without exceptions so that a body
 * that is not JSON is treated as an empty object instead of throwing. ReadTokenAnswer builds a
 * TokenSet from a successful answer, and ErrorCode and AnswerProblem read an error answer. All
 * three use the member lookups below, which read a missing or wrongly typed member as empty.
 */
#include "oauth/tokenanswer.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// The JSON object of a body; an empty one when it is no JSON object.
Json ObjectOf(std::string_view body) {
    // With allow_exceptions false, a malformed body comes back as a discarded value, which is not
    // an object.
    Json json = Json::parse(body, nullptr, false);
    return json.is_object() ? json : Json::object();
}

std::string TextMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    // A member that is absent or not a JSON string reads as "", so callers only need to test for
    // emptiness.
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// expires_in in seconds: a number, or a text of digits as some servers send it.
std::optional<long long> SecondsMember(const Json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end()) {
        return std::nullopt;
    }
    if (found->is_number()) {
        return found->get<long long>();
    }
    if (found->is_string()) {
        const std::string text = found->get<std::string>();
        // Only digits are accepted, and at most eleven of them, so std::stoll cannot throw: "3600"
        // gives 3600, while "-5", "1e3" and "" give none.
        if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos &&
            text.size() < 12) {
            return std::stoll(text);
        }
    }
    return std::nullopt;
}

} // namespace

std::variant<TokenSet, std::string> ReadTokenAnswer(std::string_view body,
                                                    std::chrono::system_clock::time_point now) {
    const Json answer = Json::parse(body, nullptr, false);
    if (!answer.is_object()) {
        return std::string("the answer is not a JSON object");
    }
    TokenSet tokens;
    tokens.AccessToken = TextMember(answer, "access_token");
    if (tokens.AccessToken.empty()) {
        return std::string("the answer has no access_token");
    }
    tokens.IdToken = TextMember(answer, "id_token");
    tokens.RefreshToken = TextMember(answer, "refresh_token");
    // For example, expires_in 3600 gives now plus one hour, and a negative number is clamped to 0,
    // so the token is already expired.
    if (const std::optional<long long> seconds = SecondsMember(answer, "expires_in")) {
        // Past ten years a lifetime is as good as none, and the time stays in range.
        tokens.Expiry = now + std::chrono::seconds(std::clamp(*seconds, 0LL, 315360000LL));
    }
    return tokens;
}

std::string ErrorCode(std::string_view body) {
    return TextMember(ObjectOf(body), "error");
}

std::string AnswerProblem(const ExchangeResponse& response) {
    const Json answer = ObjectOf(response.Body.View());
    const std::string error = TextMember(answer, "error");
    if (error.empty()) {
        const std::string_view statusLine =
            response.Hops.empty() ? std::string_view() : response.Hops.back().StatusLine;
        // A status line such as "HTTP/1.1 503 Service Unavailable" is cut after its first space;
        // with no hops, or no space, only the number, e.g. "503", is shown.
        const std::size_t space = statusLine.find(' ');
        return space == std::string_view::npos ? std::to_string(response.StatusCode)
                                               : std::string(statusLine.substr(space + 1));
    }
    std::string problem = std::to_string(response.StatusCode).append(" ").append(error);
    const std::string description = TextMember(answer, "error_description");
    if (!description.empty()) {
        problem.append(": ").append(description);
    }
    return problem;
}
