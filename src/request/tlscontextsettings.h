#pragma once

#include "environment/connectionsettings.h"

#include <openssl/types.h>
#include <string>

// How the failure for a key that refuses the given passphrase begins; the file name follows.
inline constexpr char WrongPassphraseMessage[] = "Wrong passphrase for the client key file ";

// Sets up a client context as the settings ask: the system's authorities and the extra ones,
// verification on or off, the client certificate and its key. Throws Failure naming the file
// that cannot be read, holds nothing usable, needs a passphrase or does not fit.
void ApplyConnectionSettings(SSL_CTX* context, const ConnectionSettings& settings);

// Whether the PEM key in `file` is encrypted and needs a passphrase; false also when the file
// cannot be read, which sending then reports.
bool KeyNeedsPassphrase(const std::string& file);
