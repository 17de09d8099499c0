#include "request/requesttext.h"

#include "text/asciitext.h"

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

} // namespace

std::variant<ParsedRequest, RequestTextError> ParseRequestText(std::string_view text) {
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
    request.Url = TrimControls(requestLine.substr(blank + 1));

    std::size_t index = 1;
    for (; index < lines.size() && !TrimControls(lines[index]).empty(); ++index) {
        const std::string_view line = lines[index];
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            request.Headers.SetHeader(TrimControls(line.substr(0, colon)),
                                      TrimControls(line.substr(colon + 1)));
        }
    }
    if (index < lines.size()) {
        ++index; // the separator
    }

    request.HasBody = index < lines.size();
    request.Body = JoinBody(lines, index);
    return request;
}
