#include "echo/echorequest.h"

#include "text/asciitext.h"
#include "text/percentencoding.h"

#include <algorithm>

namespace {

// The characters of a method or a header name.
bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

EchoHead Refuse(int status, std::string problem) {
    EchoHead head;
    head.ErrorStatus = status;
    head.Problem = std::move(problem);
    return head;
}

// The lines of the head, each without its CR LF or LF.
std::vector<std::string_view> HeadLines(std::string_view head) {
    std::vector<std::string_view> lines;
    while (!head.empty()) {
        const std::size_t end = head.find('\n');
        std::string_view line = head.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    }
    return lines;
}

// Adds the elements of a comma-separated header value, without blanks around them; empty
// ones, which senders may leave in a list, are skipped.
void AppendListElements(std::string_view value, std::vector<std::string_view>& elements) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view element = TrimBlanks(value.substr(0, comma));
        value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
        if (!element.empty()) {
            elements.push_back(element);
        }
    }
}

} // namespace

bool IsToken(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, IsTokenChar);
}

bool HasControl(std::string_view text) {
    return std::ranges::any_of(text, [](char c) {
        return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F;
    });
}

const std::string* EchoRequest::Header(std::string_view name) const {
    const auto found = std::ranges::find_if(
        Headers, [&](const EchoField& field) { return EqualsIgnoringAsciiCase(field.Name, name); });
    return found == Headers.end() ? nullptr : &found->Value;
}

std::size_t FindHeadEnd(std::string_view received) {
    const std::size_t crlf = received.find("\r\n\r\n");
    const std::size_t lf = received.find("\n\n");
    if (crlf == std::string_view::npos && lf == std::string_view::npos) {
        return std::string_view::npos;
    }
    if (lf == std::string_view::npos || (crlf != std::string_view::npos && crlf < lf)) {
        return crlf + 4;
    }
    return lf + 2;
}

EchoHead ParseRequestHead(std::string_view head, std::size_t maxBody, EchoRequest& request) {
    const std::vector<std::string_view> lines = HeadLines(head);
    if (lines.empty()) {
        return Refuse(400, "The request line is missing.");
    }
    const std::string_view line = lines.front();
    const std::size_t firstSpace = line.find(' ');
    const std::size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string_view::npos || firstSpace == lastSpace) {
        return Refuse(400, "The request line must be: method, target and version.");
    }
    const std::string_view method = line.substr(0, firstSpace);
    const std::string_view target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    const std::string_view version = line.substr(lastSpace + 1);
    if (!IsToken(method)) {
        return Refuse(400, "The method is not a valid token.");
    }
    if (target.empty() || target.front() != '/' ||
        std::ranges::any_of(target, [](char c) { return IsBlankOrControl(c) || c == 0x7F; })) {
        return Refuse(400, "The target must be a path starting with \"/\".");
    }
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return Refuse(version.starts_with("HTTP/") ? 505 : 400,
                      "Only HTTP/1.0 and HTTP/1.1 are served.");
    }
    request.Method = method;
    const std::size_t question = target.find('?');
    request.Path = target.substr(0, question);
    request.Query = question == std::string_view::npos ? "" : target.substr(question + 1);

    EchoHead result;
    bool hasLength = false;
    bool hasCodings = false;
    std::vector<std::string_view> codings;
    std::vector<std::string_view> connectionOptions;
    int hosts = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string_view field = lines[i];
        if (field.empty()) {
            continue;
        }
        const std::size_t colon = field.find(':');
        const std::string_view name = field.substr(0, std::min(colon, field.size()));
        if (colon == std::string_view::npos || !IsToken(name)) {
            return Refuse(400, "A header line must be \"Name: value\".");
        }
        const std::string_view value = TrimBlanks(field.substr(colon + 1));
        if (HasControl(value)) {
            return Refuse(400, "A header value holds a control character.");
        }
        if (EqualsIgnoringAsciiCase(name, "Content-Length")) {
            if (value.empty() || value.size() > 18 ||
                !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
                return Refuse(400, "Content-Length must be a number.");
            }
            const std::size_t length = std::stoull(std::string(value));
            if (hasLength && length != result.BodyLength) {
                return Refuse(400, "Content-Length is given twice with different values.");
            }
            hasLength = true;
            result.BodyLength = length;
        } else if (EqualsIgnoringAsciiCase(name, "Transfer-Encoding")) {
            hasCodings = true;
            AppendListElements(value, codings);
        } else if (EqualsIgnoringAsciiCase(name, "Connection")) {
            AppendListElements(value, connectionOptions);
        } else if (EqualsIgnoringAsciiCase(name, "Host")) {
            ++hosts;
        } else if (EqualsIgnoringAsciiCase(name, "Expect")) {
            if (!EqualsIgnoringAsciiCase(value, "100-continue")) {
                return Refuse(417, "Only \"Expect: 100-continue\" is understood.");
            }
            result.ExpectsContinue = true;
        }
        request.Headers.push_back({std::string(name), std::string(value)});
    }
    if (hosts > 1 || (hosts == 0 && version == "HTTP/1.1")) {
        return Refuse(400, "An HTTP/1.1 request needs exactly one Host header.");
    }
    if (hasCodings) {
        // Framing that two parties could read in two ways is refused, not guessed at.
        if (hasLength) {
            return Refuse(400, "Send Content-Length or Transfer-Encoding, not both.");
        }
        if (version != "HTTP/1.1") {
            return Refuse(400, "Transfer-Encoding needs HTTP/1.1.");
        }
        const auto isChunked = [](std::string_view coding) {
            return EqualsIgnoringAsciiCase(coding, "chunked");
        };
        if (codings.empty() || !isChunked(codings.back()) ||
            std::ranges::count_if(codings, isChunked) > 1) {
            return Refuse(400, "The last transfer coding must be \"chunked\", and only the last.");
        }
        if (codings.size() > 1) {
            return Refuse(501, "Only the chunked transfer coding is served.");
        }
        result.Chunked = true;
    }
    if (result.BodyLength > maxBody) {
        return Refuse(413, "The body is larger than " + std::to_string(maxBody) + " bytes.");
    }
    result.ExpectsContinue = result.ExpectsContinue && (result.BodyLength > 0 || result.Chunked);
    result.KeepAlive = version == "HTTP/1.1" &&
                       std::ranges::none_of(connectionOptions, [](std::string_view option) {
                           return EqualsIgnoringAsciiCase(option, "close");
                       });
    return result;
}

std::vector<EchoField> ParseQuery(std::string_view query) {
    std::vector<EchoField> fields;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        fields.push_back({PercentDecoded(pair.substr(0, equals), true),
                          equals == std::string_view::npos
                              ? std::string()
                              : PercentDecoded(pair.substr(equals + 1), true)});
    }
    return fields;
}
