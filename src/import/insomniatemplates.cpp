#include "import/insomniatemplates.h"

#include <algorithm>

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The variable a "{{ ... }}" inside names: "a.b" for " _.a.b "; empty when it is no plain name.
std::string_view VariableName(std::string_view inside) {
    std::string_view name = Trimmed(inside);
    if (name.starts_with("_.")) {
        name.remove_prefix(2);
    }
    const bool plain = !name.empty() && name.front() != '.' && name.front() != '$' &&
                       std::all_of(name.begin(), name.end(), IsNameCharacter);
    return plain ? name : std::string_view();
}

} // namespace

InsomniaTemplateText FromInsomniaTemplate(std::string_view text) {
    InsomniaTemplateText result;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = std::min(text.find("{{", at), text.find("{%", at));
        if (open == std::string_view::npos) {
            break;
        }
        const bool tag = text[open + 1] == '%';
        const std::size_t close = text.find(tag ? "%}" : "}}", open + 2);
        if (close == std::string_view::npos) {
            break;
        }
        result.Text.append(text.substr(at, open - at));
        const std::string_view whole = text.substr(open, close + 2 - open);
        const std::string_view name =
            tag ? std::string_view() : VariableName(whole.substr(2, whole.size() - 4));
        if (name.empty()) {
            result.Text.append(whole);
            result.LeftAsWritten.emplace_back(whole);
        } else {
            result.Text.append("{{").append(name).append("}}");
        }
        at = close + 2;
    }
    result.Text.append(text.substr(std::min(at, text.size())));
    return result;
}
