#include "history/secretmasking.h"

#include "text/asciitext.h"

#include <algorithm>
#include <utility>

namespace {

constexpr std::string_view Mask = "***";

// Where each secret occurs in the text, as (start, end) pairs ordered by start.
std::vector<std::pair<std::size_t, std::size_t>>
SecretSpans(std::string_view text, const std::vector<std::string>& secrets) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const std::string& secret : secrets) {
        if (secret.empty()) {
            continue;
        }
        for (std::size_t at = text.find(secret); at != std::string_view::npos;
             at = text.find(secret, at + 1)) {
            spans.emplace_back(at, at + secret.size());
        }
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// The header's name when the line is a header line, after an optional exchange marker.
std::string_view HeaderName(std::string_view line) {
    if (line.starts_with("> ") || line.starts_with("< ")) {
        line.remove_prefix(2);
    }
    const std::size_t colon = line.find(':');
    return colon == std::string_view::npos ? std::string_view()
                                           : TrimControls(line.substr(0, colon));
}

std::string MaskedLine(std::string_view line) {
    const std::string_view name = HeaderName(line);
    const bool authorization = EqualsIgnoringAsciiCase(name, "Authorization") ||
                               EqualsIgnoringAsciiCase(name, "Proxy-Authorization");
    if (!authorization && !EqualsIgnoringAsciiCase(name, "Cookie")) {
        return std::string(line);
    }
    const std::size_t colon = line.find(':');
    const std::string_view value = TrimControls(line.substr(colon + 1));
    const std::size_t blank = value.find(' ');
    std::string masked(line.substr(0, colon + 1));
    masked.push_back(' ');
    if (authorization && blank != std::string_view::npos) {
        masked.append(value.substr(0, blank)).push_back(' ');
    }
    return masked.append(Mask);
}

} // namespace

std::string MaskSecrets(std::string_view text, const std::vector<std::string>& secrets) {
    std::string masked;
    std::size_t copied = 0;
    const auto spans = SecretSpans(text, secrets);
    for (auto span = spans.begin(); span != spans.end();) {
        std::size_t end = span->second;
        auto next = std::next(span);
        while (next != spans.end() && next->first < end) {
            end = std::max(end, next->second);
            ++next;
        }
        masked.append(text.substr(copied, span->first - copied)).append(Mask);
        copied = end;
        span = next;
    }
    return masked.append(text.substr(copied));
}

std::string MaskCredentialHeaders(std::string_view text) {
    std::string masked;
    masked.reserve(text.size());
    while (!text.empty()) {
        const std::size_t lineEnd = std::min(text.find_first_of("\r\n"), text.size());
        std::size_t breakEnd = lineEnd;
        if (breakEnd < text.size()) {
            breakEnd += text.compare(lineEnd, 2, "\r\n") == 0 ? 2 : 1;
        }
        masked.append(MaskedLine(text.substr(0, lineEnd)))
            .append(text.substr(lineEnd, breakEnd - lineEnd));
        text.remove_prefix(breakEnd);
    }
    return masked;
}
