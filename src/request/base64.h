#pragma once

#include <string>
#include <string_view>

// The bytes in standard Base64 with padding, as an Authorization: Basic line carries them.
std::string Base64(std::string_view bytes);
