#include "shell/editorlines.h"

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
    std::string joined;
    joined.reserve(text.size() + text.size() / 16 + 2);
    std::size_t pos = 0;
    long index = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        joined.append(index == lineIndex ? TrimTrailingBlanks(line) : line);
        joined.append("\r\n");
        pos = end;
        if (pos < text.size()) {
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        }
        ++index;
    }
    return joined;
}
