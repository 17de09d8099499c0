#pragma once

#include <string>
#include <string_view>

// The text an answer is compared by: its head (the status and header lines), then its body.
// A JSON body is laid out as the result view shows it, so that the compact and the indented
// form of the same JSON compare equal; any other body is taken as received.
std::string TextForComparison(std::string_view head, std::string_view body);
