#include "request/streamtype.h"

#include "text/asciitext.h"

#include <string>

StreamType StreamTypeOf(std::string_view contentType) {
    const std::string type =
        ToLowerAscii(TrimControls(contentType.substr(0, contentType.find(';'))));
    if (type == "text/event-stream") {
        return StreamType::Events;
    }
    if (type == "application/x-ndjson" || type == "application/ndjson") {
        return StreamType::Lines;
    }
    return StreamType::None;
}
