#include "format/bodykind.h"

#include "text/asciitext.h"
#include "text/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>

namespace {

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

bool IsXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsXmlBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

// The text after a byte order mark and blanks, where a text format shows what it is.
std::string_view Start(std::string_view bytes) {
    if (bytes.starts_with(Utf8ByteOrderMark)) {
        bytes.remove_prefix(Utf8ByteOrderMark.size());
    }
    return SkipBlanks(bytes);
}

// The markup after the XML declaration, processing instructions, comments and a document
// type declaration, at the first element; empty when one of them does not end in the sample.
std::string_view FirstElement(std::string_view bytes) {
    std::string_view text = Start(bytes);
    while (text.starts_with("<?") || text.starts_with("<!")) {
        const std::string_view end = text.starts_with("<?")     ? "?>"
                                     : text.starts_with("<!--") ? "-->"
                                                                : ">";
        const std::size_t at = text.find(end, 2);
        if (at == std::string_view::npos) {
            return {};
        }
        text = SkipBlanks(text.substr(at + end.size()));
    }
    return text;
}

// Whether the text starts with the tag `<name` followed by a blank, '>', '/' or the end.
bool StartsWithTag(std::string_view text, std::string_view name, bool ignoringCase) {
    const std::string tag = std::string("<").append(name);
    if (!(ignoringCase ? StartsWithIgnoringAsciiCase(text, tag) : text.starts_with(tag))) {
        return false;
    }
    const std::string_view rest = text.substr(tag.size());
    return rest.empty() || IsXmlBlank(rest.front()) || rest.front() == '>' || rest.front() == '/';
}

bool IsSvg(std::string_view bytes) {
    return StartsWithTag(FirstElement(bytes), "svg", false);
}

bool IsHtml(std::string_view bytes) {
    const std::string_view start = Start(bytes);
    // A document type declaration is skipped by FirstElement: it is read here first.
    if (StartsWithIgnoringAsciiCase(start, "<!doctype")) {
        const std::string_view rest = SkipBlanks(start.substr(9));
        return StartsWithIgnoringAsciiCase(rest, "html") &&
               (rest.size() == 4 || IsXmlBlank(rest[4]) || rest[4] == '>');
    }
    return StartsWithTag(FirstElement(bytes), "html", true);
}

std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// "BM" alone starts many texts: the size of the header after the file header tells a bitmap.
bool IsBmp(std::string_view bytes) {
    constexpr std::array<std::uint32_t, 7> InfoHeaderSizes = {12, 40, 52, 56, 64, 108, 124};
    return bytes.size() >= 18 && bytes.starts_with("BM") &&
           std::ranges::find(InfoHeaderSizes, LittleEndian32(bytes, 14)) != InfoHeaderSizes.end();
}

// An icon file starts with two zero bytes, type 1 and its number of pictures; the first
// picture's reserved byte is zero.
bool IsIco(std::string_view bytes) {
    using namespace std::string_view_literals;
    return bytes.size() >= 16 && bytes.starts_with("\0\0\1\0"sv) &&
           (bytes[4] != 0 || bytes[5] != 0) && bytes[9] == 0;
}

// The bytes of a valid UTF-8 sequence at the start of `bytes`; 0 for an invalid one. A
// sequence cut off by the end of the bytes counts as valid.
std::size_t Utf8SequenceLength(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xC2 ? 0
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                               : lead < 0xF5 ? 4
                                             : 0;
    // The second byte's range rules out overlong forms, surrogates and code points beyond
    // U+10FFFF.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    for (std::size_t i = 1; i < length && i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i == 1 ? byte < low || byte > high : byte < 0x80 || byte > 0xBF) {
            return 0;
        }
    }
    return std::min(length, bytes.size());
}

// A control character that text seldom holds: tabs, line and page breaks and the escapes of
// coloured terminal output are common in text.
bool IsStrayControl(unsigned char byte) {
    return (byte < 32 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' &&
            byte != 0x1B) ||
           byte == 0x7F;
}

// Valid UTF-8 without NUL, with at most one stray control character in a hundred bytes.
bool LooksLikeText(std::string_view bytes) {
    std::size_t controls = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8SequenceLength(bytes.substr(at));
        if (length == 0 || bytes[at] == '\0') {
            return false;
        }
        if (IsStrayControl(static_cast<unsigned char>(bytes[at]))) {
            ++controls;
        }
        at += length;
    }
    return controls * 100 <= bytes.size();
}

// The name of a picture type's format, or empty for one this program does not know.
std::string_view ImageFormatOfType(std::string_view subtype) {
    struct Name {
        std::string_view Subtype;
        std::string_view Format;
    };
    static constexpr std::array<Name, 13> Names = {{
        {"png", "PNG"},
        {"apng", "PNG"},
        {"jpeg", "JPEG"},
        {"jpg", "JPEG"},
        {"pjpeg", "JPEG"},
        {"gif", "GIF"},
        {"webp", "WebP"},
        {"svg+xml", "SVG"},
        {"bmp", "BMP"},
        {"x-ms-bmp", "BMP"},
        {"x-icon", "ICO"},
        {"vnd.microsoft.icon", "ICO"},
        {"tiff", "TIFF"},
    }};
    const auto* name = std::ranges::find(Names, subtype, &Name::Subtype);
    return name == Names.end() ? std::string_view() : name->Format;
}

// A declared picture: the format its bytes show, else the one its type names.
BodyType DeclaredImage(std::string_view subtype, std::string_view bytes) {
    std::string_view format = ImageFormatOfBytes(bytes);
    if (format.empty()) {
        format = ImageFormatOfType(subtype);
    }
    if (format.empty()) {
        return {BodyKind::Image,
                ToUpperAscii(subtype.starts_with("x-") ? subtype.substr(2) : subtype)};
    }
    return {BodyKind::Image, std::string(format)};
}

bool IsOneOf(std::string_view subtype, std::initializer_list<std::string_view> names) {
    return std::ranges::find(names, subtype) != names.end();
}

// The kind a media type ("application/json", in lower case) names; none for a type that
// leaves it to the bytes.
std::optional<BodyType> DeclaredType(std::string_view type, std::string_view bytes) {
    const std::size_t slash = type.find('/');
    const std::string_view top = type.substr(0, slash);
    const std::string_view subtype =
        slash == std::string_view::npos ? std::string_view() : type.substr(slash + 1);
    if (top == "image") {
        return DeclaredImage(subtype, bytes);
    }
    if (subtype == "json" || subtype.ends_with("+json") ||
        IsOneOf(subtype, {"ndjson", "x-ndjson"})) {
        return BodyType{BodyKind::Json};
    }
    if (type == "text/html") {
        return BodyType{BodyKind::Html};
    }
    if (subtype == "xml" || subtype.ends_with("+xml")) {
        return BodyType{BodyKind::Xml};
    }
    if (top == "text" ||
        (top == "application" &&
         IsOneOf(subtype, {"javascript", "x-javascript", "ecmascript", "x-www-form-urlencoded",
                           "yaml", "x-yaml", "toml", "graphql", "sql", "x-sh"}))) {
        return BodyType{BodyKind::Text};
    }
    if (IsOneOf(top, {"audio", "video", "font", "model"}) ||
        (top == "application" && IsOneOf(subtype, {"pdf",
                                                   "zip",
                                                   "gzip",
                                                   "x-gzip",
                                                   "x-tar",
                                                   "x-bzip2",
                                                   "x-xz",
                                                   "zstd",
                                                   "x-7z-compressed",
                                                   "vnd.rar",
                                                   "x-rar-compressed",
                                                   "java-archive",
                                                   "wasm",
                                                   "protobuf",
                                                   "x-protobuf",
                                                   "msgpack",
                                                   "x-msgpack",
                                                   "cbor",
                                                   "x-sqlite3",
                                                   "x-msdownload"}))) {
        return BodyType{BodyKind::Binary};
    }
    return std::nullopt;
}

// The kind the bytes show. A declared character set says the body is text, even in an
// encoding other than UTF-8.
BodyType KindOfBytes(std::string_view bytes, bool declaresCharset) {
    if (const std::string_view format = ImageFormatOfBytes(bytes); !format.empty()) {
        return {BodyKind::Image, std::string(format)};
    }
    if (!declaresCharset && !LooksLikeText(bytes)) {
        return {BodyKind::Binary};
    }
    const std::string_view start = Start(bytes);
    if (start.starts_with('{') || start.starts_with('[')) {
        return {BodyKind::Json};
    }
    if (IsHtml(bytes)) {
        return {BodyKind::Html};
    }
    if (start.starts_with("<?xml")) {
        return {BodyKind::Xml};
    }
    return {BodyKind::Text};
}

} // namespace

std::string_view ImageFormatOfBytes(std::string_view firstBytes) {
    using namespace std::string_view_literals;
    const std::string_view bytes =
        firstBytes.substr(0, std::min(firstBytes.size(), BodySampleSize));
    if (bytes.starts_with("\x89PNG\r\n\x1A\n"sv)) {
        return "PNG";
    }
    if (bytes.starts_with("\xFF\xD8\xFF"sv)) {
        return "JPEG";
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return "GIF";
    }
    if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") {
        return "WebP";
    }
    if (IsBmp(bytes)) {
        return "BMP";
    }
    if (IsIco(bytes)) {
        return "ICO";
    }
    if (bytes.starts_with("II*\0"sv) || bytes.starts_with("MM\0*"sv)) {
        return "TIFF";
    }
    if (IsSvg(bytes)) {
        return "SVG";
    }
    return {};
}

BodyType ClassifyBody(std::string_view contentType, std::string_view firstBytes) {
    const std::string_view bytes =
        firstBytes.substr(0, std::min(firstBytes.size(), BodySampleSize));
    const std::size_t semicolon = std::min(contentType.find(';'), contentType.size());
    const std::string_view mediaType = TrimControls(contentType.substr(0, semicolon));
    if (std::optional<BodyType> declared = DeclaredType(ToLowerAscii(mediaType), bytes)) {
        return *declared;
    }
    const bool declaresCharset =
        ToLowerAscii(contentType.substr(semicolon)).find("charset=") != std::string::npos;
    return KindOfBytes(bytes, declaresCharset);
}
