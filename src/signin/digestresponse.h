#pragma once

#include "signin/digestchoice.h"

#include <string>
#include <string_view>

// What the answer to a Digest challenge is computed from, viewed for the call.
struct DigestRequest {
    std::string_view User;
    std::string_view Password;
    std::string_view Method;
    // The request-target as sent on the request line: the path and the query.
    std::string_view Target;
    // Hashed only for qop=auth-int.
    std::string_view Body;
    // How many requests this nonce has signed, this one included; the caller keeps one count
    // per nonce, starting at 1.
    unsigned NonceCount = 1;
    // The client nonce, from NewClientNonce(); tests give a fixed one.
    std::string_view ClientNonce;
};

// The request digest, the "response" parameter, in lower-case hexadecimal.
std::string DigestResponse(const DigestChoice& choice, const DigestRequest& request);

// The Authorization (or Proxy-Authorization) value that answers the chosen challenge:
// `Digest username="...", realm="...", uri="...", algorithm=..., nonce="...", nc=...,
// cnonce="...", qop=..., response="...", opaque="..."`, with the parameters the challenge
// calls for. With userhash the user name is sent as H(user:realm); a name outside ASCII goes
// as username* in UTF-8 when the server declared that character set.
std::string DigestAuthorization(const DigestChoice& choice, const DigestRequest& request);

// A fresh client nonce: 16 random bytes in hexadecimal. Throws Failure when the random
// generator fails.
std::string NewClientNonce();
