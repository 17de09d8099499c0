#pragma once

#include <string>
#include <string_view>
#include <vector>

// One Digest challenge of a WWW-Authenticate or Proxy-Authenticate value, its parameters
// unquoted.
struct DigestChallenge {
    std::string Realm;
    std::string Nonce;
    // An opaque value is sent back exactly, even an empty one, but only when the server sent it.
    bool HasOpaque = false;
    std::string Opaque;
    // As the server wrote it; empty when it named none, which means MD5.
    std::string Algorithm;
    // The qop options in the server's order ("auth", "auth-int"); none for a server of the
    // first Digest version, which is answered without a client nonce.
    std::vector<std::string> Qop;
    // The previous answer was right but its nonce had expired: sign in again without asking
    // the user.
    bool Stale = false;
    // The server wants the user name hashed with the realm.
    bool UserHash = false;
    // "UTF-8" when the server takes names and passwords in UTF-8; else empty.
    std::string Charset;

    bool operator==(const DigestChallenge&) const = default;
};

// The Digest challenges in a header value, which may hold challenges of other schemes too
// ("Basic realm=\"a\", Digest realm=\"b\", nonce=\"n\""). Scheme and parameter names match
// ignoring letter case; values are tokens or quoted strings with backslash escapes; when a
// parameter comes twice the first counts. A Digest challenge without a nonce cannot be
// answered and is left out.
std::vector<DigestChallenge> ParseDigestChallenges(std::string_view headerValue);

// The Digest challenges of several header lines of one response, in order.
std::vector<DigestChallenge> ParseDigestChallenges(const std::vector<std::string>& headerValues);
