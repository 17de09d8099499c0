#pragma once

#include <cstddef>
#include <string>

// A result text as the worker builds it for a large JSON answer: status line, response
// headers, the body separator and a pretty-printed body, CR LF after every line. The text
// is at least minimumSize bytes long.
std::string MakeLargeResultText(std::size_t minimumSize);
