#pragma once

#include "format/layouttext.h"

// Reads the number that begins at pos (a minus sign, a digit or a point) and appends it
// to out. Reading: an optional minus sign, digits with an optional fraction and an
// optional exponent; leading zeros, a number that begins with a point (.5) and a point
// followed directly by the exponent (1.e5) are accepted. The number must be followed by
// the end of the text, white space, a comma or a closing bracket or brace.
// Writing: an integer that fits in a signed or an unsigned 64-bit integer as plain
// digits (007 as 7, -0 as 0); every other number as 17 significant digits with a signed
// three-digit exponent (1.5 as 1.5000000000000000E+000). A number too large for a double
// is an error; one too small to tell from zero is zero. On success pos is just after the
// number; on failure pos is unchanged.
bool CopyJsonNumber(const char*& pos, const char* end, LayoutText& out);
