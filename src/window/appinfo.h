#pragma once

#include <QString>
#include <string>
#include <string_view>

// The version compiled into the program, four parts (e.g. 1.0.0.0).
std::string FileVersion();

// Trims a file version to at most three parts: text before the third dot, spaces and
// control characters removed at both ends.
std::string TrimVersionToThreeParts(std::string_view fileVersion);

// The three-part version of the running program, or empty.
std::string AppVersion();

// Title of plain message boxes: the executable's file name without its extension.
QString ExecutableTitle();
