#include "request/requesttext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

namespace {

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32 || static_cast<unsigned char>(c) == 127;
}

bool Trimmed(std::string_view text) {
    return text.empty() || (static_cast<unsigned char>(text.front()) > 32 &&
                            static_cast<unsigned char>(text.back()) > 32);
}

// What a parsed request promises the exchange: nothing on the wire can come from a method or
// header name that breaks a line.
bool Holds(const ParsedRequest& request) {
    if (request.Method.empty() || request.Url.empty() || !Trimmed(request.Url) ||
        !Trimmed(request.Body) || (!request.HasBody && !request.Body.empty())) {
        return false;
    }
    for (const char c : request.Method) {
        if ((c >= 'a' && c <= 'z') || IsBlankOrControl(c)) {
            return false;
        }
    }
    for (const std::string& entry : request.Headers) {
        const std::size_t separator = entry.find(": ");
        if (separator == std::string::npos) {
            return false;
        }
        for (const char c : std::string_view(entry).substr(0, separator)) {
            if (IsBlankOrControl(c) || c == ':') {
                return false;
            }
        }
        if (request.Headers.Find(std::string_view(entry).substr(0, separator)) ==
            HeaderList::npos) {
            return false;
        }
    }
    return true;
}

} // namespace

// Any text may be in the editor when Send is pressed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = ParseRequestText(text);
    if (const auto* error = std::get_if<RequestTextError>(&parsed)) {
        if (!error->Text.starts_with("Error: ")) {
            std::abort();
        }
    } else if (!Holds(std::get<ParsedRequest>(parsed))) {
        std::abort();
    }
    return 0;
}
