#include "format/eventstreamtext.h"

#include <array>

bool LooksLikeEventStream(std::string_view firstBytes) {
    constexpr std::array<std::string_view, 5> Starts = {"data:", "event:", "id:", "retry:", ":"};
    for (const std::string_view start : Starts) {
        if (firstBytes.starts_with(start)) {
            return true;
        }
    }
    return false;
}

std::string WithEventTimes(std::string_view bytes, std::string_view time, EventStreamPlace& place) {
    std::string marked;
    marked.reserve(bytes.size() + 32);
    for (const char c : bytes) {
        if (c == '\n') {
            // A blank line ends an event.
            place.AtEventStart = place.AtEventStart || place.LineJustEnded;
            place.LineJustEnded = true;
        } else if (c != '\r') {
            if (place.AtEventStart) {
                marked.append("[").append(time).append("] ");
                place.AtEventStart = false;
            }
            place.LineJustEnded = false;
        }
        marked.push_back(c);
    }
    return marked;
}
