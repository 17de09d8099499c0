#include "compare/comparisontext.h"

#include "format/responseformat.h"

#include <optional>

std::string TextForComparison(std::string_view head, std::string_view body) {
    std::optional<std::string> laidOut = FormatJsonBody(body);
    const std::string_view shownBody = laidOut ? std::string_view(*laidOut) : body;
    std::string text;
    text.reserve(head.size() + 2 + shownBody.size());
    text.append(head);
    // The body starts on a line of its own, whether or not the head ends its last line.
    if (!head.empty() && head.back() != '\n') {
        text.append("\r\n");
    }
    text.append(shownBody);
    return text;
}
