#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the history writes to disk must not keep the user's secrets: these put "***" in their
// place, as the exchange view does.

// Every occurrence of each secret value replaced by "***"; empty values are ignored. Where two
// secrets overlap, the run they cover together becomes one "***".
std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets);

// The values of the Authorization, Proxy-Authorization and Cookie header lines replaced by
// "***", keeping an authorization's scheme word ("Authorization: Bearer ***"). A header line
// may follow a "> " or "< " marker, as in the exchange text. Line breaks stay as they were.
std::string MaskCredentialHeaders(std::string_view text);
