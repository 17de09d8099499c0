#include "editor/editorlines.h"

#include "text/asciitext.h"

namespace {

std::string_view TrimTrailingBlanks(std::string_view line) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace

std::string JoinLinesWithCrLf(std::string_view text) {
    return JoinLinesWithCrLf(text, -1);
}

std::string JoinLinesWithCrLf(std::string_view text, long lineIndex) {
    return JoinLines(text, lineIndex, "\r\n");
}

std::string JoinLines(std::string_view text, long lineIndex, std::string_view lineBreak) {
    const std::vector<std::string_view> lines = SplitLines(text);
    std::string joined;
    joined.reserve(text.size() + lines.size() * lineBreak.size() + 2);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const bool trimmed = lineIndex >= 0 && index == static_cast<std::size_t>(lineIndex);
        joined.append(trimmed ? TrimTrailingBlanks(lines[index]) : lines[index]).append(lineBreak);
    }
    return joined;
}
