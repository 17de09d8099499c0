#include "curl/curlcommand.h"

#include "curl/curlform.h"
#include "request/base64.h"
#include "request/requestbytes.h"
#include "request/url.h"
#include "text/asciitext.h"
#include "text/hexdigit.h"
#include "text/percentencoding.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace {

// ---- Request to command

// The POSIX way: inside single quotes every byte stands for itself, and a quote is closed,
// written escaped and opened again.
std::string Quoted(std::string_view value) {
    std::string quoted = "'";
    for (const char c : value) {
        quoted.append(c == '\'' ? std::string_view("'\\''") : std::string_view(&c, 1));
    }
    quoted.push_back('\'');
    return quoted;
}

bool HasDotSegment(std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// ---- Command to words

struct Words {
    std::vector<std::string> List;
    // What follows an operator that ends the command, trimmed.
    std::string Rest;
};

bool IsLineBreakAt(std::string_view text, std::size_t at) {
    return at < text.size() && (text[at] == '\n' || text[at] == '\r');
}

// The length of the line break at `at`: CR LF, LF or CR.
std::size_t LineBreakLength(std::string_view text, std::size_t at) {
    return text.substr(at, 2) == "\r\n" ? 2 : 1;
}

int DigitValue(char c, int base) {
    const int value = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : 99;
    return value < base ? value : -1;
}

// Reads up to `most` digits of `base` at `at`; nullopt when there is none.
std::optional<unsigned long> ReadNumber(std::string_view text, std::size_t& at, int base,
                                        std::size_t most) {
    unsigned long value = 0;
    std::size_t count = 0;
    for (; count < most && at < text.size() && DigitValue(text[at], base) >= 0; ++count, ++at) {
        value = value * static_cast<unsigned long>(base) +
                static_cast<unsigned long>(DigitValue(text[at], base));
    }
    return count == 0 ? std::nullopt : std::optional<unsigned long>(value);
}

// The body of $'...' from `at` (after the opening quote) to its closing quote, which `at` ends
// on; nullopt when it is not closed.
std::optional<std::string> AnsiCQuoted(std::string_view text, std::size_t& at) {
    static constexpr std::string_view Plain = "ntrabefvE\\'\"?";
    static constexpr std::string_view Meant = "\n\t\r\a\b\x1b\f\v\x1b\\'\"?";
    std::string out;
    while (at < text.size() && text[at] != '\'') {
        if (text[at] != '\\' || at + 1 >= text.size()) {
            out.push_back(text[at++]);
            continue;
        }
        const char escape = text[at + 1];
        at += 2;
        std::optional<unsigned long> code;
        if (escape == 'x') {
            code = ReadNumber(text, at, 16, 2);
        } else if (escape == 'u' || escape == 'U') {
            if (const auto unicode = ReadNumber(text, at, 16, escape == 'u' ? 4 : 8)) {
                char bytes[4];
                out.append(bytes, EncodeUtf8(static_cast<char32_t>(*unicode), bytes));
                continue;
            }
        } else if (DigitValue(escape, 8) >= 0) {
            --at;
            code = ReadNumber(text, at, 8, 3);
        } else if (const std::size_t known = Plain.find(escape); known != std::string_view::npos) {
            out.push_back(Meant[known]);
            continue;
        }
        if (code) {
            out.push_back(static_cast<char>(*code & 0xFF));
        } else {
            out.push_back('\\');
            out.push_back(escape);
        }
    }
    if (at >= text.size()) {
        return std::nullopt;
    }
    return out;
}

// The body of "..." from `at` (after the opening quote) to its closing quote, which `at` ends
// on; nullopt when it is not closed. A backslash escapes only $ ` " \ and the line break.
std::optional<std::string> DoubleQuoted(std::string_view text, std::size_t& at) {
    static constexpr std::string_view Escapable = "$`\"\\";
    std::string out;
    while (at < text.size() && text[at] != '"') {
        if (text[at] == '\\' && IsLineBreakAt(text, at + 1)) {
            at += 1 + LineBreakLength(text, at + 1);
        } else if (text[at] == '\\' && at + 1 < text.size() &&
                   Escapable.find(text[at + 1]) != std::string_view::npos) {
            out.push_back(text[at + 1]);
            at += 2;
        } else {
            out.push_back(text[at++]);
        }
    }
    if (at >= text.size()) {
        return std::nullopt;
    }
    return out;
}

const CurlImportError UnclosedQuoteError{"Error: A quote in the curl command is not closed"};

std::variant<Words, CurlImportError> SplitWords(std::string_view text) {
    static constexpr std::string_view Operators = "|;&<>()";
    Words words;
    std::string word;
    bool inWord = false;
    const auto endWord = [&] {
        if (inWord) {
            words.List.push_back(std::move(word));
            word.clear();
            inWord = false;
        }
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '\\' && IsLineBreakAt(text, at + 1)) {
            at += 1 + LineBreakLength(text, at + 1);
        } else if (c == '\\') {
            if (at + 1 < text.size()) {
                word.push_back(text[at + 1]);
            }
            inWord = true;
            at += 2;
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            endWord();
            ++at;
        } else if (c == '#' && !inWord) {
            while (at < text.size() && !IsLineBreakAt(text, at)) {
                ++at;
            }
        } else if (Operators.find(c) != std::string_view::npos) {
            endWord();
            words.Rest = TrimControls(text.substr(at));
            break;
        } else if (c == '\'' || c == '"' ||
                   (c == '$' && at + 1 < text.size() &&
                    (text[at + 1] == '\'' || text[at + 1] == '"'))) {
            const bool ansiC = c == '$' && text[at + 1] == '\'';
            const bool doubled = c == '"' || (c == '$' && text[at + 1] == '"');
            at += c == '$' ? 2 : 1;
            std::optional<std::string> quoted;
            if (ansiC) {
                quoted = AnsiCQuoted(text, at);
            } else if (doubled) {
                quoted = DoubleQuoted(text, at);
            } else if (const std::size_t close = text.find('\'', at);
                       close != std::string_view::npos) {
                quoted = std::string(text.substr(at, close - at));
                at = close;
            }
            if (!quoted) {
                return UnclosedQuoteError;
            }
            word.append(*quoted);
            inWord = true;
            ++at; // the closing quote
        } else {
            word.push_back(c);
            inWord = true;
            ++at;
        }
    }
    endWord();
    return words;
}

// ---- Words to request

enum class Kind {
    Method,
    Header,
    Data,
    DataRaw,
    DataBinary,
    DataUrlencode,
    Json,
    Form,
    FormString,
    User,
    Bearer,
    Cookie,
    UserAgent,
    Referer,
    Get,
    Head,
    Url,
    // Changes nothing that request text holds.
    Drop,
    // Changes what curl does in a way request text cannot hold; listed with its value.
    IgnoreWithValue,
};

struct OptionInfo {
    std::string_view Long;
    char Short;
    Kind What;
};

constexpr std::array KnownOptions = {
    OptionInfo{"request", 'X', Kind::Method},
    OptionInfo{"header", 'H', Kind::Header},
    OptionInfo{"data", 'd', Kind::Data},
    OptionInfo{"data-ascii", 0, Kind::Data},
    OptionInfo{"data-raw", 0, Kind::DataRaw},
    OptionInfo{"data-binary", 0, Kind::DataBinary},
    OptionInfo{"data-urlencode", 0, Kind::DataUrlencode},
    OptionInfo{"json", 0, Kind::Json},
    OptionInfo{"form", 'F', Kind::Form},
    OptionInfo{"form-string", 0, Kind::FormString},
    OptionInfo{"user", 'u', Kind::User},
    OptionInfo{"oauth2-bearer", 0, Kind::Bearer},
    OptionInfo{"cookie", 'b', Kind::Cookie},
    OptionInfo{"user-agent", 'A', Kind::UserAgent},
    OptionInfo{"referer", 'e', Kind::Referer},
    OptionInfo{"get", 'G', Kind::Get},
    OptionInfo{"head", 'I', Kind::Head},
    OptionInfo{"url", 0, Kind::Url},
    OptionInfo{"location", 'L', Kind::Drop},
    OptionInfo{"silent", 's', Kind::Drop},
    OptionInfo{"show-error", 'S', Kind::Drop},
    OptionInfo{"insecure", 'k', Kind::Drop},
    OptionInfo{"compressed", 0, Kind::Drop},
    OptionInfo{"verbose", 'v', Kind::Drop},
    OptionInfo{"include", 'i', Kind::Drop},
    // The URL is sent as written anyway.
    OptionInfo{"globoff", 'g', Kind::Drop},
    OptionInfo{"path-as-is", 0, Kind::Drop},
    // Options of curl that take a value, so that the value is not taken for the URL.
    OptionInfo{"output", 'o', Kind::IgnoreWithValue},
    OptionInfo{"write-out", 'w', Kind::IgnoreWithValue},
    OptionInfo{"max-time", 'm', Kind::IgnoreWithValue},
    OptionInfo{"connect-timeout", 0, Kind::IgnoreWithValue},
    OptionInfo{"proxy", 'x', Kind::IgnoreWithValue},
    OptionInfo{"proxy-user", 'U', Kind::IgnoreWithValue},
    OptionInfo{"proxy-header", 0, Kind::IgnoreWithValue},
    OptionInfo{"noproxy", 0, Kind::IgnoreWithValue},
    OptionInfo{"upload-file", 'T', Kind::IgnoreWithValue},
    OptionInfo{"url-query", 0, Kind::IgnoreWithValue},
    OptionInfo{"request-target", 0, Kind::IgnoreWithValue},
    OptionInfo{"cookie-jar", 'c', Kind::IgnoreWithValue},
    OptionInfo{"dump-header", 'D', Kind::IgnoreWithValue},
    OptionInfo{"cert", 'E', Kind::IgnoreWithValue},
    OptionInfo{"cert-type", 0, Kind::IgnoreWithValue},
    OptionInfo{"key", 0, Kind::IgnoreWithValue},
    OptionInfo{"key-type", 0, Kind::IgnoreWithValue},
    OptionInfo{"pass", 0, Kind::IgnoreWithValue},
    OptionInfo{"cacert", 0, Kind::IgnoreWithValue},
    OptionInfo{"capath", 0, Kind::IgnoreWithValue},
    OptionInfo{"ciphers", 0, Kind::IgnoreWithValue},
    OptionInfo{"tls-max", 0, Kind::IgnoreWithValue},
    OptionInfo{"pinnedpubkey", 0, Kind::IgnoreWithValue},
    OptionInfo{"crlfile", 0, Kind::IgnoreWithValue},
    OptionInfo{"range", 'r', Kind::IgnoreWithValue},
    OptionInfo{"continue-at", 'C', Kind::IgnoreWithValue},
    OptionInfo{"time-cond", 'z', Kind::IgnoreWithValue},
    OptionInfo{"speed-limit", 'Y', Kind::IgnoreWithValue},
    OptionInfo{"speed-time", 'y', Kind::IgnoreWithValue},
    OptionInfo{"limit-rate", 0, Kind::IgnoreWithValue},
    OptionInfo{"max-filesize", 0, Kind::IgnoreWithValue},
    OptionInfo{"max-redirs", 0, Kind::IgnoreWithValue},
    OptionInfo{"retry", 0, Kind::IgnoreWithValue},
    OptionInfo{"retry-delay", 0, Kind::IgnoreWithValue},
    OptionInfo{"retry-max-time", 0, Kind::IgnoreWithValue},
    OptionInfo{"resolve", 0, Kind::IgnoreWithValue},
    OptionInfo{"connect-to", 0, Kind::IgnoreWithValue},
    OptionInfo{"interface", 0, Kind::IgnoreWithValue},
    OptionInfo{"local-port", 0, Kind::IgnoreWithValue},
    OptionInfo{"dns-servers", 0, Kind::IgnoreWithValue},
    OptionInfo{"unix-socket", 0, Kind::IgnoreWithValue},
    OptionInfo{"aws-sigv4", 0, Kind::IgnoreWithValue},
    OptionInfo{"netrc-file", 0, Kind::IgnoreWithValue},
    OptionInfo{"config", 'K', Kind::IgnoreWithValue},
    OptionInfo{"trace", 0, Kind::IgnoreWithValue},
    OptionInfo{"trace-ascii", 0, Kind::IgnoreWithValue},
    OptionInfo{"stderr", 0, Kind::IgnoreWithValue},
    OptionInfo{"output-dir", 0, Kind::IgnoreWithValue},
    OptionInfo{"expect100-timeout", 0, Kind::IgnoreWithValue},
    OptionInfo{"keepalive-time", 0, Kind::IgnoreWithValue},
    OptionInfo{"proto", 0, Kind::IgnoreWithValue},
    OptionInfo{"proto-redir", 0, Kind::IgnoreWithValue},
    OptionInfo{"socks5", 0, Kind::IgnoreWithValue},
    OptionInfo{"socks5-hostname", 0, Kind::IgnoreWithValue},
    OptionInfo{"quote", 'Q', Kind::IgnoreWithValue},
    OptionInfo{"telnet-option", 't', Kind::IgnoreWithValue},
};

const OptionInfo* FindOption(std::string_view longName, char shortName) {
    const auto found = std::ranges::find_if(KnownOptions, [&](const OptionInfo& option) {
        return longName.empty() ? shortName != 0 && option.Short == shortName
                                : option.Long == longName;
    });
    return found == KnownOptions.end() ? nullptr : &*found;
}

bool TakesValue(Kind kind) {
    return kind != Kind::Get && kind != Kind::Head && kind != Kind::Drop;
}

// Data as a URL's query may hold it: what RFC 3986 allows there and %XX triplets stay, every
// other byte (a blank, a quote, "#", a "%" of no triplet, bytes beyond ASCII) becomes %XX.
std::string QueryEncoded(std::string_view text) {
    static constexpr std::string_view Allowed = "!$&'()*+,;=:@/?";
    std::string encoded;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const bool triplet = c == '%' && at + 2 < text.size() && HexDigitValue(text[at + 1]) >= 0 &&
                             HexDigitValue(text[at + 2]) >= 0;
        if (IsUnreservedUrlByte(c) || Allowed.find(c) != std::string_view::npos || triplet) {
            encoded.push_back(c);
        } else {
            AppendPercentEncoded(encoded, c);
        }
    }
    return encoded;
}

// The boundary= parameter of a Content-Type value without its quotes; none when it has none.
std::optional<std::string> BoundaryParameter(std::string_view contentType) {
    static constexpr std::string_view Key = "boundary=";
    for (std::size_t semicolon = contentType.find(';'); semicolon != std::string_view::npos;
         semicolon = contentType.find(';', semicolon + 1)) {
        const std::size_t end = std::min(contentType.find(';', semicolon + 1), contentType.size());
        const std::string_view parameter =
            TrimControls(contentType.substr(semicolon + 1, end - semicolon - 1));
        if (parameter.size() > Key.size() &&
            EqualsIgnoringAsciiCase(parameter.substr(0, Key.size()), Key)) {
            std::string_view value = parameter.substr(Key.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return std::string(value);
        }
    }
    return std::nullopt;
}

struct Header {
    std::string Name;
    std::string Value;
    // "Name:" with nothing after it: curl leaves out its own header of that name.
    bool Removes = false;
};

// What the options of one command ask for.
class CurlRequest {
public:
    std::optional<CurlImportError> Apply(Kind kind, const std::string& option,
                                         const std::string& value) {
        switch (kind) {
        case Kind::Method:
            Method = value;
            break;
        case Kind::Header:
            AddHeader(option, value);
            break;
        case Kind::Data:
        case Kind::DataBinary:
        case Kind::Json:
            if (value.starts_with('@')) {
                return FileError(option, value, value.substr(1));
            }
            AddData(option, value, kind == Kind::Json);
            break;
        case Kind::DataUrlencode: {
            // "content", "=content" or "name=content"; without "=", "name@file" reads a file.
            const std::size_t equals = value.find('=');
            if (const std::size_t at = value.find('@');
                equals == std::string::npos && at != std::string::npos) {
                return FileError(option, value, value.substr(at + 1));
            }
            const bool named = equals != std::string::npos && equals > 0;
            const std::size_t content = equals == std::string::npos ? 0 : equals + 1;
            AddData(option,
                    (named ? value.substr(0, content) : "") + FormEncoded(value.substr(content)),
                    false);
            break;
        }
        case Kind::DataRaw:
            AddData(option, value, false);
            break;
        case Kind::Form:
        case Kind::FormString: {
            auto part = kind == Kind::Form ? ReadFormField(option, value)
                                           : ReadLiteralFormField(option, value);
            if (const auto* error = std::get_if<CurlImportError>(&part)) {
                return *error;
            }
            if (Form.empty()) {
                FormOption = option;
            }
            Form.push_back(std::get<FormPart>(std::move(part)));
            break;
        }
        case Kind::User:
            if (value.find(':') == std::string::npos) {
                // curl would ask for the password.
                Ignored.push_back(option + " " + value);
            } else {
                Authorization = "Basic " + Base64(value);
            }
            break;
        case Kind::Bearer:
            Authorization = "Bearer " + value;
            break;
        case Kind::Cookie:
            // Without "=" the value names a file of cookies.
            if (value.find('=') == std::string::npos) {
                Ignored.push_back(option + " " + value);
            } else {
                Cookies.append(Cookies.empty() ? "" : "; ").append(value);
            }
            break;
        case Kind::UserAgent:
            UserAgent = value;
            break;
        case Kind::Referer:
            Referer = value;
            break;
        case Kind::Get:
            Get = true;
            break;
        case Kind::Head:
            Head = true;
            break;
        case Kind::Url:
            AddUrl(value);
            break;
        case Kind::Drop:
            break;
        case Kind::IgnoreWithValue:
            Ignored.push_back(option + " " + value);
            break;
        }
        return std::nullopt;
    }

    void AddUrl(const std::string& url) {
        if (Url) {
            Ignored.push_back(url);
        } else {
            Url = url;
        }
    }

    void Ignore(std::string text) { Ignored.push_back(std::move(text)); }

    std::variant<CurlImport, CurlImportError> Text() const {
        if (!Url || Url->empty()) {
            return CurlImportError{"Error: The curl command has no URL"};
        }
        if (Data && !Form.empty()) {
            return CurlImportError{"Error: You can only select one HTTP request method: " +
                                   DataOption + " and " + FormOption + " cannot be mixed"};
        }
        std::string url = Url->find("://") == std::string::npos ? "http://" + *Url : *Url;
        const bool sendsForm = !Form.empty();
        const bool sendsBody = sendsForm || (Data && !Get);
        if (Data && Get) {
            const std::size_t fragment = std::min(url.find('#'), url.size());
            const bool hasQuery = url.find('?') < fragment;
            url.insert(fragment, (hasQuery ? "&" : "?") + QueryEncoded(*Data));
        }
        if (Head && sendsBody && !Method) {
            return CurlImportError{
                "Error: -I (HEAD) cannot send a body; use -X to name the method"};
        }
        const std::string method = Method ? *Method : Head ? "HEAD" : sendsBody ? "POST" : "GET";
        const std::string boundary = sendsForm ? Boundary() : "";

        std::vector<std::pair<std::string, std::string>> lines;
        const auto addOwn = [&](std::string_view name, const std::optional<std::string>& value) {
            if (value && !value->empty() && !HasCustomHeader(name)) {
                lines.emplace_back(name, *value);
            }
        };
        addOwn("Authorization", Authorization);
        addOwn("User-Agent", UserAgent);
        addOwn("Referer", Referer);
        addOwn("Cookie", Cookies.empty() ? std::nullopt : std::optional<std::string>(Cookies));
        for (const Header& header : Headers) {
            if (header.Removes) {
                continue;
            }
            const bool lacksBoundary =
                sendsForm && IsContentType(header) && !BoundaryParameter(header.Value);
            lines.emplace_back(header.Name, lacksBoundary ? header.Value + "; boundary=" + boundary
                                                          : header.Value);
        }
        if (sendsForm) {
            // Even when the command removes it: the body cannot be read without its boundary.
            if (std::ranges::none_of(Headers, [](const Header& header) {
                    return IsContentType(header) && !header.Removes;
                })) {
                lines.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
            }
        } else if (sendsBody) {
            addOwn("Content-Type", Json ? "application/json" : "application/x-www-form-urlencoded");
        }
        if (Json) {
            addOwn("Accept", "application/json");
        }

        if (const auto bad = LineBreakIn("method", method)) {
            return *bad;
        }
        if (method.find(' ') != std::string::npos) {
            return CurlImportError{"Error: The method \"" + method + "\" must not contain blanks"};
        }
        if (const auto bad = LineBreakIn("URL", url)) {
            return *bad;
        }
        // Only the .http rules read "< path" lines, and a .rest file whose first line is a
        // comment follows them.
        const bool readsFiles =
            std::ranges::any_of(Form, [](const FormPart& part) { return !part.Path.empty(); });
        std::string text =
            readsFiles ? "# Pasted from curl: the body reads files named by \"< path\" lines\r\n"
                       : "";
        text.append(method).append(" ").append(url).append("\r\n");
        for (const auto& [name, value] : lines) {
            if (const auto bad = LineBreakIn("header " + name, value)) {
                return *bad;
            }
            text.append(name).append(": ").append(value).append("\r\n");
        }
        if (sendsBody) {
            text.append("\r\n");
            for (const std::string& line :
                 sendsForm ? FormBodyLines(Form, boundary) : DataLines()) {
                text.append(line).append("\r\n");
            }
        }
        return CurlImport{text, Ignored};
    }

private:
    static CurlImportError FileError(const std::string& option, const std::string& value,
                                     const std::string& file) {
        return CurlImportError{"Error: The body would be read from the file \"" + file + "\" (" +
                               option + " " + value +
                               "); put the file's content in the request instead"};
    }

    void AddHeader(const std::string& option, const std::string& value) {
        const std::size_t colon = value.find(':');
        const std::size_t semicolon = value.find(';');
        if (colon != std::string::npos && colon < semicolon) {
            const std::string_view rest = TrimControls(std::string_view(value).substr(colon + 1));
            Headers.push_back({std::string(TrimControls(value.substr(0, colon))), std::string(rest),
                               rest.empty()});
        } else if (semicolon != std::string::npos &&
                   TrimControls(std::string_view(value).substr(semicolon + 1)).empty()) {
            // "Name;" is curl's way to send a header with an empty value.
            Headers.push_back({std::string(TrimControls(value.substr(0, semicolon))), "", false});
        } else {
            Ignored.push_back(option + " " + value);
        }
    }

    void AddData(const std::string& option, const std::string& value, bool json) {
        if (Data) {
            // curl joins pieces with "&", except JSON pieces, which follow one another.
            Data->append(json ? "" : "&").append(value);
        } else {
            Data = value;
            DataOption = option;
        }
        Json = Json || json;
    }

    static bool IsContentType(const Header& header) {
        return EqualsIgnoringAsciiCase(header.Name, "Content-Type");
    }

    // The boundary the form is written with: the one the command's own Content-Type names, else
    // one that no part holds.
    std::string Boundary() const {
        for (const Header& header : Headers) {
            if (IsContentType(header) && !header.Removes) {
                if (auto named = BoundaryParameter(header.Value)) {
                    return *named;
                }
            }
        }
        return FormBoundary(Form);
    }

    // The data's lines; an empty body is one empty line, which keeps it after the separator.
    std::vector<std::string> DataLines() const {
        std::vector<std::string> lines;
        for (const std::string_view line : SplitLines(*Data)) {
            lines.emplace_back(line);
        }
        if (lines.empty()) {
            lines.emplace_back();
        }
        return lines;
    }

    bool HasCustomHeader(std::string_view name) const {
        return std::ranges::any_of(Headers, [name](const Header& header) {
            return EqualsIgnoringAsciiCase(header.Name, name);
        });
    }

    static std::optional<CurlImportError> LineBreakIn(const std::string& what,
                                                      std::string_view value) {
        if (value.find_first_of("\r\n") == std::string_view::npos) {
            return std::nullopt;
        }
        return CurlImportError{"Error: The " + what + " holds a line break, which request " +
                               "text cannot hold: \"" + EscapeControlBytes(value) + "\""};
    }

    std::optional<std::string> Method;
    std::optional<std::string> Url;
    std::vector<Header> Headers;
    std::optional<std::string> Data;
    // The first option that gave data, and the first that gave a form part, to name in an error.
    std::string DataOption;
    std::vector<FormPart> Form;
    std::string FormOption;
    bool Json = false;
    bool Get = false;
    bool Head = false;
    std::optional<std::string> Authorization;
    std::string Cookies;
    std::optional<std::string> UserAgent;
    std::optional<std::string> Referer;
    std::vector<std::string> Ignored;
};

} // namespace

std::string CurlCommandFor(const ParsedRequest& request) {
    std::string first = "curl";
    if (request.Method == "HEAD" && !request.HasBody) {
        first += " -I";
    } else if (request.Method != (request.HasBody ? "POST" : "GET")) {
        first += " -X " + Quoted(request.Method);
    }
    // curl would decode percent escapes in credentials of the URL, which korvane sends as
    // written; given with -u they stay as they are.
    const Url url = SplitUrl(request.Url);
    const bool credentials = HasCredentials(url);
    std::string target = request.Url;
    if (credentials) {
        first += " -u " + Quoted(url.User + ":" + url.Password);
        target.erase((url.Scheme.empty() ? 0 : url.Scheme.size() + 1) + 2,
                     url.Authority.rfind('@') + 1);
    }
    // Without these curl would expand [] and {} as patterns and resolve "." and "..".
    if (target.find_first_of("[]{}") != std::string::npos) {
        first += " --globoff";
    }
    if (HasDotSegment(url.Path)) {
        first += " --path-as-is";
    }
    first += " " + Quoted(target);

    std::vector<std::string> parts{first};
    for (const std::string& entry : request.Headers) {
        // Credentials of the URL take the place of a written Authorization.
        if (credentials && IsHeaderNamed(entry, "Authorization")) {
            continue;
        }
        const std::size_t colon = entry.find(':');
        const std::string_view name = TrimControls(std::string_view(entry).substr(0, colon));
        const std::string_view value = TrimControls(std::string_view(entry).substr(colon + 1));
        // "Name:" alone would make curl leave the header out; "Name;" sends it empty.
        parts.push_back("-H " + Quoted(value.empty()
                                           ? std::string(name) + ";"
                                           : std::string(name) + ": " + std::string(value)));
    }
    if (request.HasBody) {
        // curl labels any body a form unless told otherwise; the request sends no such label.
        if (!request.Headers.Contains("Content-Type")) {
            parts.emplace_back("-H 'Content-Type:'");
        }
        // --data-binary would read a body starting with "@" from a file.
        parts.push_back((request.Body.starts_with('@') ? "--data-raw " : "--data-binary ") +
                        Quoted(request.Body));
    }
    std::string command;
    for (const std::string& part : parts) {
        command.append(command.empty() ? "" : " \\\n  ").append(part);
    }
    return command;
}

std::variant<CurlImport, CurlImportError> RequestTextFromCurl(std::string_view command) {
    auto split = SplitWords(command);
    if (const auto* error = std::get_if<CurlImportError>(&split)) {
        return *error;
    }
    const std::vector<std::string>& words = std::get<Words>(split).List;
    if (words.empty() || words[0] != "curl") {
        return CurlImportError{
            "Error: The text is not a curl command: it must start with \"curl\""};
    }
    CurlRequest request;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() > 2 && word.starts_with("--")) {
            const OptionInfo* option = FindOption(std::string_view(word).substr(2), 0);
            if (option == nullptr) {
                request.Ignore(word);
                continue;
            }
            if (!TakesValue(option->What)) {
                request.Apply(option->What, word, "");
                continue;
            }
            if (i + 1 >= words.size()) {
                return CurlImportError{"Error: The option " + word + " needs a value"};
            }
            if (auto error = request.Apply(option->What, word, words[++i])) {
                return *error;
            }
        } else if (word.size() > 1 && word[0] == '-') {
            // Single letters may be grouped; a letter that takes a value takes the rest of the
            // word, or else the next word.
            for (std::size_t letter = 1; letter < word.size(); ++letter) {
                const std::string option = {'-', word[letter]};
                const OptionInfo* info = FindOption("", word[letter]);
                if (info == nullptr) {
                    request.Ignore(option);
                    continue;
                }
                if (!TakesValue(info->What)) {
                    request.Apply(info->What, option, "");
                    continue;
                }
                std::string value;
                if (letter + 1 < word.size()) {
                    value = word.substr(letter + 1);
                } else if (i + 1 < words.size()) {
                    value = words[++i];
                } else {
                    return CurlImportError{"Error: The option " + option + " needs a value"};
                }
                if (auto error = request.Apply(info->What, option, value)) {
                    return *error;
                }
                break;
            }
        } else {
            request.AddUrl(word);
        }
    }
    if (const std::string& rest = std::get<Words>(split).Rest; !rest.empty()) {
        request.Ignore(rest);
    }
    return request.Text();
}
