#include "import/postmanurl.h"

#include <algorithm>
#include <string_view>

namespace {

// The entries of a list joined by `separator`; a v2.1 path segment may be an object with a "value".
std::string Joined(const PostmanJson& parts, std::string_view separator) {
    if (!parts.is_array()) {
        return PostmanText(parts);
    }
    std::string joined;
    for (const PostmanJson& part : parts) {
        joined.append(joined.empty() ? "" : separator)
            .append(part.is_object() ? PostmanText(PostmanField(part, "value"))
                                     : PostmanText(part));
    }
    return joined;
}

std::string QueryOf(const PostmanJson& query) {
    std::string text;
    if (!query.is_array()) {
        return text;
    }
    for (const PostmanJson& parameter : query) {
        if (PostmanDisabled(parameter)) {
            continue;
        }
        text.append(text.empty() ? "?" : "&").append(PostmanText(PostmanField(parameter, "key")));
        const PostmanJson& value = PostmanField(parameter, "value");
        if (!value.is_null()) {
            text.append("=").append(PostmanText(value));
        }
    }
    return text;
}

std::string UrlFromPieces(const PostmanJson& url) {
    std::string text;
    const std::string protocol = PostmanText(PostmanField(url, "protocol"));
    if (!protocol.empty()) {
        text.append(protocol).append("://");
    }
    text.append(Joined(PostmanField(url, "host"), "."));
    const std::string port = PostmanText(PostmanField(url, "port"));
    if (!port.empty()) {
        text.append(":").append(port);
    }
    const std::string path = Joined(PostmanField(url, "path"), "/");
    if (!path.empty()) {
        text.append(path.starts_with('/') ? "" : "/").append(path);
    }
    text.append(QueryOf(PostmanField(url, "query")));
    const std::string hash = PostmanText(PostmanField(url, "hash"));
    if (!hash.empty()) {
        text.append("#").append(hash);
    }
    return text;
}

// Where the path starts: at the first '/' after the scheme's "://", or after the host (or the
// placeholder standing for it) when there is no scheme.
std::size_t PathStart(std::string_view url) {
    const std::size_t scheme = url.find("://");
    return url.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
}

// The URL with each path segment ":name" written as "{{name}}"; the names go to `names`.
std::string WithPathPlaceholders(std::string_view url, std::vector<std::string>& names) {
    const std::size_t start = PathStart(url);
    if (start == std::string_view::npos) {
        return std::string(url);
    }
    const std::size_t end = std::min(url.find_first_of("?#", start), url.size());
    std::string text(url.substr(0, start));
    for (std::size_t at = start; at < end;) {
        const std::size_t next = std::min(url.find('/', at + 1), end);
        const std::string_view segment = url.substr(at + 1, next - at - 1);
        if (segment.size() > 1 && segment.front() == ':') {
            names.emplace_back(segment.substr(1));
            text.append("/{{").append(segment.substr(1)).append("}}");
        } else {
            text.append(url.substr(at, next - at));
        }
        at = next;
    }
    return text.append(url.substr(end));
}

void NoteDisabledQuery(const PostmanJson& query, const std::string& where,
                       std::vector<ImportNote>& notes) {
    if (!query.is_array()) {
        return;
    }
    for (const PostmanJson& parameter : query) {
        if (PostmanDisabled(parameter)) {
            notes.push_back({where, std::string("disabled query parameter \"")
                                        .append(PostmanText(PostmanField(parameter, "key")))
                                        .append("\" left out")});
        }
    }
}

} // namespace

PostmanUrl ConvertPostmanUrl(const PostmanJson& url, const std::string& where,
                             std::vector<ImportNote>& notes) {
    const std::string raw = PostmanText(url.is_object() ? PostmanField(url, "raw") : url);
    const std::string written = raw.empty() && url.is_object() ? UrlFromPieces(url) : raw;
    if (written.empty()) {
        notes.push_back({where, "the request has no URL"});
    }
    NoteDisabledQuery(PostmanField(url, "query"), where, notes);

    PostmanUrl converted;
    std::vector<std::string> names;
    converted.Url = OnOneLine(WithPathPlaceholders(written, names), where + ": URL", notes);
    const auto given = PostmanKeyValues(PostmanField(url, "variable"));
    for (const std::string& name : names) {
        for (const auto& [key, value] : given) {
            if (key == name && !value.empty()) {
                converted.PathVariables.emplace_back(key, value);
                break;
            }
        }
    }
    return converted;
}
