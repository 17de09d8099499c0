/*
 * Encodes with OpenSSL's EVP_EncodeBlock into a string sized beforehand at four characters per
 * three bytes, rounded up: 5 bytes give 8.
 */
#include "request/base64.h"

#include <openssl/evp.h>

std::string Base64(std::string_view bytes) {
    std::string encoded(4 * ((bytes.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    return encoded;
}
