/*
 * Checks names typed into the file and folder dialogs: TrimName cuts the ends of what was typed,
 * NameProblem returns the first rule a name breaks as a message for the user, and IsAcceptableName
 * turns that into a yes or no.
 */
#include "workspace/namevalidation.h"

#include "text/asciitext.h"

namespace {

// C0 controls and DEL as single bytes, C1 controls (U+0080 to U+009F) as their UTF-8 pairs.
bool HoldsControlCharacter(std::string_view name) {
    for (std::size_t index = 0; index < name.size(); ++index) {
        const auto byte = static_cast<unsigned char>(name[index]);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
        // The bytes 0xC2 followed by 0x80 to 0x9F are the two-byte UTF-8 form of U+0080 to U+009F;
        // for example, C2 85 encodes U+0085 and is refused.
        if (byte == 0xC2 && index + 1 < name.size()) {
            const auto next = static_cast<unsigned char>(name[index + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

std::string TrimName(std::string_view text) {
    return std::string(TrimControls(text));
}

std::optional<std::string> NameProblem(std::string_view name) {
    // The checks run in this order, so "." and ".." get their own message rather than the one for
    // hidden names.
    if (name == "." || name == "..") {
        return "\".\" and \"..\" name folders that exist already.";
    }
    if (name.find('/') != std::string_view::npos) {
        return "A name cannot hold \"/\".";
    }
    if (HoldsControlCharacter(name)) {
        return "A name cannot hold control characters.";
    }
    if (name.starts_with('.')) {
        return "Names starting with \".\" are hidden in the project tree.";
    }
    return std::nullopt;
}

bool IsAcceptableName(std::string_view name) {
    return !NameProblem(name);
}
