#include "environment/variables.h"

#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool IsName(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsNameCharacter);
}

// The words of a placeholder's inside, split at blanks.
std::vector<std::string_view> Words(std::string_view inside) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < inside.size()) {
        while (at < inside.size() && inside[at] == ' ') {
            ++at;
        }
        const std::size_t start = at;
        while (at < inside.size() && inside[at] != ' ') {
            ++at;
        }
        if (at > start) {
            words.push_back(inside.substr(start, at - start));
        }
    }
    return words;
}

// The value of one placeholder's inside; none when it stays as written.
std::optional<std::string> PlaceholderValue(std::string_view inside,
                                            const VariableContext& context) {
    const std::vector<std::string_view> words = Words(inside);
    if (words.empty()) {
        return std::nullopt;
    }
    if (words[0].starts_with('$') ||
        (context.HttpFileForms && std::string_view(TrimControls(inside)).starts_with('$'))) {
        return DynamicVariableValue(inside, context, std::chrono::system_clock::now());
    }
    if (words.size() != 1 || !IsName(words[0])) {
        return std::nullopt;
    }
    const std::string name(words[0]);
    if (context.Named != nullptr) {
        const auto found = context.Named->find(name);
        if (found != context.Named->end()) {
            if (!found->second.Problem.empty()) {
                throw Failure(found->second.Problem);
            }
            return found->second.Value;
        }
    }
    // Without an environment a .http file's own variables may still define the name.
    if (context.EnvironmentName.empty()) {
        throw Failure("{{" + name + "}} is not defined: choose an environment (or define @" + name +
                      " in the file)");
    }
    throw Failure("Variable \"" + name + "\" is not defined in environment \"" +
                  context.EnvironmentName + "\"");
}

const char* PlaceName(VariablePlace place) {
    return place == VariablePlace::Url ? "the URL" : "a header";
}

} // namespace

std::string ResolveVariables(std::string_view text, const VariableContext& context,
                             VariablePlace place) {
    std::string resolved;
    std::size_t done = 0;
    for (const PlaceholderSpan& span : FindPlaceholders(text)) {
        const std::string_view inside = text.substr(span.Start + 2, span.Length - 4);
        std::optional<std::string> value = PlaceholderValue(inside, context);
        if (!value) {
            continue;
        }
        if (place != VariablePlace::Body && value->find_first_of("\r\n") != std::string::npos) {
            throw Failure("Variable \"" + std::string(TrimControls(inside)) +
                          "\" holds a line break and cannot go into " + PlaceName(place));
        }
        if (resolved.empty()) {
            resolved.reserve(text.size());
        }
        resolved.append(text.substr(done, span.Start - done)).append(*value);
        done = span.Start + span.Length;
    }
    if (done == 0) {
        return std::string(text);
    }
    resolved.append(text.substr(done));
    return resolved;
}

std::vector<PlaceholderSpan> FindPlaceholders(std::string_view text) {
    std::vector<PlaceholderSpan> spans;
    std::size_t from = 0;
    for (std::size_t open; (open = text.find("{{", from)) != std::string_view::npos;) {
        // A "{" before the closing "}}" makes every "{{" up to it no placeholder: the search
        // goes on from there, so that each byte is read a bounded number of times.
        std::size_t at = open + 2;
        while ((at = text.find_first_of("{}", at)) != std::string_view::npos && text[at] == '}' &&
               text.substr(at, 2) != "}}") {
            ++at;
        }
        if (at == std::string_view::npos) {
            break;
        }
        if (text[at] == '{') {
            from = at - 1;
            continue;
        }
        spans.push_back({open, at + 2 - open});
        from = at + 2;
    }
    return spans;
}

std::optional<VariablePreview> PreviewVariable(std::string_view inside, const VariableSet* named) {
    const std::vector<std::string_view> words = Words(inside);
    if (words.size() != 1 || !IsName(words[0])) {
        return std::nullopt;
    }
    VariablePreview preview{std::string(words[0]), false, {}};
    if (named == nullptr) {
        return preview;
    }
    const auto found = named->find(preview.Name);
    if (found != named->end()) {
        preview.Defined = true;
        preview.Problem = found->second.Problem;
        preview.Shown = found->second.Private && preview.Problem.empty() ? std::string(8, '*')
                                                                         : found->second.Value;
    }
    return preview;
}
