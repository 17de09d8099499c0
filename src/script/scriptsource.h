#pragma once

#include "httpfile/httpfile.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

// A script's code as the engine runs it.
struct ScriptSource {
    std::string Code{};
    // The line number of the code's first line: the marker line for code in the request file,
    // whose first line follows "{%" on it; 1 for a script file.
    int FirstLine = 1;
    // What the engine calls the code in its stack traces: the script file's path, or nothing.
    std::string Name{};
    // Why a script file could not be read, naming the marker line; empty when it was.
    std::string Problem{};
};

// The code of `script`: its inline code, or its file read from `folder`.
ScriptSource LoadScriptSource(const RequestScript& script, const std::filesystem::path& folder);

// A message about a line of the script: "Line 14: ..." for code in the request file (line
// counted as ScriptSource::FirstLine says), "check.js line 3: ..." for a script file. A line of
// 0, not known, names the marker line.
std::string ScriptMessage(const RequestScript& script, int line, std::string_view message);

// The request file line a test of the script stands on: its line for code in the request file,
// the marker line for a script file or when the line is not known.
int RequestFileLine(const RequestScript& script, int line);

// "Line 12: the script ran longer than 0.2 s and was stopped".
std::string TimeoutMessage(const RequestScript& script, std::chrono::milliseconds limit);
