/*
 * Computes a Digest answer and the header value that carries it. SecretHash makes the password
 * hash from user, realm and password, hashed again with both nonces for a "-sess" algorithm.
 * RequestHash hashes the method and target, plus the body hash for auth-int. DigestResponse
 * combines the two with the nonce and, under a qop, the nonce count, client nonce and qop name.
 * DigestAuthorization writes the parameters and calls DigestResponse with the same request, so the
 * nc and cnonce it sends are the ones hashed.
 */
#include "signin/digestresponse.h"

#include "signin/hashes.h"
#include "text/asciitext.h"

#include <cstdio>
#include <initializer_list>

namespace {

// The nonce count as the eight lower-case hexadecimal digits the server expects.
std::string NonceCountText(unsigned count) {
    // At least eight zero-padded digits: 1 gives "00000001", 255 gives "000000ff".
    char text[16];
    std::snprintf(text, sizeof text, "%08x", count);
    return text;
}

// A client nonce goes out with any qop, and also with a "-sess" algorithm when there is no qop.
bool UsesClientNonce(const DigestChoice& choice) {
    return choice.Qop != DigestQop::None || IsSessionAlgorithm(choice.Algorithm);
}

// Called only when a qop is claimed; None would also give "auth" here.
std::string_view QopName(DigestQop qop) {
    return qop == DigestQop::AuthInt ? "auth-int" : "auth";
}

// Joined({"GET", "/a?b=1"}) gives "GET:/a?b=1".
std::string Joined(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(text.empty() ? "" : ":").append(part);
    }
    return text;
}

// H(user:realm:password); for "-sess" that result becomes H(hash:nonce:cnonce).
std::string SecretHash(const DigestChoice& choice, const DigestRequest& request) {
    const DigestAlgorithm algorithm = choice.Algorithm;
    const std::string& realm = choice.Challenge.Realm;
    const std::string secret =
        DigestHash(algorithm, Joined({request.User, realm, request.Password}));
    if (!IsSessionAlgorithm(algorithm)) {
        return secret;
    }
    return DigestHash(algorithm, Joined({secret, choice.Challenge.Nonce, request.ClientNonce}));
}

std::string RequestHash(const DigestChoice& choice, const DigestRequest& request) {
    // auth-int hashes H(method:target:H(body)); an empty body is still hashed.
    if (choice.Qop == DigestQop::AuthInt) {
        const std::string bodyHash = DigestHash(choice.Algorithm, request.Body);
        return DigestHash(choice.Algorithm, Joined({request.Method, request.Target, bodyHash}));
    }
    return DigestHash(choice.Algorithm, Joined({request.Method, request.Target}));
}

// A quoted string, with the quotes and backslashes inside escaped.
std::string Quoted(std::string_view value) {
    std::string quoted = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            quoted.push_back('\\');
        }
        quoted.push_back(c);
    }
    return quoted.append("\"");
}

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        // The cast keeps a byte at or above 0x80 from reading as a negative char.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// The extended form of RFC 8187: UTF-8'' and every byte but letters, digits and a few marks
// percent-encoded.
std::string ExtendedValue(std::string_view value) {
    // Upper-case hex, each byte on its own: a space gives "%20", and "é" in UTF-8 gives "%C3%A9".
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "UTF-8''";
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            text.push_back(c);
        } else {
            text.push_back('%');
            text.push_back(Digits[byte >> 4]);
            text.push_back(Digits[byte & 0x0F]);
        }
    }
    return text;
}

std::string UserParameter(const DigestChoice& choice, const DigestRequest& request) {
    // userhash comes before username*, and the name is hashed with the chosen algorithm.
    if (choice.Challenge.UserHash) {
        return std::string("username=")
            .append(Quoted(
                DigestHash(choice.Algorithm, Joined({request.User, choice.Challenge.Realm}))));
    }
    // username* is used only for a non-ASCII name when the server declared UTF-8; otherwise the
    // raw bytes go quoted.
    if (!IsAscii(request.User) && EqualsIgnoringAsciiCase(choice.Challenge.Charset, "UTF-8")) {
        return std::string("username*=").append(ExtendedValue(request.User));
    }
    return std::string("username=").append(Quoted(request.User));
}

} // namespace

std::string DigestResponse(const DigestChoice& choice, const DigestRequest& request) {
    const std::string secret = SecretHash(choice, request);
    const std::string requestHash = RequestHash(choice, request);
    // Without a qop the digest is H(secret:nonce:requesthash), with no nc or cnonce in it,
    // although a "-sess" secret still includes the cnonce.
    if (choice.Qop == DigestQop::None) {
        return DigestHash(choice.Algorithm, Joined({secret, choice.Challenge.Nonce, requestHash}));
    }
    // H(secret:nonce:nc:cnonce:qop:requesthash), in that order.
    return DigestHash(choice.Algorithm,
                      Joined({secret, choice.Challenge.Nonce, NonceCountText(request.NonceCount),
                              request.ClientNonce, QopName(choice.Qop), requestHash}));
}

std::string DigestAuthorization(const DigestChoice& choice, const DigestRequest& request) {
    const DigestChallenge& challenge = choice.Challenge;
    std::string value = std::string("Digest ").append(UserParameter(choice, request));
    value.append(", realm=").append(Quoted(challenge.Realm));
    value.append(", uri=").append(Quoted(request.Target));
    // A server that named no algorithm may not know the parameter.
    if (!challenge.Algorithm.empty()) {
        // The canonical spelling from the table is sent, not the server's letter case.
        value.append(", algorithm=").append(DigestAlgorithmName(choice.Algorithm));
    }
    value.append(", nonce=").append(Quoted(challenge.Nonce));
    // nc goes out only with a qop; cnonce follows its own rule below.
    if (choice.Qop != DigestQop::None) {
        value.append(", nc=").append(NonceCountText(request.NonceCount));
    }
    if (UsesClientNonce(choice)) {
        value.append(", cnonce=").append(Quoted(request.ClientNonce));
    }
    if (choice.Qop != DigestQop::None) {
        value.append(", qop=").append(QopName(choice.Qop));
    }
    value.append(", response=").append(Quoted(DigestResponse(choice, request)));
    // An opaque value that the server sent empty is still sent back, as "".
    if (challenge.HasOpaque) {
        value.append(", opaque=").append(Quoted(challenge.Opaque));
    }
    if (challenge.UserHash) {
        value.append(", userhash=true");
    }
    return value;
}

std::string NewClientNonce() {
    // 16 bytes give 32 hex characters; a failure of RandomBytes propagates as Failure.
    return LowerHex(RandomBytes(16));
}
