#include "httpfile/bodyfiles.h"

#include "text/utf8.h"

#include <fstream>
#include <iconv.h>
#include <iterator>

std::optional<std::string> ReadBodyFile(const std::filesystem::path& path) {
    std::error_code error;
    std::ifstream in(path, std::ios::binary);
    if (!in || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::string bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> TextInUtf8(std::string_view text, const std::string& encoding) {
    if (encoding.empty()) {
        return std::string(text.substr(text.starts_with(Utf8ByteOrderMark) ? 3 : 0));
    }
    const iconv_t converter = iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string converted;
    // UTF-8 takes at most four bytes for each byte of a single-byte set, and no more than
    // three for each pair of bytes of UTF-16.
    converted.resize(text.size() * 4 + 4);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = converted.data();
    std::size_t outLeft = converted.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    converted.resize(converted.size() - outLeft);
    if (converted.starts_with(Utf8ByteOrderMark)) {
        converted.erase(0, Utf8ByteOrderMark.size());
    }
    return converted;
}
