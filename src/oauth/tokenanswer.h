#pragma once

#include "request/httpexchange.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The JSON answers of a token URL (RFC 6749 section 5).

// The tokens of one sign-in.
struct TokenSet {
    std::string AccessToken;
    // Empty when the server gave none (OpenID Connect gives one for the scope "openid").
    std::string IdToken;
    std::string RefreshToken;
    // None when the answer gives no lifetime: good until forgotten.
    std::optional<std::chrono::system_clock::time_point> Expiry;
};

// The tokens of a successful answer, expires_in counted from `now`; or why there are none,
// to follow "the token request failed: ".
std::variant<TokenSet, std::string> ReadTokenAnswer(std::string_view body,
                                                    std::chrono::system_clock::time_point now);

// The "error" code of an error answer's JSON; empty when it has none.
std::string ErrorCode(std::string_view body);

// What the user reads of an answer that is no success: the status with the JSON's error and
// error_description ("401 invalid_client: Client authentication failed"), or the status line
// without its protocol ("503 Service Unavailable") when the body says nothing of the kind.
std::string AnswerProblem(const ExchangeResponse& response);
