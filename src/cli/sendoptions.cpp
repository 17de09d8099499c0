#include "cli/sendoptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// A time limit of a billion seconds is as good as none and still fits every timer.
constexpr double MaxSeconds = 1e9;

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
    bool inputGiven = false;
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
        if (argument == "--max-time" || argument == "--connect-timeout") {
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
                options.ConnectTimeout = Milliseconds(*seconds);
            }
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
        if (inputGiven) {
            return UsageError("only one request file can be sent at a time");
        }
        options.Input = argument;
        inputGiven = true;
    }
    return options;
}
