#include "httpfile/commentdirectives.h"

#include "text/asciitext.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {

// Directives of other tools that change the request or what is done with it.
constexpr std::array UnsupportedDirectives = {
    std::string_view("ref"),
    std::string_view("forceRef"),
    std::string_view("import"),
    std::string_view("disabled"),
    std::string_view("loop"),
    std::string_view("sleep"),
    std::string_view("jwt"),
    std::string_view("save"),
    std::string_view("ratelimit"),
    std::string_view("proxy"),
    std::string_view("note"),
    std::string_view("no-auto-encoding"),
    std::string_view("keepStreaming"),
    std::string_view("use-os-credentials"),
    std::string_view("injectVariables"),
    std::string_view("no-client-cert"),
    std::string_view("no-reject-unauthorized"),
    std::string_view("openWith"),
    std::string_view("extension"),
};

// "N", "N ms", "Ns", "N m": whole or fractional, seconds unless a unit says otherwise.
std::optional<std::chrono::milliseconds> ParseDuration(std::string_view text) {
    double amount = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    if (error != std::errc() || amount < 0) {
        return std::nullopt;
    }
    const std::string_view unit =
        TrimControls(text.substr(static_cast<std::size_t>(end - text.data())));
    double milliseconds = 0;
    if (unit.empty() || unit == "s") {
        milliseconds = amount * 1000;
    } else if (unit == "ms") {
        milliseconds = amount;
    } else if (unit == "m") {
        milliseconds = amount * 60000;
    } else {
        return std::nullopt;
    }
    // A day is more than any exchange waits for; a larger value is surely a slip.
    if (milliseconds < 1 || milliseconds > 86'400'000) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(static_cast<long long>(milliseconds));
}

} // namespace

CommentDirective ReadCommentDirective(std::string_view comment, int line,
                                      RequestSettings& settings) {
    std::string_view rest = TrimControls(comment.substr(comment.starts_with("//") ? 2 : 1));
    if (!rest.starts_with('@')) {
        return {};
    }
    const std::size_t wordEnd = std::min(rest.find_first_of(" \t="), rest.size());
    const std::string_view word = rest.substr(1, wordEnd - 1);
    std::string_view value = TrimControls(rest.substr(wordEnd));
    if (word == "name") {
        if (value.starts_with('=')) {
            value = TrimControls(value.substr(1));
        }
        return {std::string(value), {}};
    }
    const std::string written = std::string("\"@").append(word) + "\"";
    if (word == "no-redirect") {
        settings.NoRedirect = true;
    } else if (word == "no-cookie-jar") {
        settings.NoCookieJar = true;
    } else if (word == "no-log") {
        settings.NoLog = true;
    } else if (word == "timeout" || word == "connection-timeout") {
        const std::optional<std::chrono::milliseconds> limit = ParseDuration(value);
        if (!limit) {
            return {{},
                    LinePrefix(line) + written +
                        " takes a time: a number of seconds, or a number and ms, s or m"};
        }
        (word == "timeout" ? settings.ReadTimeout : settings.ConnectTimeout) = limit;
    } else if (word == "prompt") {
        const std::size_t nameEnd = std::min(value.find_first_of(" \t"), value.size());
        const std::string_view name = value.substr(0, nameEnd);
        if (name.empty()) {
            return {{}, LinePrefix(line) + "\"@prompt\" names the variable to ask for"};
        }
        settings.Prompts.push_back(
            {std::string(name), std::string(TrimControls(value.substr(nameEnd))), line});
    } else if (std::ranges::find(UnsupportedDirectives, word) != UnsupportedDirectives.end()) {
        return {{},
                LinePrefix(line) + written +
                    " is not supported here; remove the line to send the request without it"};
    }
    return {};
}
