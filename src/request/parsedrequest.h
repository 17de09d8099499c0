#pragma once

#include "request/headerlist.h"

#include <string>

// One request as written in a request text and as the exchange sends it.
struct ParsedRequest {
    // Upper-cased ASCII letters; every other character as written.
    std::string Method;
    std::string Url;
    // One entry per distinct name, each "name: value", in the order first written.
    HeaderList Headers;
    // Whether a body is attached, even an empty one.
    bool HasBody = false;
    // The body lines joined with CR LF, trimmed.
    std::string Body;
};
