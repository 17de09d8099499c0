#pragma once

#include <cstddef>
#include <string>

// What became of the content codings (Content-Encoding) an answer's body came in.
struct BodyDecoding {
    // The codings it was decoded from, as the header lists them ("gzip, br"), with its size as
    // received and decoded; empty when the body is shown as received.
    std::string From;
    std::size_t ReceivedBytes = 0;
    std::size_t DecodedBytes = 0;
    // Why a body in a content coding was left as received ("no decoder for zstd"); else empty.
    std::string NotDecoded;
};
