#include "httpfile/signinshorthand.h"

#include "text/asciitext.h"

#include <vector>

namespace {

constexpr std::string_view DigestForm = "Digest sign-in is written \"Authorization: Digest USER "
                                        "PASSWORD\"";
constexpr std::string_view AwsForm = "AWS sign-in is written \"Authorization: AWS KEY_ID "
                                     "SECRET_KEY [token:TOKEN] [region:REGION] "
                                     "[service:SERVICE]\"";

// The words after the scheme name, split at blanks.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!(text = TrimControls(text)).empty()) {
        const std::size_t blank = std::min(text.find_first_of(" \t"), text.size());
        words.push_back(text.substr(0, blank));
        text.remove_prefix(blank);
    }
    return words;
}

// "Digest USER PASSWORD": the password is the rest of the line, blanks and all. A value with
// "=" is a Digest answer written out in full.
SignInShorthand ReadDigest(std::string_view credentials) {
    if (credentials.find('=') != std::string_view::npos) {
        return std::monostate();
    }
    const std::size_t blank = credentials.find_first_of(" \t");
    if (blank == std::string_view::npos) {
        return std::string(DigestForm);
    }
    return DigestCredentials{std::string(credentials.substr(0, blank)),
                             std::string(TrimControls(credentials.substr(blank)))};
}

// "AWS KEY_ID SECRET_KEY" and options. One word with a colon is a signature of the old kind
// ("AWS KEY_ID:SIGNATURE") written by hand.
SignInShorthand ReadAws(std::string_view rest) {
    const std::vector<std::string_view> words = Words(rest);
    if (words.size() == 1 && words.front().find(':') != std::string_view::npos) {
        return std::monostate();
    }
    if (words.size() < 2) {
        return std::string(AwsForm);
    }
    AwsSigning signing{{std::string(words[0]), std::string(words[1])}, {}, {}};
    for (std::size_t index = 2; index < words.size(); ++index) {
        const std::string_view word = words[index];
        const std::size_t colon = word.find(':');
        const std::string_view name = word.substr(0, colon);
        const std::string value(colon == std::string_view::npos ? "" : word.substr(colon + 1));
        if (EqualsIgnoringAsciiCase(name, "token")) {
            signing.Credentials.SessionToken = value;
        } else if (EqualsIgnoringAsciiCase(name, "region")) {
            signing.Region = value;
        } else if (EqualsIgnoringAsciiCase(name, "service")) {
            signing.Service = value;
        } else {
            return std::string("\"")
                .append(word)
                .append("\" is not an AWS sign-in option; ")
                .append(AwsForm);
        }
        if (value.empty()) {
            return std::string("\"").append(word).append("\" gives no value; ").append(AwsForm);
        }
    }
    return signing;
}

// Whether `value` starts with the scheme name and a blank.
bool HasScheme(std::string_view value, std::string_view scheme) {
    return value.size() > scheme.size() &&
           EqualsIgnoringAsciiCase(value.substr(0, scheme.size()), scheme) &&
           (value[scheme.size()] == ' ' || value[scheme.size()] == '\t');
}

} // namespace

SignInShorthand ReadSignInShorthand(std::string_view authorization) {
    const std::string_view value = TrimControls(authorization);
    if (HasScheme(value, "Digest")) {
        return ReadDigest(TrimControls(value.substr(6)));
    }
    if (HasScheme(value, "AWS")) {
        return ReadAws(value.substr(3));
    }
    return std::monostate();
}
