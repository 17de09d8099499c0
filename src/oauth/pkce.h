#pragma once

#include "oauth/signinsettings.h"

#include <string>
#include <string_view>

// Proof Key for Code Exchange (RFC 7636): the verifier the token request proves the sign-in
// with, and the challenge the authorization URL carries for it.

// 43 characters of the unreserved set, from 32 random bytes.
std::string NewCodeVerifier();

// BASE64URL(SHA-256(verifier)) for S256, the verifier itself for plain.
std::string CodeChallenge(std::string_view verifier, ChallengeMethod method);

// "S256" or "plain", as code_challenge_method names them.
std::string_view ChallengeMethodName(ChallengeMethod method);

// Base64 with the URL's alphabet ("-" and "_") and without padding.
std::string Base64Url(std::string_view bytes);
