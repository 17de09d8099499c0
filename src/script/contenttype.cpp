#include "script/contenttype.h"

#include "request/headerlist.h"
#include "text/asciitext.h"

#include <algorithm>

namespace {

// The text up to the next ";" of `rest`, trimmed; `rest` keeps what follows it.
std::string_view NextPart(std::string_view& rest) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::string_view part = TrimControls(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return part;
}

std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

} // namespace

ContentType ContentTypeOf(const std::vector<std::string>& headerLines) {
    const auto line = std::find_if(headerLines.begin(), headerLines.end(), [](const auto& line) {
        return IsHeaderNamed(line, "Content-Type");
    });
    if (line == headerLines.end()) {
        return {};
    }
    std::string_view rest = std::string_view(*line).substr(line->find(':') + 1);
    ContentType type{.MimeType = std::string(NextPart(rest)), .Charset = {}};
    while (!rest.empty()) {
        const std::string_view parameter = NextPart(rest);
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            EqualsIgnoringAsciiCase(TrimControls(parameter.substr(0, equals)), "charset")) {
            type.Charset = Unquoted(TrimControls(parameter.substr(equals + 1)));
        }
    }
    return type;
}

bool IsJsonMimeType(std::string_view mimeType) {
    return EqualsIgnoringAsciiCase(mimeType, "application/json") ||
           EndsWithIgnoringAsciiCase(mimeType, "+json");
}
