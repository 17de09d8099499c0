// korvane-echo: the local echo service of the window as a program, for scripts and CI.

#include "echo/echoservice.h"
#include "text/failure.h"

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view HelpText =
    "Usage: korvane-echo [--port N]\n"
    "Serves a small HTTP/1.1 echo service on 127.0.0.1 until Ctrl+C or SIGTERM. It listens on\n"
    "port N (default 8080), or on the next free port when N is taken (0 lets the system\n"
    "pick), and writes the address it listens on to standard output.\n"
    "\n"
    "Paths: /get /post /put /patch /delete /headers /status/{code} /redirect/{n}\n"
    "       /redirect-to?url=...&status=... /cookies /cookies/set?name=value\n"
    "       /basic-auth/{user}/{password} /bearer /json /bytes/{n} /delay/{seconds}\n"
    "       /stream/{n} /chunked/{n}\n"
    "\n"
    "A connection serves requests in turn, sent one by one or all at once, until the client\n"
    "closes it or sends \"Connection: close\". A request's line and headers may take 16 KB\n"
    "and must arrive within 10 s; its body, sent with Content-Length or chunked, may take 1 MB.\n"
    "Past a limit the answer is 413 or 408, and the connection closes.\n"
    "\n"
    "Options:\n"
    "  --port N   the port to try first\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

enum ExitStatus { ExitSuccess = 0, ExitFailed = 1, ExitUsageError = 2 };

constexpr std::uint16_t DefaultPort = 8080;

int UsageError(const std::string& message) {
    std::fprintf(stderr, "korvane-echo: %s\nTry 'korvane-echo --help'.\n", message.c_str());
    return ExitUsageError;
}

bool ParsePort(std::string_view text, std::uint16_t& port) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const unsigned long value = std::stoul(std::string(text));
    port = static_cast<std::uint16_t>(value);
    return value <= 65535;
}

} // namespace

int main(int argc, char** argv) {
    std::uint16_t port = DefaultPort;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fputs(HelpText.data(), stdout);
            return ExitSuccess;
        }
        if (argument == "--version") {
            std::puts("korvane-echo " KORVANE_FILE_VERSION);
            return ExitSuccess;
        }
        if (argument == "--port") {
            if (i + 1 == argc) {
                return UsageError("--port needs a port number");
            }
            if (!ParsePort(argv[++i], port)) {
                return UsageError("not a port number: '" + std::string(argv[i]) + "'");
            }
            continue;
        }
        return UsageError("unknown argument: '" + std::string(argument) + "'");
    }

    // Blocked before the service starts its threads, so that only sigwait below sees them.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    EchoService service;
    try {
        std::printf("korvane-echo listening on http://127.0.0.1:%u/\n",
                    static_cast<unsigned>(service.Start(port)));
        std::fflush(stdout);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "korvane-echo: %s\n", failure.what());
        return ExitFailed;
    }
    int received = 0;
    sigwait(&endSignals, &received);
    service.Stop();
    return ExitSuccess;
}
