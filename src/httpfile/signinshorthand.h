#pragma once

#include "request/signinoptions.h"

#include <string>
#include <string_view>
#include <variant>

// What an Authorization value of a .http file asks for. "Digest USER PASSWORD" and
// "AWS KEY_ID SECRET_KEY [token:T] [region:R] [service:S]" ask the exchange to sign in; any
// other value, a Digest or AWS value written out in full among them, goes as written
// (std::monostate). A shorthand that is not complete gives the message the user reads.
using SignInShorthand = std::variant<std::monostate, DigestCredentials, AwsSigning, std::string>;

SignInShorthand ReadSignInShorthand(std::string_view authorization);
