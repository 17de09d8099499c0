#include "import/requestfiletext.h"

#include "text/asciitext.h"
#include "text/percentencoding.h"

#include <nlohmann/json.hpp>

namespace {

constexpr std::string_view LineEnd = "\r\n";

// Each line of the text after the prefix.
void AppendLines(std::string& text, std::string_view prefix, std::string_view lines) {
    while (!lines.empty()) {
        const std::size_t end = lines.find('\n');
        std::string_view line = lines.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        text.append(prefix).append(line).append(LineEnd);
        lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
    }
}

} // namespace

std::string RequestFileText(const RequestFileParts& request) {
    std::string text;
    AppendLines(text, "# ", request.Description);
    for (const auto& [name, value] : request.Variables) {
        text.append("@").append(name).append(" = ").append(value).append(LineEnd);
    }
    for (const std::string& line : request.CommentLines) {
        AppendLines(text, "# ", line);
    }
    text.append("### ").append(request.Name).append(LineEnd);
    text.append(request.Method).append(" ").append(request.Url).append(LineEnd);
    for (const RequestFileParts::Header& header : request.Headers) {
        text.append(header.Enabled ? "" : "# ")
            .append(header.Name)
            .append(": ")
            .append(header.Value)
            .append(LineEnd);
    }
    if (!request.Body.empty()) {
        text.append(LineEnd);
        AppendLines(text, "", request.Body);
    }
    return text;
}

RequestFileParts::Header* EnabledHeader(RequestFileParts& request, std::string_view name) {
    for (RequestFileParts::Header& header : request.Headers) {
        if (header.Enabled && EqualsIgnoringAsciiCase(header.Name, name)) {
            return &header;
        }
    }
    return nullptr;
}

void ReplaceHeaders(RequestFileParts& request, const std::string& name, const std::string& value) {
    std::erase_if(request.Headers, [&name](const RequestFileParts::Header& header) {
        return EqualsIgnoringAsciiCase(header.Name, name);
    });
    request.Headers.push_back({name, value});
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsMediaType(std::string_view contentType, std::string_view type) {
    const std::string_view media = TrimControls(contentType.substr(0, contentType.find(';')));
    return EqualsIgnoringAsciiCase(media, type);
}

std::string PercentEncodeOutsidePlaceholders(std::string_view text) {
    std::string encoded;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find("{{", at);
        const std::size_t close = open == std::string_view::npos ? open : text.find("}}", open + 2);
        if (close == std::string_view::npos) {
            break;
        }
        encoded.append(PercentEncoded(text.substr(at, open - at)))
            .append(text.substr(open, close + 2 - open));
        at = close + 2;
    }
    return encoded.append(PercentEncoded(text.substr(at)));
}

std::string UrlEncodedBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        body.append(body.empty() ? "" : "&")
            .append(PercentEncoded(name))
            .append("=")
            .append(PercentEncoded(value));
    }
    return body;
}

std::string MultipartContentType() {
    return std::string("multipart/form-data; boundary=").append(FormBoundary);
}

std::string MultipartBody(const std::vector<MultipartField>& parts) {
    std::string body;
    for (const MultipartField& part : parts) {
        body.append("--").append(FormBoundary).append(LineEnd);
        body.append("Content-Disposition: form-data; name=\"").append(part.Name).append("\"");
        if (part.IsFile) {
            body.append("; filename=\"").append(part.FileName).append("\"");
        }
        body.append(LineEnd);
        if (!part.ContentType.empty()) {
            body.append("Content-Type: ").append(part.ContentType).append(LineEnd);
        }
        body.append(LineEnd);
        body.append(part.IsFile ? "< " : "").append(part.Value).append(LineEnd);
    }
    return body.append("--").append(FormBoundary).append("--").append(LineEnd);
}

std::string GraphQlBody(std::string_view query, std::string_view variablesJson) {
    nlohmann::ordered_json body;
    body["query"] = query;
    if (!variablesJson.empty()) {
        body["variables"] = nlohmann::ordered_json::parse(variablesJson);
    }
    return body.dump();
}
