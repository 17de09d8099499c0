#include "script/scriptsource.h"

#include "text/utf8.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

namespace {

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!file.is_open() || file.bad()) {
        return std::nullopt;
    }
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        bytes.erase(0, Utf8ByteOrderMark.size());
    }
    return bytes;
}

// The script file as the user wrote it, without a leading "./".
std::string FileLabel(const RequestScript& script) {
    return std::filesystem::path(script.File).lexically_normal().generic_string();
}

} // namespace

ScriptSource LoadScriptSource(const RequestScript& script, const std::filesystem::path& folder) {
    if (script.File.empty()) {
        return ScriptSource{.Code = script.Code, .FirstLine = script.Line};
    }
    const std::filesystem::path path = folder / script.File;
    std::optional<std::string> code = ReadFile(path);
    if (!code) {
        return ScriptSource{.Problem = LinePrefix(script.Line) + "cannot read the script file \"" +
                                       script.File + "\""};
    }
    return ScriptSource{.Code = std::move(*code), .FirstLine = 1, .Name = path.string()};
}

std::string ScriptMessage(const RequestScript& script, int line, std::string_view message) {
    if (line <= 0) {
        return LinePrefix(script.Line) + std::string(message);
    }
    if (script.File.empty()) {
        return LinePrefix(line) + std::string(message);
    }
    return FileLabel(script) + " line " + std::to_string(line) + ": " + std::string(message);
}

int RequestFileLine(const RequestScript& script, int line) {
    return script.File.empty() && line > 0 ? line : script.Line;
}

std::string TimeoutMessage(const RequestScript& script, std::chrono::milliseconds limit) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(limit.count()) / 1000);
    return LinePrefix(script.Line) + "the script ran longer than " + seconds + " s and was stopped";
}
