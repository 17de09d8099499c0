#include "signin/digestchallenge.h"

#include "text/asciitext.h"

#include <algorithm>
#include <optional>

namespace {

struct AuthParam {
    std::string Name;
    std::string Value;
};

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The characters of a token, which names schemes and parameters and may be a bare value.
bool IsTokenChar(char c) {
    return IsAsciiLetterOrDigit(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void SkipSpaces(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
}

// Blanks and commas: a list may hold empty elements.
void SkipSeparators(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == ',')) {
        text.remove_prefix(1);
    }
}

std::string_view ReadToken(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() && IsTokenChar(text[length])) {
        ++length;
    }
    const std::string_view token = text.substr(0, length);
    text.remove_prefix(length);
    return token;
}

// A quoted string from its opening quote, without the quotes and escapes. One that is never
// closed runs to the end of the value.
std::string ReadQuoted(std::string_view& text) {
    std::string value;
    text.remove_prefix(1);
    while (!text.empty() && text.front() != '"') {
        if (text.front() == '\\' && text.size() > 1) {
            text.remove_prefix(1);
        }
        value.push_back(text.front());
        text.remove_prefix(1);
    }
    if (!text.empty()) {
        text.remove_prefix(1);
    }
    return value;
}

// Skips the token68 that may follow a scheme instead of parameters ("Negotiate abc=="), and
// says whether there was one.
bool SkipToken68(std::string_view& text) {
    std::size_t length = 0;
    while (length < text.size() &&
           (IsAsciiLetterOrDigit(text[length]) ||
            std::string_view("-._~+/").find(text[length]) != std::string_view::npos)) {
        ++length;
    }
    if (length == 0) {
        return false;
    }
    while (length < text.size() && text[length] == '=') {
        ++length;
    }
    std::string_view after = text.substr(length);
    SkipSpaces(after);
    if (!after.empty() && after.front() != ',') {
        return false;
    }
    text = after;
    return true;
}

// "name = value" at the start of the text; none, with the text left as it was, when the text
// starts with something else, such as the next challenge's scheme.
std::optional<AuthParam> ReadParam(std::string_view& text) {
    std::string_view rest = text;
    const std::string_view name = ReadToken(rest);
    SkipSpaces(rest);
    if (name.empty() || !rest.starts_with('=')) {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    SkipSpaces(rest);
    std::string value = rest.starts_with('"') ? ReadQuoted(rest) : std::string(ReadToken(rest));
    // Whatever stands between the value and the next comma is not understood: it is skipped.
    while (!rest.empty() && rest.front() != ',') {
        rest.remove_prefix(1);
    }
    text = rest;
    return AuthParam{std::string(name), std::move(value)};
}

std::vector<AuthParam> ReadParams(std::string_view& text) {
    std::vector<AuthParam> params;
    for (;;) {
        std::string_view rest = text;
        SkipSeparators(rest);
        std::optional<AuthParam> param = ReadParam(rest);
        if (!param) {
            return params;
        }
        params.push_back(std::move(*param));
        text = rest;
    }
}

const std::string* ParamValue(const std::vector<AuthParam>& params, std::string_view name) {
    for (const AuthParam& param : params) {
        if (EqualsIgnoringAsciiCase(param.Name, name)) {
            return &param.Value;
        }
    }
    return nullptr;
}

std::vector<std::string> QopOptions(std::string_view list) {
    std::vector<std::string> options;
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        const std::string_view option = TrimControls(list.substr(0, comma));
        if (!option.empty()) {
            options.emplace_back(option);
        }
        list.remove_prefix(std::min(comma + 1, list.size()));
    }
    return options;
}

std::optional<DigestChallenge> DigestChallengeOf(const std::vector<AuthParam>& params) {
    const std::string* nonce = ParamValue(params, "nonce");
    if (nonce == nullptr || nonce->empty()) {
        return std::nullopt;
    }
    DigestChallenge challenge;
    challenge.Nonce = *nonce;
    if (const std::string* realm = ParamValue(params, "realm")) {
        challenge.Realm = *realm;
    }
    if (const std::string* opaque = ParamValue(params, "opaque")) {
        challenge.HasOpaque = true;
        challenge.Opaque = *opaque;
    }
    if (const std::string* algorithm = ParamValue(params, "algorithm")) {
        challenge.Algorithm = *algorithm;
    }
    if (const std::string* qop = ParamValue(params, "qop")) {
        challenge.Qop = QopOptions(*qop);
    }
    if (const std::string* stale = ParamValue(params, "stale")) {
        challenge.Stale = EqualsIgnoringAsciiCase(*stale, "true");
    }
    if (const std::string* userhash = ParamValue(params, "userhash")) {
        challenge.UserHash = EqualsIgnoringAsciiCase(*userhash, "true");
    }
    if (const std::string* charset = ParamValue(params, "charset")) {
        challenge.Charset = *charset;
    }
    return challenge;
}

} // namespace

std::vector<DigestChallenge> ParseDigestChallenges(std::string_view headerValue) {
    std::vector<DigestChallenge> challenges;
    std::string_view text = headerValue;
    for (;;) {
        SkipSeparators(text);
        if (text.empty()) {
            return challenges;
        }
        const std::string_view scheme = ReadToken(text);
        if (scheme.empty()) {
            // A stray character where a scheme should start.
            text.remove_prefix(1);
            continue;
        }
        SkipSpaces(text);
        if (SkipToken68(text)) {
            continue;
        }
        const std::vector<AuthParam> params = ReadParams(text);
        if (!EqualsIgnoringAsciiCase(scheme, "Digest")) {
            continue;
        }
        if (std::optional<DigestChallenge> challenge = DigestChallengeOf(params)) {
            challenges.push_back(std::move(*challenge));
        }
    }
}

std::vector<DigestChallenge> ParseDigestChallenges(const std::vector<std::string>& headerValues) {
    std::vector<DigestChallenge> challenges;
    for (const std::string& value : headerValues) {
        for (DigestChallenge& challenge : ParseDigestChallenges(value)) {
            challenges.push_back(std::move(challenge));
        }
    }
    return challenges;
}
