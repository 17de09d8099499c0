#pragma once

#include <optional>
#include <string>
#include <string_view>

// The Digest algorithms this program answers. The "-sess" forms hash the password hash again
// with both nonces, so that a third party can check answers without knowing the password.
enum class DigestAlgorithm { Md5, Md5Sess, Sha256, Sha256Sess };

// The algorithm an "algorithm=" value names, the letter case ignored; none for one this
// program does not know (SHA-512-256, or a server's own). An empty value means MD5.
std::optional<DigestAlgorithm> DigestAlgorithmNamed(std::string_view name);

// The name to send back: "MD5", "MD5-sess", "SHA-256" or "SHA-256-sess".
std::string_view DigestAlgorithmName(DigestAlgorithm algorithm);

bool IsSessionAlgorithm(DigestAlgorithm algorithm);

// H(data) of the algorithm, in lower-case hexadecimal.
std::string DigestHash(DigestAlgorithm algorithm, std::string_view data);
