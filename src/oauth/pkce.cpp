#include "oauth/pkce.h"

#include "request/base64.h"
#include "signin/hashes.h"
#include "text/failure.h"

#include <openssl/evp.h>

namespace {

std::string Sha256(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        throw Failure("Could not compute a hash");
    }
    return std::string(reinterpret_cast<const char*>(digest), length);
}

} // namespace

std::string NewCodeVerifier() {
    return Base64Url(RandomBytes(32));
}

std::string CodeChallenge(std::string_view verifier, ChallengeMethod method) {
    return method == ChallengeMethod::Sha256 ? Base64Url(Sha256(verifier)) : std::string(verifier);
}

std::string_view ChallengeMethodName(ChallengeMethod method) {
    return method == ChallengeMethod::Sha256 ? "S256" : "plain";
}

std::string Base64Url(std::string_view bytes) {
    std::string text = Base64(bytes);
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    for (char& c : text) {
        if (c == '+') {
            c = '-';
        } else if (c == '/') {
            c = '_';
        }
    }
    return text;
}
