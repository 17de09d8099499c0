#pragma once

#include "signin/digestalgorithm.h"
#include "signin/digestchallenge.h"

#include <string>
#include <variant>
#include <vector>

// The quality of protection an answer claims: none for a server of the first Digest version,
// "auth" for the request line, "auth-int" for the request line and the body.
enum class DigestQop { None, Auth, AuthInt };

// A challenge this program can answer and how it answers it.
struct DigestChoice {
    DigestChallenge Challenge;
    DigestAlgorithm Algorithm = DigestAlgorithm::Md5;
    DigestQop Qop = DigestQop::None;
};

// The challenge to answer among those of one response: one with SHA-256 before one with MD5,
// else the first that can be answered; "auth" is chosen whenever it is offered. When none can
// be answered, the message says why, naming the algorithm or qop the server asked for.
std::variant<DigestChoice, std::string>
ChooseDigestChallenge(const std::vector<DigestChallenge>& challenges);
