/*
 * Turns the WWW-Authenticate headers of a 401 into a Digest Authorization value, counting answers
 * so a refusal is not retried endlessly. Answer parses every challenge header, lets
 * ChooseDigestChallenge pick one or say why none can be answered, and signs the method, request
 * target and body with the stored credentials.
 */
#include "request/digestanswer.h"

#include "request/url.h"
#include "signin/digestchoice.h"
#include "signin/digestresponse.h"
#include "text/failure.h"

#include <variant>
#include <vector>

namespace {

// The path and query as they stand on the request line.
std::string RequestLineTarget(const Url& url) {
    // A path without a leading slash gets one; a present but empty query still adds "?".
    std::string target = url.Path.starts_with('/') ? url.Path : "/" + url.Path;
    if (url.HasQuery) {
        target.append("?").append(url.Query);
    }
    return target;
}

} // namespace

std::optional<std::string> DigestAnswer::Answer(const HeaderList& responseHeaders,
                                                std::string_view method, const Url& target,
                                                const std::string* body) {
    std::vector<std::string> values;
    for (const std::string_view value : responseHeaders.Values("WWW-Authenticate")) {
        values.emplace_back(value);
    }
    const std::vector<DigestChallenge> challenges = ParseDigestChallenges(values);
    if (challenges.empty()) {
        return std::nullopt;
    }
    std::variant<DigestChoice, std::string> chosen = ChooseDigestChallenge(challenges);
    if (const auto* problem = std::get_if<std::string>(&chosen)) {
        throw Failure(*problem);
    }
    const DigestChoice& choice = std::get<DigestChoice>(chosen);
    // A refused answer is refused for good, unless only its nonce had expired.
    if (Answered > 0 && !(Answered == 1 && choice.Challenge.Stale)) {
        return std::nullopt;
    }
    ++Answered;
    const std::string requestTarget = RequestLineTarget(target);
    const std::string clientNonce = NewClientNonce();
    return DigestAuthorization(choice,
                               {Credentials.User, Credentials.Password, method, requestTarget,
                                body == nullptr ? "" : *body, 1, clientNonce});
}
