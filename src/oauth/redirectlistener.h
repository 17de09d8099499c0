#pragma once

#include "oauth/formfields.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class CancelSignal;

// Catches the browser coming back from the authorization URL: an HTTP listener on 127.0.0.1
// that waits for one GET of its path and answers it with a small plain page. Requests for
// other paths (a browser asks for /favicon.ico) get a 404, and connections that send nothing
// (a browser may open one ahead) do not hold it up.
class RedirectListener {
public:
    // Listens on 127.0.0.1:port, 0 for one the system picks. Throws Failure when it cannot.
    RedirectListener(std::uint16_t port, std::string path);
    ~RedirectListener();
    RedirectListener(const RedirectListener&) = delete;
    RedirectListener& operator=(const RedirectListener&) = delete;

    std::uint16_t Port() const { return BoundPort; }

    // The fields of the query the browser brings to the path; none when the deadline passes
    // first. Throws Failure with the signal's message as soon as `cancel` (may be null) is
    // signalled.
    std::optional<FormFields> WaitForRedirect(const CancelSignal* cancel,
                                              std::chrono::steady_clock::time_point deadline);
    // Answers the browser's request with `text` as a plain page.
    void Reply(std::string_view text);

private:
    int Listener = -1;
    std::uint16_t BoundPort = 0;
    std::string Path;
    // The browser's connection, from its request to the reply.
    int Visitor = -1;
};
