#pragma once

#include "cli/sendoptions.h"
#include "request/cookiejar.h"

// Sends every file the options name (standard input when none), the whole set as many times as
// --repeat says, files side by side on --jobs threads with their text written file after file
// in order; then the summary on standard error and the reports the options ask for. Returns
// the exit status (see ExitStatus).
int RunFiles(const SendOptions& options, CookieJar& cookies);
