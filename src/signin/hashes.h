#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Digests written as lower-case hexadecimal, the form both Digest sign-in and AWS signatures
// put on the wire and hash again.
std::string Md5Hex(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);

// The 32 raw bytes of HMAC-SHA-256: AWS derives its signing key by chaining them.
std::string HmacSha256(std::string_view key, std::string_view data);

// Every byte as two lower-case hexadecimal digits.
std::string LowerHex(std::string_view bytes);

// Bytes from OpenSSL's random generator; throws Failure when it has none to give.
std::string RandomBytes(std::size_t count);
