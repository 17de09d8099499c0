#pragma once

#include "format/bodykind.h"
#include "request/exchangehop.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct RequestOutcomeParts;

// What the window takes of an answer on the request's thread, beside the document of its
// result text: what went over the wire, the kind of its body, the head and the body (past a
// limit only its first and last bytes) for the history, and the bytes of a picture or another
// binary body for the view that shows them.
struct CapturedAnswer {
    std::vector<ExchangeHop> Hops;
    std::chrono::microseconds Total{0};
    // "HTTP 200  |  GET http://host/path", or why the request failed.
    std::string StatusText;
    std::string ErrorText;
    BodyType Type;
    // The status line, the header lines and "--- Body ---", as the result text starts.
    std::string ResultHead;
    // The body as received, or decoded from its content codings; past the limit only its
    // first KeptBodyStart bytes and its last ones.
    std::string KeptBody;
    std::size_t KeptBodyStart = 0;
    bool BodyCut = false;
    std::size_t BodyBytes = 0;
    // A picture's or another binary body's bytes; null for the kinds the result view shows.
    std::shared_ptr<const std::string> Bytes;
};

// Takes what the window keeps of the answer of `parts`, the body for the history up to
// `keptBodyLimit` bytes.
CapturedAnswer CaptureAnswer(const RequestOutcomeParts& parts, std::size_t keptBodyLimit);
