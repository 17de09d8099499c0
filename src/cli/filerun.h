#pragma once

#include "cli/preparedfile.h"
#include "cli/runoutput.h"
#include "cli/sendoptions.h"
#include "cli/testresults.h"
#include "oauth/tokenstore.h"
#include "request/cookiejar.h"

#include <atomic>
#include <mutex>

// What the file runs of one korvane-send share, whichever thread each runs on.
struct RunShared {
    RunShared(const SendOptions& options, CookieJar& cookies, bool severalFiles)
        : Options(options), Cookies(cookies), SeveralFiles(severalFiles) {}

    const SendOptions& Options;
    CookieJar& Cookies;
    // Several files or runs: each file run's text starts with its "####" line, and a file of
    // one request writes test lines too.
    const bool SeveralFiles;
    // Set to send no more requests: --bail met a failure, or standard output is gone.
    std::atomic<bool> Stop = false;
    std::atomic<bool> OutputLost = false;
    // One question on the terminal at a time.
    std::mutex Terminal;
    // The tokens the sign-ins of the run's environments fetched, for the whole run.
    TokenStore Tokens;
};

// Sends the chosen requests of `file` in order as run `run` of the set, writing its text to
// `output`: under a "#### PATH" line when the run has several, each result or error text
// (under its "### LABEL" line for a .http file) on standard output and its status line, notes
// and test lines on standard error. A .http file's scripts run with globals of this file run
// only. Stops before a request once shared.Stop is set.
FileResult SendFile(const PreparedFile& file, unsigned run, RunShared& shared, RunOutput& output);
