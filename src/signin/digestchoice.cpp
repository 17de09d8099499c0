/*
 * Picks the one Digest challenge of a response to answer. Each challenge is checked for a known
 * algorithm and a qop this program can claim. The first answerable one is kept unless a later one
 * replaces an MD5-family choice with a SHA-256-family one. When none qualifies, Refusal builds the
 * message from the first challenge.
 */
#include "signin/digestchoice.h"

#include "text/asciitext.h"

#include <optional>

namespace {

bool Offers(const DigestChallenge& challenge, std::string_view qop) {
    for (const std::string& option : challenge.Qop) {
        if (EqualsIgnoringAsciiCase(option, qop)) {
            return true;
        }
    }
    return false;
}

// With no qop list the answer uses the first Digest version; "auth" is taken before "auth-int"
// whatever the server's order, so "auth-int, auth" gives Auth. A list of only unknown options
// gives none.
std::optional<DigestQop> QopFor(const DigestChallenge& challenge) {
    if (challenge.Qop.empty()) {
        return DigestQop::None;
    }
    if (Offers(challenge, "auth")) {
        return DigestQop::Auth;
    }
    if (Offers(challenge, "auth-int")) {
        return DigestQop::AuthInt;
    }
    return std::nullopt;
}

bool IsSha256(DigestAlgorithm algorithm) {
    return algorithm == DigestAlgorithm::Sha256 || algorithm == DigestAlgorithm::Sha256Sess;
}

std::string QopList(const DigestChallenge& challenge) {
    std::string list;
    for (const std::string& option : challenge.Qop) {
        list.append(list.empty() ? "" : ", ").append(option);
    }
    return list;
}

// Why the first challenge cannot be answered, for the message.
std::string Refusal(const DigestChallenge& challenge) {
    // A known algorithm here means the qop list was the problem, since QopFor fails only on that.
    if (!DigestAlgorithmNamed(challenge.Algorithm)) {
        return std::string("The server asks for Digest sign-in with the algorithm ")
            .append(challenge.Algorithm)
            .append(", which is not supported (MD5, MD5-sess, SHA-256 and SHA-256-sess are).");
    }
    return std::string("The server asks for Digest sign-in with the protection ")
        .append(QopList(challenge))
        .append(", which is not supported (auth and auth-int are).");
}

} // namespace

std::variant<DigestChoice, std::string>
ChooseDigestChallenge(const std::vector<DigestChallenge>& challenges) {
    std::optional<DigestChoice> chosen;
    for (const DigestChallenge& challenge : challenges) {
        const std::optional<DigestAlgorithm> algorithm = DigestAlgorithmNamed(challenge.Algorithm);
        const std::optional<DigestQop> qop = QopFor(challenge);
        if (!algorithm || !qop) {
            continue;
        }
        // Only a SHA-256-family challenge replaces an MD5-family one, so among several SHA-256
        // challenges the first stays: for MD5, SHA-256, SHA-256-sess the SHA-256 one is chosen.
        if (!chosen || (IsSha256(*algorithm) && !IsSha256(chosen->Algorithm))) {
            chosen = DigestChoice{challenge, *algorithm, *qop};
        }
    }
    if (chosen) {
        return *chosen;
    }
    if (challenges.empty()) {
        return std::string("The server sent no Digest challenge with a nonce to answer.");
    }
    // Only the first challenge is explained, even when later ones fail for a different reason.
    return Refusal(challenges.front());
}
