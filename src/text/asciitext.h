#pragma once

#include <string>
#include <string_view>
#include <vector>

// Whether the byte is a blank or a control character: a code of 32 or lower.
bool IsBlankOrControl(char c);
// Whether the text holds a blank, a control character or DEL: a word with one would put a
// broken or an extra line, or a second word, on the wire.
bool HasBlankOrControl(std::string_view text);

// Removes every character with a code of 32 or lower (blanks, tabs, line breaks and the
// other control characters) from both ends; bytes of UTF-8 sequences are never removed.
std::string_view TrimControls(std::string_view text);

// Compares with the letters a to z and A to Z taken as equal; every other byte must match.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Turns the letters a to z into A to Z and leaves every other byte as it is.
char ToUpperAscii(char c);
std::string ToUpperAscii(std::string_view text);
// Turns the letters A to Z into a to z and leaves every other byte as it is.
std::string ToLowerAscii(std::string_view text);

// Whether text ends with suffix, the letters a to z and A to Z taken as equal.
bool EndsWithIgnoringAsciiCase(std::string_view text, std::string_view suffix);

// The lines of a text: each CR LF, lone LF or lone CR ends one, and a break at the very end
// starts no new line. An empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// The text with every byte below 32 other than the tab, and DEL, written as \x and two
// upper-case hexadecimal digits (ESC as \x1B), so that bytes from a server cannot steer the
// terminal or the editor that shows them, nor cut a message short at a NUL.
std::string EscapeControlBytes(std::string_view text);
