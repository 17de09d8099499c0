#pragma once

#include <string_view>

// How an answer meant to be read as it arrives divides into pieces.
enum class StreamType {
    // Not such an answer.
    None,
    // text/event-stream: events, each ended by an empty line.
    Events,
    // application/x-ndjson (or application/ndjson): one JSON text a line.
    Lines
};

// The stream type a Content-Type value names; parameters and letter case do not matter.
StreamType StreamTypeOf(std::string_view contentType);
