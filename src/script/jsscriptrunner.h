#pragma once

#include "httpfile/requestscripts.h"

#include <chrono>
#include <cstddef>
#include <memory>

struct ScriptLimits {
    // A script running longer is stopped, and its outcome says so.
    std::chrono::milliseconds Timeout{5000};
    // A JSON answer body larger than this reaches response.body as text, not parsed.
    std::size_t MaxParsedJsonBody = std::size_t{64} << 20;
};

// A runner with one JavaScript engine for a whole run: made once, it runs every script of the
// run, each in a scope of its own, with the run's globals kept between them. The engine needs
// a QCoreApplication to exist, and the runner must be used on the thread that made it.
std::unique_ptr<RequestScriptRunner> MakeScriptRunner(const ScriptLimits& limits = {});
