#include "echo/echoroutes.h"

#include "format/jsonbracketdepth.h"
#include "text/asciitext.h"
#include "text/percentencoding.h"
#include "text/utf8.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>

namespace {

using Json = nlohmann::ordered_json;

// The paths that echo a request of their own method.
constexpr std::string_view MethodPaths[][2] = {
    {"get", "GET"}, {"post", "POST"}, {"put", "PUT"}, {"patch", "PATCH"}, {"delete", "DELETE"}};

// Compact, with UTF-8 as it is; bytes that are not UTF-8 become U+FFFD, so the answer is valid
// JSON whatever a client sent. U+FFFD and DEL go out escaped, so they stay visible in a
// plain-text view of the answer; outside strings neither can occur, so escaping them is safe.
std::string JsonText(const Json& json) {
    constexpr std::string_view Replacement = "\xef\xbf\xbd";
    const std::string dumped = json.dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string text;
    text.reserve(dumped.size());
    std::size_t at = 0;
    for (std::size_t next; (next = dumped.find_first_of("\x7f\xef", at)) != std::string::npos;) {
        text.append(dumped, at, next - at);
        if (dumped[next] == '\x7f') {
            text.append("\\u007f");
            at = next + 1;
        } else if (dumped.compare(next, Replacement.size(), Replacement) == 0) {
            text.append("\\ufffd");
            at = next + Replacement.size();
        } else {
            text.push_back(dumped[next]);
            at = next + 1;
        }
    }
    text.append(dumped, at);
    return text;
}

EchoResponse JsonResponse(int status, std::string text) {
    EchoResponse response;
    response.Status = status;
    response.Headers.push_back({"Content-Type", "application/json"});
    response.Pieces.push_back(std::move(text) + "\n");
    return response;
}

EchoResponse JsonResponse(int status, const Json& json) {
    return JsonResponse(status, JsonText(json));
}

// Arrays and objects nest no deeper than this in a body echoed as JSON: the answer carries the
// body, and many readers of JSON recurse.
constexpr std::size_t MaxJsonDepth = 256;

bool NestsDeeperThan(std::string_view text, std::size_t limit) {
    JsonBracketDepth brackets;
    for (const char c : text) {
        if (brackets.Take(c) > limit) {
            return true;
        }
    }
    return false;
}

// Whether the body is exactly one JSON value, blanks around it allowed. The parser would take a
// NUL byte for the end of the text and skip a byte order mark; neither may go into the answer.
bool IsJsonDocument(std::string_view body) {
    return body.find('\0') == std::string_view::npos && !body.starts_with(Utf8ByteOrderMark) &&
           !NestsDeeperThan(body, MaxJsonDepth) && Json::accept(body.begin(), body.end());
}

std::vector<std::string_view> PathSegments(std::string_view path) {
    std::vector<std::string_view> segments;
    while (!path.empty()) {
        path.remove_prefix(1);
        const std::size_t slash = path.find('/');
        segments.push_back(path.substr(0, slash));
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash);
    }
    return segments;
}

// A decimal number from min to max, or nothing.
std::optional<int> Count(std::string_view text, int min, int max) {
    if (text.empty() || text.size() > 9 ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int value = std::stoi(std::string(text));
    return value >= min && value <= max ? std::optional<int>(value) : std::nullopt;
}

EchoResponse OutOfRange(std::string_view what, int min, int max) {
    return ErrorResponse(400, std::string(what) + " must be a whole number from " +
                                  std::to_string(min) + " to " + std::to_string(max) + ".");
}

// Values of a repeated name are kept together, in the order the names first appear.
template <typename Grouped>
Json GroupedObject(const std::vector<EchoField>& fields, Grouped sameName, bool valuesAsArray) {
    Json object = Json::object();
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool seen = std::any_of(fields.begin(), fields.begin() + static_cast<long>(i),
                                      [&](const EchoField& f) { return sameName(f, fields[i]); });
        if (seen) {
            continue;
        }
        std::vector<std::string_view> values;
        for (std::size_t j = i; j < fields.size(); ++j) {
            if (sameName(fields[j], fields[i])) {
                values.push_back(fields[j].Value);
            }
        }
        Json& member = object[fields[i].Name];
        if (values.size() == 1) {
            member = values.front();
        } else if (valuesAsArray) {
            member = values;
        } else {
            std::string joined;
            for (const std::string_view value : values) {
                joined.append(joined.empty() ? "" : ", ").append(value);
            }
            member = joined;
        }
    }
    return object;
}

Json Args(const EchoRequest& request) {
    return GroupedObject(
        ParseQuery(request.Query),
        [](const EchoField& a, const EchoField& b) { return a.Name == b.Name; }, true);
}

// Header names ignore letter case; repeated headers are joined as HTTP allows.
Json HeaderObject(const EchoRequest& request) {
    return GroupedObject(
        request.Headers,
        [](const EchoField& a, const EchoField& b) {
            return EqualsIgnoringAsciiCase(a.Name, b.Name);
        },
        false);
}

// The members every echo shares: method, path, args and headers.
void AddRequestMembers(Json& json, const EchoRequest& request) {
    json["method"] = request.Method;
    json["path"] = request.Path;
    json["args"] = Args(request);
    json["headers"] = HeaderObject(request);
}

EchoResponse Echo(const EchoRequest& request) {
    Json json = Json::object();
    AddRequestMembers(json, request);
    json["data"] = request.Body;
    json["json"] = nullptr;
    std::string text = JsonText(json);
    if (IsJsonDocument(request.Body)) {
        // The body replaces the null of the last member as sent, not parsed and written again,
        // so that its numbers keep every digit and its layout stays the client's.
        text.replace(text.rfind("null"), 4, request.Body);
    }
    return JsonResponse(200, std::move(text));
}

EchoResponse MethodEcho(const EchoRequest& request, std::string_view method) {
    const bool allowed = request.Method == method || (method == "GET" && request.Method == "HEAD");
    if (!allowed) {
        EchoResponse response =
            ErrorResponse(405, "This path answers " + std::string(method) + " only.");
        response.Headers.push_back({"Allow", method == "GET" ? "GET, HEAD" : std::string(method)});
        return response;
    }
    return Echo(request);
}

EchoResponse Redirect(int status, std::string location) {
    EchoResponse response;
    response.Status = status;
    response.Headers.push_back({"Location", std::move(location)});
    return response;
}

EchoResponse Headers(const EchoRequest& request) {
    return JsonResponse(200, Json::object({{"headers", HeaderObject(request)}}));
}

EchoResponse Status(std::string_view code) {
    const std::optional<int> status = Count(code, 200, 599);
    if (!status) {
        return OutOfRange("The status code", 200, 599);
    }
    if (*status == 204 || *status == 304) {
        EchoResponse response;
        response.Status = *status;
        return response;
    }
    return JsonResponse(*status, Json::object({{"status", *status}}));
}

EchoResponse RedirectTimes(std::string_view times) {
    const std::optional<int> n = Count(times, 1, MaxRedirects);
    if (!n) {
        return OutOfRange("The number of redirects", 1, MaxRedirects);
    }
    return Redirect(302, *n == 1 ? "/get" : "/redirect/" + std::to_string(*n - 1));
}

EchoResponse RedirectTo(const EchoRequest& request) {
    std::optional<std::string> url;
    std::string status = "302";
    for (const EchoField& field : ParseQuery(request.Query)) {
        if (field.Name == "url") {
            url = field.Value;
        } else if (field.Name == "status" || field.Name == "status_code") {
            status = field.Value;
        }
    }
    if (!url || url->empty()) {
        return ErrorResponse(400, "Give the target as ?url=...");
    }
    // A decoded line break would end the Location header and start one of the client's own.
    if (std::ranges::any_of(*url, [](char c) { return IsBlankOrControl(c) || c == 0x7F; })) {
        return ErrorResponse(400, "The url must not hold blanks or control characters.");
    }
    const std::optional<int> code = Count(status, 300, 399);
    if (!code) {
        return OutOfRange("The status", 300, 399);
    }
    return Redirect(*code, *url);
}

// The octets RFC cookies allow in a value: no blanks, quotes, commas, semicolons or backslashes.
bool IsCookieValue(std::string_view value) {
    return std::ranges::all_of(value, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x21 && u <= 0x7E && c != '"' && c != ',' && c != ';' && c != '\\';
    });
}

bool IsCookieName(std::string_view name) {
    return !name.empty() && IsCookieValue(name) && name.find('=') == std::string_view::npos;
}

EchoResponse SetCookies(const EchoRequest& request) {
    EchoResponse response = Redirect(302, "/cookies");
    for (const EchoField& field : ParseQuery(request.Query)) {
        if (!IsCookieName(field.Name) || !IsCookieValue(field.Value)) {
            return ErrorResponse(400, "Cookie names and values must be printable, without "
                                      "blanks, quotes, commas, semicolons or backslashes.");
        }
        response.Headers.push_back({"Set-Cookie", field.Name + "=" + field.Value + "; Path=/"});
    }
    return response;
}

EchoResponse Cookies(const EchoRequest& request) {
    std::vector<EchoField> cookies;
    for (const EchoField& header : request.Headers) {
        if (!EqualsIgnoringAsciiCase(header.Name, "Cookie")) {
            continue;
        }
        std::string_view rest = header.Value;
        while (!rest.empty()) {
            const std::size_t semicolon = rest.find(';');
            const std::string_view pair = TrimControls(rest.substr(0, semicolon));
            rest.remove_prefix(semicolon == std::string_view::npos ? rest.size() : semicolon + 1);
            const std::size_t equals = pair.find('=');
            if (pair.empty()) {
                continue;
            }
            const std::string name(pair.substr(0, equals));
            const std::string value(equals == std::string_view::npos ? ""
                                                                     : pair.substr(equals + 1));
            // A later cookie of the same name wins, as in a browser's cookie store.
            const auto known = std::ranges::find_if(
                cookies, [&](const EchoField& cookie) { return cookie.Name == name; });
            if (known == cookies.end()) {
                cookies.push_back({name, value});
            } else {
                known->Value = value;
            }
        }
    }
    Json object = Json::object();
    for (const EchoField& cookie : cookies) {
        object[cookie.Name] = cookie.Value;
    }
    return JsonResponse(200, Json::object({{"cookies", object}}));
}

std::optional<std::string> DecodeBase64(std::string_view text) {
    constexpr std::string_view Alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    std::string decoded;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t value = Alphabet.find(c);
        if (value == std::string_view::npos) {
            return std::nullopt;
        }
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded.push_back(static_cast<char>((bits >> count) & 0xFF));
        }
    }
    return decoded;
}

// The credentials after "Scheme " in the Authorization header, scheme letter case ignored.
std::optional<std::string_view> Credentials(const EchoRequest& request, std::string_view scheme) {
    const std::string* header = request.Header("Authorization");
    if (header == nullptr || header->size() <= scheme.size() ||
        !EqualsIgnoringAsciiCase(std::string_view(*header).substr(0, scheme.size()), scheme) ||
        (*header)[scheme.size()] != ' ') {
        return std::nullopt;
    }
    return TrimControls(std::string_view(*header).substr(scheme.size() + 1));
}

EchoResponse Unauthorized(std::string challenge) {
    EchoResponse response = JsonResponse(401, Json::object({{"authenticated", false}}));
    response.Headers.push_back({"WWW-Authenticate", std::move(challenge)});
    return response;
}

EchoResponse BasicAuth(const EchoRequest& request, std::string_view user,
                       std::string_view password) {
    const std::string expected =
        PercentDecoded(user, false) + ":" + PercentDecoded(password, false);
    const std::optional<std::string_view> credentials = Credentials(request, "Basic");
    const std::optional<std::string> given =
        credentials ? DecodeBase64(*credentials) : std::nullopt;
    if (!given || *given != expected) {
        return Unauthorized("Basic realm=\"korvane-echo\"");
    }
    return JsonResponse(
        200, Json::object({{"authenticated", true}, {"user", PercentDecoded(user, false)}}));
}

EchoResponse Bearer(const EchoRequest& request) {
    const std::optional<std::string_view> token = Credentials(request, "Bearer");
    if (!token || token->empty()) {
        return Unauthorized("Bearer");
    }
    return JsonResponse(200, Json::object({{"authenticated", true}, {"token", *token}}));
}

EchoResponse SampleDocument() {
    const Json books = Json::array({
        Json::object({{"id", 1},
                      {"title", "A Walk Through HTTP"},
                      {"year", 2019},
                      {"tags", Json::array({"http", "basics"})},
                      {"price", 19.99}}),
        Json::object({{"id", 2},
                      {"title", "Headers, Bodies and You"},
                      {"year", 2022},
                      {"tags", Json::array({"json"})},
                      {"price", nullptr}}),
    });
    const Json library =
        Json::object({{"name", "Korvane sample shelf"}, {"open", true}, {"books", books}});
    return JsonResponse(200, Json::object({{"library", library}}));
}

EchoResponse Bytes(std::string_view size) {
    const std::optional<int> n = Count(size, 0, MaxBytes);
    if (!n) {
        return OutOfRange("The number of bytes", 0, MaxBytes);
    }
    // Seeded by the size, so that the same request always gets the same bytes.
    std::minstd_rand generator(static_cast<unsigned>(*n) + 1);
    std::string bytes(static_cast<std::size_t>(*n), '\0');
    std::ranges::generate(bytes, [&] { return static_cast<char>(generator() & 0xFF); });
    EchoResponse response;
    response.Headers.push_back({"Content-Type", "application/octet-stream"});
    response.Pieces.push_back(std::move(bytes));
    return response;
}

EchoResponse Delay(const EchoRequest& request, std::string_view seconds) {
    const std::optional<int> delay = Count(seconds, 0, MaxDelaySeconds);
    if (!delay) {
        return OutOfRange("The delay in seconds", 0, MaxDelaySeconds);
    }
    EchoResponse response = Echo(request);
    response.DelaySeconds = *delay;
    return response;
}

EchoResponse Stream(const EchoRequest& request, std::string_view lines) {
    const std::optional<int> n = Count(lines, 1, MaxPieces);
    if (!n) {
        return OutOfRange("The number of lines", 1, MaxPieces);
    }
    EchoResponse response;
    response.Headers.push_back({"Content-Type", "application/x-ndjson"});
    response.Chunked = true;
    for (int id = 0; id < *n; ++id) {
        Json json = Json::object({{"id", id}});
        AddRequestMembers(json, request);
        response.Pieces.push_back(JsonText(json) + "\n");
    }
    return response;
}

EchoResponse Chunks(std::string_view count) {
    const std::optional<int> n = Count(count, 1, MaxPieces);
    if (!n) {
        return OutOfRange("The number of chunks", 1, MaxPieces);
    }
    EchoResponse response;
    response.Headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
    response.Chunked = true;
    for (int i = 1; i <= *n; ++i) {
        response.Pieces.push_back("chunk " + std::to_string(i) + " of " + std::to_string(*n) +
                                  "\n");
    }
    return response;
}

struct Reason {
    int Status;
    const char* Phrase;
};

constexpr Reason Reasons[] = {
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {204, "No Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {408, "Request Timeout"},
    {413, "Content Too Large"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {429, "Too Many Requests"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
};

const char* ReasonPhrase(int status) {
    const auto known = std::ranges::find(Reasons, status, &Reason::Status);
    if (known != std::end(Reasons)) {
        return known->Phrase;
    }
    constexpr const char* Classes[] = {"Informational", "Success", "Redirection", "Client Error",
                                       "Server Error"};
    return Classes[std::clamp(status / 100, 1, 5) - 1];
}

} // namespace

EchoResponse ErrorResponse(int status, std::string_view message) {
    return JsonResponse(status, Json::object({{"error", message}, {"status", status}}));
}

EchoResponse AnswerRequest(const EchoRequest& request) {
    const std::vector<std::string_view> segments = PathSegments(request.Path);
    const std::string_view first = segments.empty() ? "" : segments.front();
    const std::string_view second = segments.size() > 1 ? segments[1] : "";
    switch (segments.size()) {
    case 1:
        for (const auto& [path, method] : MethodPaths) {
            if (first == path) {
                return MethodEcho(request, method);
            }
        }
        if (first == "headers") {
            return Headers(request);
        }
        if (first == "redirect-to") {
            return RedirectTo(request);
        }
        if (first == "cookies") {
            return Cookies(request);
        }
        if (first == "bearer") {
            return Bearer(request);
        }
        if (first == "json") {
            return SampleDocument();
        }
        break;
    case 2:
        if (first == "status") {
            return Status(second);
        }
        if (first == "redirect") {
            return RedirectTimes(second);
        }
        if (first == "cookies" && second == "set") {
            return SetCookies(request);
        }
        if (first == "bytes") {
            return Bytes(second);
        }
        if (first == "delay") {
            return Delay(request, second);
        }
        if (first == "stream") {
            return Stream(request, second);
        }
        if (first == "chunked") {
            return Chunks(second);
        }
        break;
    case 3:
        if (first == "basic-auth") {
            return BasicAuth(request, second, segments[2]);
        }
        break;
    default:
        break;
    }
    return ErrorResponse(404, "No such path: " + request.Path);
}

bool SendsBody(std::string_view method, int status) {
    return method != "HEAD" && status != 204 && status != 304;
}

std::string ResponseHead(const EchoResponse& response, bool bodyIsSent, bool closes) {
    char statusLine[64];
    std::snprintf(statusLine, sizeof statusLine, "HTTP/1.1 %d %s\r\n", response.Status,
                  ReasonPhrase(response.Status));
    std::string head = statusLine;
    for (const EchoField& field : response.Headers) {
        head.append(field.Name).append(": ").append(field.Value).append("\r\n");
    }
    if (response.Chunked) {
        head.append("Transfer-Encoding: chunked\r\n");
    } else if (bodyIsSent || response.Status != 204) {
        std::size_t length = 0;
        for (const std::string& piece : response.Pieces) {
            length += piece.size();
        }
        head.append("Content-Length: ").append(std::to_string(length)).append("\r\n");
    }
    head.append("Server: korvane-echo\r\n");
    if (closes) {
        head.append("Connection: close\r\n");
    }
    head.append("\r\n");
    return head;
}

std::string BodyBytes(const EchoResponse& response) {
    std::string bytes;
    for (const std::string& piece : response.Pieces) {
        if (response.Chunked) {
            char size[24];
            std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
            bytes.append(size).append(piece).append("\r\n");
        } else {
            bytes.append(piece);
        }
    }
    if (response.Chunked) {
        bytes.append("0\r\n\r\n");
    }
    return bytes;
}
