#include "import/importnames.h"

#include "text/asciitext.h"

#include <string>

namespace {

constexpr std::size_t MaxNameBytes = 80;

bool IsSpecial(unsigned char c) {
    return c < 0x20 || c == 0x7f ||
           std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

// The name cut to at most `bytes` bytes, not inside a UTF-8 sequence.
std::string_view CutAtCharacter(std::string_view name, std::size_t bytes) {
    if (name.size() <= bytes) {
        return name;
    }
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    return name.substr(0, end);
}

std::string_view TrimBlanksAndDots(std::string_view name) {
    const std::size_t first = name.find_first_not_of(" .\t");
    if (first == std::string_view::npos) {
        return {};
    }
    return name.substr(first, name.find_last_not_of(" .\t") - first + 1);
}

} // namespace

std::string SafeFileName(std::string_view name, std::string_view fallback) {
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name) {
        safe.push_back(IsSpecial(static_cast<unsigned char>(c)) ? '-' : c);
    }
    const std::string_view trimmed =
        TrimBlanksAndDots(CutAtCharacter(TrimBlanksAndDots(safe), MaxNameBytes));
    return trimmed.empty() ? std::string(fallback) : std::string(trimmed);
}

std::string UniqueFileName(std::string_view name, std::string_view extension,
                           std::set<std::string>& taken) {
    std::string candidate = std::string(name).append(extension);
    for (int number = 2; taken.contains(ToLowerAscii(candidate)); ++number) {
        candidate = std::string(name).append(" ").append(std::to_string(number)).append(extension);
    }
    taken.insert(ToLowerAscii(candidate));
    return candidate;
}

std::string BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
