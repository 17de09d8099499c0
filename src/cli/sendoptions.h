#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the command line of korvane-send asks for.
struct SendOptions {
    enum class Action { Send, Help, Version, UsageError };
    Action Todo = Action::Send;
    // The request files ("-" for standard input) and folders, in the order given; none
    // reads standard input.
    std::vector<std::string> Inputs;
    // --max-time: the whole exchange, redirects included; none by default.
    std::optional<std::chrono::milliseconds> MaxTime;
    // The seconds of --max-time as the error message names them.
    std::string MaxTimeText;
    // --connect-timeout: connecting to each server, the TLS handshake included.
    std::chrono::milliseconds ConnectTimeout{3000};
    // --env: the environment whose variables fill in {{name}}; none sends names as written.
    std::optional<std::string> Environment;
    // --env-file, in the order given; none looks for the environment files upwards from the
    // request file's folder.
    std::vector<std::string> EnvironmentFiles;
    // --var NAME=VALUE, in the order given: values over the file's variables and the
    // environment's, and the answers to "# @prompt".
    std::vector<std::pair<std::string, std::string>> Variables;
    // --name: the one request of a .http file to send, with those it depends on.
    std::optional<std::string> RequestName;
    // --fail: an answer with status 400 or above counts as a failure.
    bool FailOnErrorStatus = false;
    // -v, --verbose: what went over the wire, on standard error.
    bool Verbose = false;
    // --cacert, -k / --insecure, --cert, --key, --proxy: how to connect; each wins over what
    // the environment says. An empty --proxy connects directly.
    std::optional<std::string> CaCertificate;
    bool Insecure = false;
    std::optional<std::string> ClientCertificate;
    std::optional<std::string> ClientCertificateKey;
    std::optional<std::string> Proxy;
    // --http2: every request asks for HTTP/2, unless a .http request names its version.
    bool Http2 = false;
    // --cookie-jar: the cookie file read before the first request and written after the
    // last; none keeps the cookies of this run only.
    std::optional<std::string> CookieJarFile;
    // --quiet: no answers on standard output and no status lines, only the test lines.
    bool Quiet = false;
    // --report-junit, --report-json, --report-html: the report files written after the run.
    std::optional<std::string> JunitReport;
    std::optional<std::string> JsonReport;
    std::optional<std::string> HtmlReport;
    // --bail: stop at the first failed test or request.
    bool Bail = false;
    // --jobs: how many files are sent at once.
    unsigned Jobs = 1;
    // --repeat: how many times the whole set of files runs.
    unsigned Repeat = 1;
    // --shard K/N: of the files sorted by path, those whose place (from 0) modulo Count is
    // Index - 1. None runs every file in the order given.
    struct Shard {
        unsigned Index = 1;
        unsigned Count = 1;
    };
    std::optional<Shard> Slice;
    // --script-timeout: how long one script of a .http file may run.
    std::chrono::milliseconds ScriptTimeout{5000};
    // For UsageError: the one-line message.
    std::string Problem;
};

SendOptions ParseSendOptions(const std::vector<std::string>& arguments);
