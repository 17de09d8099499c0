#pragma once

#include <string>
#include <string_view>

// Names typed into the file and folder dialogs, as UTF-8 bytes.

// The text without the spaces and control characters at both of its ends.
std::string TrimName(std::string_view text);

// Whether the name stays one entry of the folder it is meant for: it holds no path
// separator and no control character, and it is neither "." nor "..".
bool IsAcceptableName(std::string_view name);
