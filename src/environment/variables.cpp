#include "environment/variables.h"

#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <openssl/rand.h>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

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

std::string RandomUuid() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw Failure("Could not make a random UUID");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string IsoTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

std::optional<long long> ParseInteger(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string RandomInt(const std::vector<std::string_view>& words) {
    long long low = 0;
    long long high = 1000;
    if (words.size() == 3) {
        const auto min = ParseInteger(words[1]);
        const auto max = ParseInteger(words[2]);
        if (!min || !max || *min > *max) {
            throw Failure("{{$randomInt MIN MAX}} needs two whole numbers, MIN not above MAX");
        }
        low = *min;
        high = *max;
    }
    unsigned long long random = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&random), sizeof random) != 1) {
        throw Failure("Could not make a random number");
    }
    const auto span = static_cast<unsigned long long>(high - low) + 1;
    return std::to_string(span == 0 ? static_cast<long long>(random)
                                    : low + static_cast<long long>(random % span));
}

// The value of NAME in the .env file: NAME=value lines, "#" comments, optional quotes.
std::optional<std::string> DotenvValue(const fs::path& folder, std::string_view name) {
    std::ifstream in(folder / ".env", std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::string_view entry = TrimControls(line);
        if (entry.starts_with("export ")) {
            entry = TrimControls(entry.substr(7));
        }
        const std::size_t equals = entry.find('=');
        if (entry.starts_with('#') || equals == std::string_view::npos ||
            TrimControls(entry.substr(0, equals)) != name) {
            continue;
        }
        std::string_view value = TrimControls(entry.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}

// The value of a dynamic placeholder; none when the words are no dynamic form.
std::optional<std::string> DynamicValue(const std::vector<std::string_view>& words,
                                        const VariableContext& context) {
    const std::string_view form = words[0];
    if (form == "$uuid" && words.size() == 1) {
        return RandomUuid();
    }
    if (form == "$timestamp" && words.size() == 1) {
        return std::to_string(std::time(nullptr));
    }
    if (form == "$isoTimestamp" && words.size() == 1) {
        return IsoTimestamp();
    }
    if (form == "$randomInt" && (words.size() == 1 || words.size() == 3)) {
        return RandomInt(words);
    }
    if (form == "$processEnv" && words.size() == 2) {
        const std::string name(words[1]);
        const char* value = std::getenv(name.c_str());
        if (value == nullptr) {
            throw Failure("Environment variable \"" + name + "\" is not set");
        }
        return std::string(value);
    }
    if (form == "$dotenv" && words.size() == 2) {
        std::optional<std::string> value = DotenvValue(context.ProjectFolder, words[1]);
        if (!value) {
            throw Failure("Variable \"" + std::string(words[1]) + "\" is not defined in " +
                          (context.ProjectFolder / ".env").string());
        }
        return value;
    }
    return std::nullopt;
}

// The value of one placeholder's inside; none when it stays as written.
std::optional<std::string> PlaceholderValue(std::string_view inside,
                                            const VariableContext& context) {
    const std::vector<std::string_view> words = Words(inside);
    if (words.empty()) {
        return std::nullopt;
    }
    if (words[0].starts_with('$')) {
        return DynamicValue(words, context);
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
