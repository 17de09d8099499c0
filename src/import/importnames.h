#pragma once

#include <set>
#include <string>
#include <string_view>

// A name from another tool's collection as a file or folder name: characters that a file
// system or a shell treats specially ('/', '\\', ':', '*', '?', '"', '<', '>', '|', control
// characters) become '-', blanks and dots at either end go, a name left empty or made of dots
// becomes `fallback`, and a long name is cut to 80 bytes at a character boundary.
std::string SafeFileName(std::string_view name, std::string_view fallback = "request");

// `name` + `extension` ("Create user" + ".http"), or, when that is taken already, the first
// free of "Create user 2.http", "Create user 3.http", ...; the name returned is taken from then
// on. Names compare ignoring ASCII letter case, as on a file system that does.
std::string UniqueFileName(std::string_view name, std::string_view extension,
                           std::set<std::string>& taken);

// The last part of a path of either kind of system: "a.png" of "/home/me/a.png" and of
// "C:\Users\me\a.png".
std::string BaseName(std::string_view path);
