#pragma once

#include <string>
#include <string_view>

// An event stream (text/event-stream) as it is shown while it arrives: each event, a run of
// lines that a blank line ends, marked with the time it came.

// Whether the first bytes of a body read as an event stream: a field ("data:", "event:",
// "id:", "retry:") or a comment (":") first.
bool LooksLikeEventStream(std::string_view firstBytes);

// Where the stream stood at the end of the pieces marked so far.
struct EventStreamPlace {
    bool AtEventStart = true;
    bool LineJustEnded = false;
};

// The bytes with "[time] " before each event that starts in them; `place` goes on from
// where the last piece left it.
std::string WithEventTimes(std::string_view bytes, std::string_view time, EventStreamPlace& place);
