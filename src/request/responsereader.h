#pragma once

#include "request/bytebuffer.h"
#include "request/headerlist.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class Connection;

struct ResponseHead {
    // False when the connection ended before a status line arrived.
    bool Received = false;
    int StatusCode = 0;
    // Exactly as received, without their line ends.
    HeaderList HeaderLines;
};

// Reads one HTTP/1.1 response from a connection: the head first, then, if it is wanted, the
// body as raw bytes.
class ResponseReader {
public:
    explicit ResponseReader(Connection& connection) : Source(connection) {}

    // The final response's head; interim 1xx answers (other than 101) are passed over.
    ResponseHead ReadHead();
    // The body that `head` announces for a request made with `method`.
    ByteBuffer ReadBody(const ResponseHead& head, std::string_view method);

private:
    ResponseHead ReadOneHead();
    void ReadChunked(ByteBuffer& body);
    // Moves up to `count` body bytes into `body`; fewer only when the connection ends.
    std::size_t Transfer(ByteBuffer& body, std::size_t count);
    void ReadToEnd(ByteBuffer& body);
    // The next line without its line end; false when the connection ended before any byte.
    bool ReadLine(std::string& line);
    // Reads until `count` bytes are pending; false when the connection ends first.
    bool Buffer(std::size_t count);
    // Reads more into the pending bytes; 0 when the connection has ended.
    std::size_t Fill();
    std::size_t PendingSize() const { return Pending.size() - Start; }

    Connection& Source;
    // Bytes received but not used yet start at Start.
    std::string Pending;
    std::size_t Start = 0;
};
