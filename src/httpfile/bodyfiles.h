#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The bytes of a regular file; none when it cannot be read.
std::optional<std::string> ReadBodyFile(const std::filesystem::path& path);

// Text in the character set `encoding` names ("latin1", "windows-1252", "utf-16", ...; empty
// for UTF-8) as UTF-8; none when the name is unknown or the text is not in that set.
std::optional<std::string> TextInUtf8(std::string_view text, const std::string& encoding);
