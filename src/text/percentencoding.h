#pragma once

#include <string>
#include <string_view>

// Percent-encoding of URLs and forms (RFC 3986, and the form encoding HTML gives it).

// Letters, digits and "-", ".", "_", "~": the bytes that never need encoding.
bool IsUnreservedUrlByte(char c);

// Appends the byte as "%XX", in upper-case hexadecimal.
void AppendPercentEncoded(std::string& text, char c);

// Every byte but the unreserved ones as %XX.
std::string PercentEncoded(std::string_view text);

// As application/x-www-form-urlencoded writes a name or value: the unreserved bytes as they
// are, a blank as "+", every other byte as %XX.
std::string FormEncoded(std::string_view text);

// Every valid %XX replaced by the byte it stands for, and with `plusIsSpace` (a form's text) a
// "+" by a blank; an escape that is not one stays as written.
std::string PercentDecoded(std::string_view text, bool plusIsSpace = false);
