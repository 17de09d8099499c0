#pragma once

#include <string>
#include <string_view>

// Where {{$auth.token("id")}} and {{$auth.idToken("id")}} of a .http file get their values:
// the sign-in the chosen environment configures under "Security" > "Auth" > id.
class AuthTokenSource {
public:
    enum class Kind { Access, Id };

    virtual ~AuthTokenSource() = default;
    // The token, fetched or refreshed when there is none that is still good. Throws Failure
    // with the message the user reads, naming the sign-in's step and the server's error.
    virtual std::string Token(std::string_view id, Kind kind) = 0;
};
