#pragma once

#include <optional>
#include <string>
#include <string_view>

// Names typed into the file and folder dialogs, as UTF-8 bytes.

// The text without the spaces and control characters at both of its ends.
std::string TrimName(std::string_view text);

// Why a name cannot be given to a new or renamed entry, or nothing when it can: it must stay
// one entry of the folder it is meant for (no path separator, no control character,
// neither "." nor "..") and must not start with ".", which hides it from the tree.
std::optional<std::string> NameProblem(std::string_view name);

bool IsAcceptableName(std::string_view name);
