#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Takes a request body sent with Transfer-Encoding: chunked apart as its bytes arrive: chunk
// sizes in hexadecimal, each followed by optional chunk extensions and CR LF, the chunk's data
// and CR LF; after the last, empty chunk the trailer fields and an empty line. Extensions and
// trailers are checked and let go. Every line must end with CR LF: a bare LF inside the framing
// is what request smuggling is made of.
class ChunkedBodyReader {
public:
    // maxBody bounds the body; maxFieldBytes the chunk extensions and trailers together.
    ChunkedBodyReader(std::size_t maxBody, std::size_t maxFieldBytes);

    // Takes what it can from the front of bytes and returns how many it took; a line that has
    // not ended yet is left for the next call, which gets it again with more bytes after it.
    std::size_t Read(std::string_view bytes);

    // Whether the empty line after the trailers has been read.
    bool Complete() const { return State == Part::Done; }
    // 0 while the body is well-formed and within its limits, else 400 or 413; Problem says why.
    int ErrorStatus() const { return Status; }
    const std::string& Problem() const { return Why; }
    // The data of the chunks read so far.
    std::string& Body() { return Data; }

private:
    enum class Part { SizeLine, ChunkData, ChunkEnd, Trailers, Done, Failed };

    std::size_t ReadSizeLine(std::string_view bytes);
    std::size_t ReadChunkEnd(std::string_view bytes);
    std::size_t ReadTrailer(std::string_view bytes);
    // The line at the front of bytes without its CR LF, when it has ended; else fails the body
    // once the line has grown past what could still be allowed.
    bool TakeLine(std::string_view bytes, std::size_t longest, std::string_view& line);
    // Counts extension or trailer bytes against their limit; false when past it.
    bool SpendFieldBytes(std::size_t count);
    void FailFieldsTooLarge();
    std::size_t Fail(int status, std::string problem);

    const std::size_t MaxBody;
    const std::size_t MaxFieldBytes;
    std::size_t FieldBytesUsed = 0;
    Part State = Part::SizeLine;
    // The data of the current chunk still to come.
    std::size_t ChunkLeft = 0;
    int Status = 0;
    std::string Why;
    std::string Data;
};
