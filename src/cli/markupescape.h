#pragma once

#include <string>
#include <string_view>

// The text as the character data or an attribute value of XML or HTML: & < > " and ' as
// references, the tab and line breaks as numeric references (an attribute keeps them that
// way), and what XML 1.0 cannot carry (the other control characters, U+FFFE, U+FFFF and bytes
// that are not UTF-8) as U+FFFD, so that any text from a server makes a well-formed document.
std::string EscapeMarkup(std::string_view text);
