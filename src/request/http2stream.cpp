/*
 * Presents an Http2Session's current stream as a Connection. Reads return the session's buffered
 * body, and only an empty write succeeds. The descriptor, cancel signal and read limit all belong
 * to the session's link.
 */
#include "request/http2stream.h"

#include "request/http2session.h"

std::size_t Http2Stream::ReadSome(char* buffer, std::size_t size) {
    return Session.ReadBody(buffer, size);
}

bool Http2Stream::WriteAll(std::string_view bytes) {
    return bytes.empty();
}

int Http2Stream::Descriptor() const {
    return Session.Link().Descriptor();
}

void Http2Stream::WatchCancel(const CancelSignal* cancel) {
    Session.Link().WatchCancel(cancel);
}

void Http2Stream::LimitReads(std::optional<std::chrono::milliseconds> timeout) {
    Session.Link().LimitReads(timeout);
}
