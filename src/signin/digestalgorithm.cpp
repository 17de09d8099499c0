/*
 * Maps Digest "algorithm=" names to the enum and back through one table, and hashes data with MD5
 * or SHA-256 according to the algorithm.
 */
#include "signin/digestalgorithm.h"

#include "signin/hashes.h"
#include "text/asciitext.h"

#include <array>

namespace {

struct NamedAlgorithm {
    std::string_view Name;
    DigestAlgorithm Algorithm;
};

// These spellings are what DigestAlgorithmName sends back, while the lookup ignores case, so
// "sha-256" still finds Sha256.
constexpr std::array<NamedAlgorithm, 4> Algorithms = {{
    {"MD5", DigestAlgorithm::Md5},
    {"MD5-sess", DigestAlgorithm::Md5Sess},
    {"SHA-256", DigestAlgorithm::Sha256},
    {"SHA-256-sess", DigestAlgorithm::Sha256Sess},
}};

} // namespace

std::optional<DigestAlgorithm> DigestAlgorithmNamed(std::string_view name) {
    if (name.empty()) {
        return DigestAlgorithm::Md5;
    }
    for (const NamedAlgorithm& known : Algorithms) {
        if (EqualsIgnoringAsciiCase(name, known.Name)) {
            return known.Algorithm;
        }
    }
    return std::nullopt;
}

std::string_view DigestAlgorithmName(DigestAlgorithm algorithm) {
    for (const NamedAlgorithm& known : Algorithms) {
        if (known.Algorithm == algorithm) {
            return known.Name;
        }
    }
    // Reached only for a value outside the table's four enumerators.
    return {};
}

bool IsSessionAlgorithm(DigestAlgorithm algorithm) {
    return algorithm == DigestAlgorithm::Md5Sess || algorithm == DigestAlgorithm::Sha256Sess;
}

// A "-sess" form uses the same hash function as its base; the extra hashing with the nonces
// happens in the caller.
std::string DigestHash(DigestAlgorithm algorithm, std::string_view data) {
    return algorithm == DigestAlgorithm::Md5 || algorithm == DigestAlgorithm::Md5Sess
               ? Md5Hex(data)
               : Sha256Hex(data);
}
