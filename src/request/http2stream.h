#pragma once

#include "request/connection.h"

class Http2Session;

// One stream of an HTTP/2 connection seen as a connection of its own: what is read from it
// is the stream's answer body, so that ResponseReader frames, decodes and limits it as it
// does an HTTP/1.1 body; waits, cancel and read limits are the underlying connection's.
class Http2Stream : public Connection {
public:
    explicit Http2Stream(Http2Session& session) : Session(session) {}

    std::size_t ReadSome(char* buffer, std::size_t size) override;
    // The request went out as frames: nothing more is written through the stream.
    bool WriteAll(std::string_view bytes) override;
    int Descriptor() const override;
    void WatchCancel(const CancelSignal* cancel) override;
    void LimitReads(std::optional<std::chrono::milliseconds> timeout) override;

private:
    Http2Session& Session;
};
