#pragma once

#include <optional>
#include <string>
#include <string_view>

class HeaderList;

// The body in UTF-8, for showing it, when the answer's Content-Type declares a character set
// other than UTF-8 that the toolkit can decode (ISO-8859-1, windows-1252, UTF-16, ...); none
// when it declares UTF-8, US-ASCII or nothing, or a set the toolkit does not know.
std::optional<std::string> BodyInUtf8(const HeaderList& headers, std::string_view body);
