#include "cli/sendoptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

// A time limit of a billion seconds is as good as none and still fits every timer.
constexpr double MaxSeconds = 1e9;
// More threads than this only wait on each other.
constexpr unsigned MostJobs = 256;
// Beyond these, a count is a typing error.
constexpr unsigned MostRepeats = 1000000;
constexpr unsigned MostShards = 1000000;

// A positive number of seconds written in decimal ("3", "0.5"), as curl takes them.
std::optional<double> ParseSeconds(const std::string& text) {
    double seconds = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds, std::chars_format::fixed);
    if (text.empty() || error != std::errc() || stop != end || !(seconds > 0) ||
        seconds > MaxSeconds) {
        return std::nullopt;
    }
    return seconds;
}

// A whole number from 1 to `most`, written in decimal.
std::optional<unsigned> ParseCount(std::string_view text, unsigned most) {
    unsigned count = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, count);
    if (text.empty() || error != std::errc() || stop != end || count < 1 || count > most) {
        return std::nullopt;
    }
    return count;
}

// "K/N" with 1 <= K <= N.
std::optional<SendOptions::Shard> ParseShard(std::string_view text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::optional<unsigned> index = ParseCount(text.substr(0, slash), MostShards);
    const std::optional<unsigned> count = ParseCount(text.substr(slash + 1), MostShards);
    if (!index || !count || *index > *count) {
        return std::nullopt;
    }
    return SendOptions::Shard{*index, *count};
}

std::chrono::milliseconds Milliseconds(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

SendOptions UsageError(std::string problem) {
    SendOptions options;
    options.Todo = SendOptions::Action::UsageError;
    options.Problem = std::move(problem) + " (try --help)";
    return options;
}

} // namespace

SendOptions ParseSendOptions(const std::vector<std::string>& arguments) {
    SendOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help") {
            options.Todo = SendOptions::Action::Help;
            return options;
        }
        if (argument == "--version") {
            options.Todo = SendOptions::Action::Version;
            return options;
        }
        if (argument == "--max-time" || argument == "--connect-timeout" ||
            argument == "--script-timeout") {
            const std::optional<double> seconds =
                i + 1 < arguments.size() ? ParseSeconds(arguments[i + 1]) : std::nullopt;
            if (!seconds) {
                return UsageError(argument + " needs a positive number of seconds");
            }
            ++i;
            if (argument == "--max-time") {
                options.MaxTime = Milliseconds(*seconds);
                options.MaxTimeText = SecondsText(*seconds);
            } else {
                (argument == "--connect-timeout" ? options.ConnectTimeout : options.ScriptTimeout) =
                    Milliseconds(*seconds);
            }
            continue;
        }
        if (argument == "--jobs" || argument == "--repeat") {
            const unsigned most = argument == "--jobs" ? MostJobs : MostRepeats;
            const std::optional<unsigned> count =
                i + 1 < arguments.size() ? ParseCount(arguments[i + 1], most) : std::nullopt;
            if (!count) {
                return UsageError(argument + " needs a number from 1 to " + std::to_string(most));
            }
            ++i;
            (argument == "--jobs" ? options.Jobs : options.Repeat) = *count;
            continue;
        }
        if (argument == "--shard") {
            const std::optional<SendOptions::Shard> shard =
                i + 1 < arguments.size() ? ParseShard(arguments[i + 1]) : std::nullopt;
            if (!shard) {
                return UsageError("--shard needs K/N, two numbers with K from 1 to N");
            }
            ++i;
            options.Slice = *shard;
            continue;
        }
        if (argument == "--quiet") {
            options.Quiet = true;
            continue;
        }
        if (argument == "--bail") {
            options.Bail = true;
            continue;
        }
        if (argument == "--report-junit" || argument == "--report-json" ||
            argument == "--report-html") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return UsageError(argument + " needs a file");
            }
            ++i;
            (argument == "--report-junit"  ? options.JunitReport
             : argument == "--report-json" ? options.JsonReport
                                           : options.HtmlReport) = arguments[i];
            continue;
        }
        if (argument == "-v" || argument == "--verbose") {
            options.Verbose = true;
            continue;
        }
        if (argument == "--fail") {
            options.FailOnErrorStatus = true;
            continue;
        }
        if (argument == "--http2") {
            options.Http2 = true;
            continue;
        }
        if (argument == "-k" || argument == "--insecure") {
            options.Insecure = true;
            continue;
        }
        if (argument == "--proxy") {
            if (i + 1 >= arguments.size()) {
                return UsageError("--proxy needs a URL");
            }
            options.Proxy = arguments[++i];
            continue;
        }
        if (argument == "--cookie-jar") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return UsageError("--cookie-jar needs a file");
            }
            options.CookieJarFile = arguments[++i];
            continue;
        }
        if (argument == "--cacert" || argument == "--cert" || argument == "--key") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return UsageError(argument + " needs a file");
            }
            ++i;
            (argument == "--cacert" ? options.CaCertificate
             : argument == "--cert" ? options.ClientCertificate
                                    : options.ClientCertificateKey) = arguments[i];
            continue;
        }
        if (argument == "--env" || argument == "--env-file" || argument == "--name") {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                return UsageError(argument + (argument == "--env" ? " needs an environment name"
                                              : argument == "--env-file"
                                                  ? " needs a file"
                                                  : " needs a request name"));
            }
            ++i;
            if (argument == "--env") {
                options.Environment = arguments[i];
            } else if (argument == "--env-file") {
                options.EnvironmentFiles.push_back(arguments[i]);
            } else {
                options.RequestName = arguments[i];
            }
            continue;
        }
        if (argument == "--var") {
            const std::string given = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
            const std::size_t equals = given.find('=');
            if (equals == std::string::npos || equals == 0) {
                return UsageError("--var needs NAME=VALUE");
            }
            options.Variables.emplace_back(given.substr(0, equals), given.substr(equals + 1));
            ++i;
            continue;
        }
        if (argument.starts_with("-") && argument != "-") {
            return UsageError("unknown option '" + argument + "'");
        }
        if (argument == "-" && std::ranges::find(options.Inputs, "-") != options.Inputs.end()) {
            return UsageError("standard input can be read only once");
        }
        options.Inputs.push_back(argument);
    }
    if (options.RequestName && options.Inputs.size() > 1) {
        return UsageError("--name needs a single .http file");
    }
    return options;
}
