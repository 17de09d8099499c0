#include "environment/randomvalues.h"

#include "text/failure.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <openssl/rand.h>

namespace {

unsigned long long RandomBits() {
    unsigned long long bits = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&bits), sizeof bits) != 1) {
        throw Failure("Could not make a random number");
    }
    return bits;
}

// A random number from 0 to bound - 1, each as likely; any number when bound is 0 (all 2^64).
unsigned long long RandomBelow(unsigned long long bound) {
    if (bound == 0) {
        return RandomBits();
    }
    // The numbers below the remainder of 2^64 by bound would come up once more than the others.
    const unsigned long long skipped = (0 - bound) % bound;
    for (;;) {
        const unsigned long long bits = RandomBits();
        if (bits >= skipped) {
            return bits % bound;
        }
    }
}

} // namespace

long long RandomInteger(long long low, long long high) {
    const auto span =
        static_cast<unsigned long long>(high) - static_cast<unsigned long long>(low) + 1;
    return static_cast<long long>(static_cast<unsigned long long>(low) + RandomBelow(span));
}

std::string RandomFloat(double low, double high) {
    const double unit = static_cast<double>(RandomBits() >> 11) * 0x1.0p-53; // 0 to below 1
    const double width = high - low;
    double value = std::isfinite(width) ? low + unit * width : low * (1 - unit) + high * unit;
    value = value >= high ? std::nextafter(high, low) : std::max(value, low);
    // Without an exponent the longest take 310 characters (-1.8e308) and 326 (-4.9e-324).
    char text[400];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

std::string RandomText(std::string_view alphabet, std::size_t length) {
    std::string text(length, ' ');
    for (char& c : text) {
        c = alphabet[RandomBelow(alphabet.size())];
    }
    return text;
}

std::string RandomUuid() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw Failure("Could not make a random UUID");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}
