#pragma once

#include "format/layouttext.h"

// Reads the string that begins at pos with a double or a single quote and appends it to
// out enclosed in double quotes. Reading: the escapes \" \' \/ \\ \b \f \n \r \t and \u
// with four hexadecimal digits, a surrogate pair of \u escapes forming one character, a
// raw line break or NUL being an error. Writing: " and \ escaped with a backslash, \b \t
// \n \f \r for those five, \u00XX (upper case) for the other characters below 32, all
// else as UTF-8 bytes. On success pos is just after the closing quote; on failure pos is
// unchanged and out holds a partial string.
bool CopyJsonString(const char*& pos, const char* end, LayoutText& out);
