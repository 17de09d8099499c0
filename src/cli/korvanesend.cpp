// korvane-send: sends the request text of one file, or every request of .http files and
// folders of them, with the engine the window uses, and tells how their tests went.

#include "cli/exitstatus.h"
#include "cli/runoutput.h"
#include "cli/sendoptions.h"
#include "cli/testrun.h"
#include "request/cookiejar.h"
#include "script/scriptprocess.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view HelpText =
    "Usage: korvane-send [OPTIONS] [FILE|FOLDER|-]...\n"
    "Sends the HTTP request written in FILE, or read from standard input when FILE is - or\n"
    "missing, and writes what came back.\n"
    "\n"
    "  On success: the result text on standard output, the status line on standard error,\n"
    "              exit status 0.\n"
    "  On failure: the error text on standard output, exit status 1.\n"
    "  Usage errors (unknown option, unreadable file or folder, a report that cannot be\n"
    "              written): a message on standard error, exit status 2.\n"
    "  A test or check of a .http file failed, and no request did: exit status 4.\n"
    "\n"
    "A FILE named *.http, or one whose first line that is not blank is a # or // comment\n"
    "(a file written for another tool), may hold several requests separated by ### lines:\n"
    "each is sent in order and its result or error text written under a line \"### \" and\n"
    "the request's title, name or number; exit status 1 when any of them failed. What such\n"
    "a file adds (scripts, checks, \"< file\" body parts, # @settings) is described in the\n"
    "help page's .http section; a line this program cannot honour fails its request.\n"
    "A body that came compressed (Content-Encoding gzip, deflate or br) is written decoded.\n"
    "\n"
    "Several FILEs, or a FOLDER (every .http file below it, sorted by path; links to\n"
    "folders are not followed), are sent file after file, each file's text under a line\n"
    "\"#### \" and its path (and \" (run N)\" with --repeat). The requests of each .http\n"
    "file run their scripts, with globals of that file only, and write to standard error\n"
    "after their status line:\n"
    "  LOG   PATH:LINE  REQUEST: TEXT                 each line of client.log\n"
    "  PASS  PATH:LINE  REQUEST > TEST  (N ms)        a test or check that passed\n"
    "  FAIL  PATH:LINE  REQUEST > TEST  (N ms): WHY   a test or check that failed\n"
    "  ERROR PATH:LINE  REQUEST: WHY                  a request that failed\n"
    "and at the end of a run with tests or of several files: \"P passed, F failed\", and\n"
    "\", R requests failed\" when any did.\n"
    "\n"
    "Options:\n"
    "  --max-time SECONDS         give up when the whole exchange, redirects included, takes\n"
    "                             longer: \"Error: Request timed out after SECONDS s\", exit 1;\n"
    "                             a text/event-stream or application/x-ndjson answer still\n"
    "                             arriving is ended and kept as far as it came, its status\n"
    "                             line saying \"(ended after SIZE)\"\n"
    "  --connect-timeout SECONDS  give up connecting to a server (TLS handshake included)\n"
    "                             after SECONDS; default 3\n"
    "  --env NAME                 fill in {{variables}} from environment NAME of the\n"
    "                             environment files (http-client.env.json and\n"
    "                             http-client.private.env.json), looked up from the request\n"
    "                             file's folder upwards (standard input: the current folder)\n"
    "  --env-file PATH            read environments from PATH instead; may be repeated,\n"
    "                             later files win\n"
    "  --var NAME=VALUE           fill in {{NAME}} with VALUE, over the file's variables and\n"
    "                             the environment's; also answers \"# @prompt NAME\", which\n"
    "                             is otherwise asked for on the terminal; may be repeated\n"
    "  --name NAME                send only the request of the .http FILE named NAME\n"
    "                             (\"# @name NAME\"), after the requests it takes values from\n"
    "  --fail                     count an answer with status 400 or above as a failure:\n"
    "                             the result is written, exit status 1\n"
    "  -v, --verbose              also write what went over the wire to standard error:\n"
    "                             request lines after \"> \", answer lines after \"< \",\n"
    "                             sizes and timings after \"* \" (credentials masked), and\n"
    "                             why a TLS handshake failed\n"
    "  --http2                    ask for HTTP/2: over https as the server agrees (else\n"
    "                             HTTP/1.1), over http with prior knowledge; a .http\n"
    "                             request's own HTTP/1.1 or HTTP/2 wins\n"
    "  --cacert FILE              trust the authorities of PEM FILE besides the system's\n"
    "  -k, --insecure             do not verify the server's certificate; every answer\n"
    "                             then says \"TLS not verified\"\n"
    "  --cert FILE                send the client certificate of PEM FILE when a server asks\n"
    "                             for one; its key is asked for on the terminal when it is\n"
    "                             encrypted\n"
    "  --key FILE                 the client certificate's private key, when FILE of --cert\n"
    "                             does not hold it\n"
    "  --proxy URL                send requests through the HTTP proxy at\n"
    "                             http://[user:password@]host[:port] (port 1080 by default);\n"
    "                             HTTPS goes through a CONNECT tunnel. An empty URL connects\n"
    "                             directly\n"
    "  --cookie-jar FILE          read cookies from FILE (the cookie file format curl uses)\n"
    "                             before the first request and write the run's cookies to\n"
    "                             it after the last; a missing FILE starts empty\n"
    "  --quiet                    write no result texts or status lines, only the test\n"
    "                             lines and the summary\n"
    "  --report-junit FILE        write the run's tests to FILE as JUnit XML: a testsuite\n"
    "                             per file, a testcase per test, a failed request as an error\n"
    "  --report-json FILE         write the run's files, requests and tests to FILE as JSON\n"
    "                             (its shape: see the manual page)\n"
    "  --report-html FILE         write a report page to FILE that needs no other file:\n"
    "                             summary, failures, then every file, request and test\n"
    "  --bail                     stop at the first failed test or request; the reports\n"
    "                             still cover what ran\n"
    "  --jobs N                   send N files at once, the requests of each in order;\n"
    "                             their texts still come file after file; default 1\n"
    "  --repeat N                 send the whole set of files N times; tests and requests\n"
    "                             are named with \" (run K)\"\n"
    "  --shard K/N                of the files sorted by path, send only every N-th from the\n"
    "                             K-th on: shards 1/N to N/N share them out, each once\n"
    "  --script-timeout SECONDS   stop a script of a .http file that runs longer; default 5\n"
    "  --help                     show this help and exit\n"
    "  --version                  show the version and exit\n"
    "SECONDS may have a fraction, such as 0.5.\n"
    "With --env, the environment's SSLConfiguration (verifyHostCertificate, caCertificate,\n"
    "clientCertificate, clientCertificateKey, hasCertificatePassphrase; files relative to the\n"
    "environment files' folder) and proxy apply; the options above win over them.\n"
    "Cookies a server sets are sent back by the later requests of the run to where they\n"
    "belong, unless a request writes its own Cookie header or has \"# @no-cookie-jar\".\n"
    "The requests of a .http file reuse their connections to the same server; a single\n"
    "request asks the server to close its connection (Connection: close).\n";

// Writes the jar next to its file first, so that a failed write leaves the old file whole.
bool WriteCookieJar(const CookieJar& cookies, const fs::path& file) {
    const fs::path written = file.string() + ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        cookies.Write(out, std::chrono::system_clock::now());
        if (!out.flush()) {
            return false;
        }
    }
    std::error_code error;
    fs::rename(written, file, error);
    if (error) {
        errno = error.value();
        fs::remove(written, error);
        return false;
    }
    return true;
}

int Send(const SendOptions& options) {
    CookieJar cookies;
    if (options.CookieJarFile) {
        std::ifstream in(*options.CookieJarFile, std::ios::binary);
        std::error_code error;
        if (!in && fs::exists(*options.CookieJarFile, error)) {
            return Fail(ExitUsageError, "cannot read cookie jar '" + *options.CookieJarFile +
                                            "': " + std::strerror(errno));
        }
        cookies.Read(in, std::chrono::system_clock::now());
    }
    const int status = RunFiles(options, cookies);
    if (options.CookieJarFile && status != ExitUsageError &&
        !WriteCookieJar(cookies, *options.CookieJarFile)) {
        return Fail(ExitRequestFailed, "cannot write cookie jar '" + *options.CookieJarFile +
                                           "': " + std::strerror(errno));
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const SendOptions options = ParseSendOptions(std::vector<std::string>(argv + 1, argv + argc));
    switch (options.Todo) {
    case SendOptions::Action::Help:
        return WriteAll(STDOUT_FILENO, HelpText) ? ExitSuccess : ExitRequestFailed;
    case SendOptions::Action::Version:
        return WriteAll(STDOUT_FILENO, "korvane-send " KORVANE_FILE_VERSION "\n")
                   ? ExitSuccess
                   : ExitRequestFailed;
    case SendOptions::Action::UsageError:
        return Fail(ExitUsageError, options.Problem);
    case SendOptions::Action::Send:
        break;
    }
    const ScriptProcess scripts(argv[0]);
    return Send(options);
}
