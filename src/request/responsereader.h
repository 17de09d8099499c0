#pragma once

#include "request/bodydecoding.h"
#include "request/bodystream.h"
#include "request/bytebuffer.h"
#include "request/headerlist.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Connection;

struct ResponseHead {
    // False when the connection ended before a status line arrived.
    bool Received = false;
    int StatusCode = 0;
    // The status line as received, without its line end.
    std::string StatusLine;
    // Exactly as received, without their line ends.
    HeaderList HeaderLines;
};

// A response's body as it was taken in.
struct ResponseBody {
    // Decoded when it came in content codings that are decoded here.
    ByteBuffer Bytes;
    // The trailer lines after a chunked body, exactly as received.
    HeaderList Trailers;
    BodyDecoding Decoding;
    // For a decoded body: the bytes as received, when there were no more than the settings
    // keep.
    std::optional<std::string> Received;
    // How many bytes of the body's front were dropped to keep only its tail (KeepLast).
    std::size_t DroppedBytes = 0;
    // How many bytes of the body arrived, as received, the dropped ones included.
    std::size_t ReceivedBytes = 0;
};

// Reads one HTTP/1.1 response from a connection: the head first, then, if it is wanted, the
// body as raw bytes.
class ResponseReader {
public:
    explicit ResponseReader(Connection& connection) : Source(connection) {}

    // The final response's head; interim 1xx answers (other than 101) are passed over.
    ResponseHead ReadHead();
    // The body that `head` announces for a request made with `method`, taken in through a
    // BodyStream with `settings`. A body that the connection's end cuts short, framing that
    // contradicts itself and coded data that does not decode are errors, not results. A read
    // that fails midway (cancelled, timed out) throws CutShortAnswer with what came.
    ResponseBody ReadBody(const ResponseHead& head, std::string_view method,
                          const BodyStreamSettings& settings);
    // Whether a valid status line ended by a line break has been read, also when reading on
    // then failed.
    bool HasStatusLine() const { return StatusLineArrived; }
    // Whether any byte of an answer has arrived.
    bool HasReceived() const { return Received; }
    // Whether the connection may carry another exchange, as far as this answer goes: it has
    // not ended, and nothing came after the answer.
    bool CanReadAnother() const { return !Ended && PendingSize() == 0; }

private:
    ResponseHead ReadOneHead();
    // The body bytes as the framing delimits them: chunked, `length` bytes, or up to the
    // connection's end.
    void ReadFramed(bool chunked, std::optional<std::uint64_t> length, BodyStream& body,
                    HeaderList& trailers);
    void ReadChunked(BodyStream& body, HeaderList& trailers);
    // Moves up to `count` body bytes into `body`; fewer only when the connection ends.
    std::size_t Transfer(BodyStream& body, std::size_t count);
    void ReadToEnd(BodyStream& body);
    // The next line of the head, counted against the limit of all heads of one response.
    bool ReadHeadLine(std::string& line);
    // The next line without its line end; the count of bytes it took, 0 when the connection
    // ended before any byte. A line of more than `maxLength` bytes throws `tooLong`.
    std::size_t ReadLine(std::string& line, std::size_t maxLength, const char* tooLong);
    // Reads until `count` bytes are pending; false when the connection ends first.
    bool Buffer(std::size_t count);
    // Reads more into the pending bytes; 0 when the connection has ended.
    std::size_t Fill();
    // Reads from the connection, noting whether anything arrived and whether it ended.
    std::size_t Receive(char* buffer, std::size_t size);
    std::size_t PendingSize() const { return End - Start; }

    Connection& Source;
    // Bytes received but not used yet lie at [Start, End); the rest is room for the next read.
    std::string Pending;
    std::size_t Start = 0;
    std::size_t End = 0;
    // What is left of the limit on the heads (interim answers included) and trailers of one
    // response.
    std::size_t HeadBytesLeft = 0;
    bool StatusLineArrived = false;
    bool Received = false;
    bool Ended = false;
    // Whether a read from the connection failed.
    bool ReadFailed = false;
    // Whether the line read last ended with a line break rather than with the connection.
    bool LastLineEnded = false;
};
