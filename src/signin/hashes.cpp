/*
 * Wraps OpenSSL hashing, HMAC and random bytes, and each failure throws Failure. Md5Hex and
 * Sha256Hex return lower-case hex through LowerHex, while HmacSha256 and RandomBytes return raw
 * bytes.
 */
#include "signin/hashes.h"

#include "text/failure.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace {

std::string DigestHex(const EVP_MD* type, std::string_view bytes) {
    // The buffer holds the largest digest; length receives the real size, 16 bytes for MD5 and 32
    // for SHA-256.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr) != 1) {
        throw Failure("Could not compute a hash");
    }
    return LowerHex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

} // namespace

std::string Md5Hex(std::string_view bytes) {
    return DigestHex(EVP_md5(), bytes);
}

std::string Sha256Hex(std::string_view bytes) {
    return DigestHex(EVP_sha256(), bytes);
}

std::string HmacSha256(std::string_view key, std::string_view data) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac,
             &length) == nullptr) {
        throw Failure("Could not compute an HMAC");
    }
    // The MAC is returned as raw bytes, not hex; a caller that wants text passes it to LowerHex.
    return std::string(reinterpret_cast<const char*>(mac), length);
}

std::string LowerHex(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // High nibble first, so byte 0x0F gives "0f" and 0xA0 gives "a0".
        hex.push_back(Digits[byte >> 4]);
        hex.push_back(Digits[byte & 0x0F]);
    }
    return hex;
}

std::string RandomBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // The count is cast to int for the call; RAND_bytes reports success with 1.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        throw Failure("Could not make random bytes");
    }
    return bytes;
}
