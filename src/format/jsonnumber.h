#pragma once

#include "format/layouttext.h"

// Reads the number that begins at pos (a minus sign, a digit or a point) and appends it
// to out exactly as written: the user reads the value the server sent, digit for digit.
// Reading: an optional minus sign, digits with an optional fraction and an optional
// exponent; leading zeros, a number that begins with a point (.5) and a point followed
// directly by the exponent (1.e5) are accepted. The number must be followed by the end of
// the text, white space, a comma or a closing bracket or brace. A number too large for a
// double is an error; one too small to tell from zero is taken. On success pos is just
// after the number; on failure pos is unchanged.
bool CopyJsonNumber(const char*& pos, const char* end, LayoutText& out);
