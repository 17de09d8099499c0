#pragma once

#include "request/headerlist.h"
#include "request/signinoptions.h"

#include <optional>
#include <string>
#include <string_view>

struct Url;

// Answers the Digest challenges of one request's 401s: the first challenge once, and once
// more when the server says the nonce of that answer had expired (stale). A wrong password
// gets its 401 as the answer.
class DigestAnswer {
public:
    explicit DigestAnswer(const DigestCredentials& credentials) : Credentials(credentials) {}

    // The Authorization value answering a 401 with these headers for the request; none when
    // the 401 is the answer to show: it asks for no Digest sign-in, or it refuses an answer
    // already given. Throws Failure when the server asks for a Digest sign-in this program
    // cannot give.
    std::optional<std::string> Answer(const HeaderList& responseHeaders, std::string_view method,
                                      const Url& target, const std::string* body);

private:
    const DigestCredentials& Credentials;
    int Answered = 0;
};
