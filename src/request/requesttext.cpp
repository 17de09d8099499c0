#include "request/requesttext.h"

#include "text/asciitext.h"
#include "text/utf8.h"

#include <algorithm>

namespace {

std::string JoinBody(const std::vector<std::string_view>& lines, std::size_t first) {
    std::size_t size = 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        size += lines[i].size() + 2;
    }
    std::string joined;
    joined.reserve(size);
    for (std::size_t i = first; i < lines.size(); ++i) {
        joined.append(lines[i]).append("\r\n");
    }
    return std::string(TrimControls(joined));
}

bool HasControl(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        return static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) == 127;
    });
}

// Such a method or header name would put a broken or an extra line on the wire, so the text is
// refused before anything is sent, naming the line to mend.
RequestTextError BadWord(std::string_view what, std::size_t lineIndex, std::string_view rule,
                         std::string_view word) {
    return RequestTextError{"Error: " + std::string(what) + " on line " +
                            std::to_string(lineIndex + 1) + " must not contain " +
                            std::string(rule) + ": \"" + EscapeControlBytes(word) + "\""};
}

} // namespace

std::variant<ParsedRequest, RequestTextError> ParseRequestText(std::string_view text) {
    // Some editors begin a UTF-8 file with a byte order mark; it is no part of the method.
    if (text.starts_with(Utf8ByteOrderMark)) {
        text.remove_prefix(Utf8ByteOrderMark.size());
    }
    const std::vector<std::string_view> lines = SplitLines(text);
    if (lines.empty()) {
        return RequestTextError{"Error: Empty request"};
    }

    const std::string_view requestLine = TrimControls(lines[0]);
    const std::size_t blank = requestLine.find(' ');
    if (blank == std::string_view::npos) {
        return RequestTextError{"Error: First line must be \"METHOD URL\""};
    }
    ParsedRequest request;
    request.Method = ToUpperAscii(TrimControls(requestLine.substr(0, blank)));
    if (HasControl(request.Method)) {
        return BadWord("Method", 0, "control characters", request.Method);
    }
    request.Url = TrimControls(requestLine.substr(blank + 1));

    std::size_t index = 1;
    for (; index < lines.size() && !TrimControls(lines[index]).empty(); ++index) {
        const std::string_view line = lines[index];
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view name = TrimControls(line.substr(0, colon));
        if (HasBlankOrControl(name)) {
            return BadWord("Header name", index, "blanks or control characters", name);
        }
        request.Headers.SetHeader(name, TrimControls(line.substr(colon + 1)));
    }
    if (index < lines.size()) {
        ++index; // the separator
    }

    request.HasBody = index < lines.size();
    request.Body = JoinBody(lines, index);
    return request;
}
