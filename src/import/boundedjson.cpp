#include "import/boundedjson.h"

#include "format/jsonbracketdepth.h"
#include "text/failure.h"

#include <algorithm>
#include <new>
#include <string>

std::optional<std::size_t> OffsetDeeperThan(std::string_view json, std::size_t limit) {
    JsonBracketDepth brackets;
    for (std::size_t at = 0; at < json.size(); ++at) {
        if (brackets.Take(json[at]) > limit) {
            return at;
        }
    }
    return std::nullopt;
}

std::size_t LineAtOffset(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, offset);
    return 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
}

nlohmann::ordered_json ParseBoundedJson(std::string_view text, std::string_view source) {
    if (const auto deep = OffsetDeeperThan(text, MaxImportNesting)) {
        throw Failure(std::string(source)
                          .append(": lists and objects nested deeper than ")
                          .append(std::to_string(MaxImportNesting))
                          .append(" levels, at line ")
                          .append(std::to_string(LineAtOffset(text, *deep))));
    }
    try {
        return nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::parse_error& error) {
        // The library's message starts with its own error code in brackets.
        const std::string what = error.what();
        const std::size_t codeEnd = what.find("] ");
        throw Failure(std::string(source)
                          .append(" is not valid JSON: ")
                          .append(codeEnd == std::string::npos ? what : what.substr(codeEnd + 2)));
    } catch (const std::bad_alloc&) {
        throw Failure(std::string(source).append(" is too large to read"));
    }
}
