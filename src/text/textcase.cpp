#include "text/textcase.h"

#include <cwchar>
#include <cwctype>
#include <locale.h>

namespace {

// The C.UTF-8 character rules, whatever locale the program runs in; without them only
// ASCII letters fold.
locale_t Utf8CharacterRules() {
    static const locale_t rules = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return rules;
}

} // namespace

std::wstring FoldCase(std::string_view text) {
    const locale_t rules = Utf8CharacterRules();
    const locale_t previous = rules != locale_t{} ? uselocale(rules) : locale_t{};
    std::wstring folded;
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t character = 0;
        const std::size_t length = std::mbrtowc(&character, text.data(), text.size(), &state);
        if (length == 0 || length > text.size()) {
            // A zero byte, or a byte that starts no valid character: it becomes a lone
            // surrogate, which no valid character folds to.
            folded.push_back(
                static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(text.front())));
            state = std::mbstate_t{};
            text.remove_prefix(1);
            continue;
        }
        folded.push_back(static_cast<wchar_t>(std::towlower(static_cast<wint_t>(character))));
        text.remove_prefix(length);
    }
    if (previous != locale_t{}) {
        uselocale(previous);
    }
    return folded;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    return FoldCase(a) == FoldCase(b);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return FoldCase(text).starts_with(FoldCase(prefix));
}
