#include "request/responsereader.h"

#include "request/connection.h"
#include "request/systemerror.h"
#include "text/asciitext.h"
#include "text/hexdigit.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

// Big reads: a body of 100 MB should take a few hundred reads, not tens of thousands.
constexpr std::size_t ReadBlock = std::size_t{1} << 20;
constexpr std::size_t HeadBlock = std::size_t{64} << 10;
// What a Content-Length may reserve before the bytes arrive; larger bodies grow as they come.
constexpr std::uint64_t MaxUpFront = std::uint64_t{256} << 20;
constexpr std::uint64_t MaxChunkSize = 268435455;
// A server must not be able to fill memory with a head or a chunk size line that never ends.
constexpr std::size_t MaxHeadSize = std::size_t{1} << 20;
constexpr std::size_t MaxChunkSizeLine = std::size_t{64} << 10;

bool IsInterim(int status) {
    return status >= 100 && status <= 199 && status != 101;
}

bool HasNoBody(int status) {
    return (status >= 100 && status <= 199) || status == 204 || status == 304;
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
    std::uint64_t value = 0;
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

int ParseStatusLine(std::string_view line) {
    const std::size_t blank = std::min(line.find(' '), line.size());
    const std::string version = ToUpperAscii(line.substr(0, blank));
    if (!version.starts_with("HTTP/")) {
        throw Failure("Invalid protocol version in response: \"" + EscapeControlBytes(version) +
                      "\"");
    }
    std::string_view rest = line.substr(blank);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const std::string_view code = rest.substr(0, rest.find(' '));
    const std::optional<std::uint64_t> status = ParseDecimal(code);
    if (!status || *status > INT_MAX) {
        throw Failure("Invalid response status code: " + EscapeControlBytes(code));
    }
    return static_cast<int>(*status);
}

// The leading hexadecimal digits of a chunk size line; what follows them is ignored.
std::uint64_t ParseChunkSize(std::string_view line) {
    if (line.empty() || HexDigitValue(line.front()) < 0) {
        throw Failure("Chunk size line invalid");
    }
    std::uint64_t size = 0;
    for (const char c : line) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            break;
        }
        size = size * 16 + static_cast<std::uint64_t>(digit);
        if (size > MaxChunkSize) {
            throw Failure("Chunk too big: Got " + std::to_string(size) +
                          ", maximum allowed size: " + std::to_string(MaxChunkSize));
        }
    }
    return size;
}

// Every Transfer-Encoding line counts, and each may list several codings.
bool IsChunked(const HeaderList& headerLines) {
    for (std::string_view codings : headerLines.Values("Transfer-Encoding")) {
        while (!codings.empty()) {
            const std::size_t comma = std::min(codings.find(','), codings.size());
            if (EqualsIgnoringAsciiCase(TrimControls(codings.substr(0, comma)), "chunked")) {
                return true;
            }
            codings.remove_prefix(std::min(comma + 1, codings.size()));
        }
    }
    return false;
}

} // namespace

ResponseHead ResponseReader::ReadHead() {
    HeadBytesLeft = MaxHeadSize;
    ResponseHead head = ReadOneHead();
    while (IsInterim(head.StatusCode)) {
        ResponseHead next = ReadOneHead();
        if (!next.Received) {
            break;
        }
        head = std::move(next);
    }
    return head;
}

ResponseHead ResponseReader::ReadOneHead() {
    ResponseHead head;
    std::string line;
    if (!ReadHeadLine(line)) {
        return head;
    }
    const bool complete = LastLineEnded;
    head.StatusCode = ParseStatusLine(line);
    head.StatusLine = line;
    head.Received = true;
    StatusLineArrived = complete;
    while (ReadHeadLine(line) && !line.empty()) {
        head.HeaderLines.Append(line);
    }
    return head;
}

bool ResponseReader::ReadHeadLine(std::string& line) {
    const std::size_t used = ReadLine(line, HeadBytesLeft, "Response header too large");
    HeadBytesLeft -= used;
    return used > 0;
}

ByteBuffer ResponseReader::ReadBody(const ResponseHead& head, std::string_view method) {
    ByteBuffer body;
    if (!head.Received || method == "HEAD" || HasNoBody(head.StatusCode)) {
        return body;
    }
    if (IsChunked(head.HeaderLines)) {
        ReadChunked(body);
    } else if (const auto length = ParseDecimal(head.HeaderLines.Value("Content-Length"))) {
        body.Reserve(static_cast<std::size_t>(std::min(*length, MaxUpFront)));
        const std::size_t arrived =
            Transfer(body, static_cast<std::size_t>(std::min<std::uint64_t>(*length, SIZE_MAX)));
        if (arrived < *length) {
            throw Failure("Connection closed after " + std::to_string(arrived) + " of " +
                          std::to_string(*length) + " body bytes");
        }
    } else {
        ReadToEnd(body);
    }
    return body;
}

void ResponseReader::ReadChunked(ByteBuffer& body) {
    std::string line;
    while (true) {
        if (ReadLine(line, MaxChunkSizeLine, "Chunk size line too long") == 0) {
            throw Failure("Connection closed before the last chunk");
        }
        const std::uint64_t size = ParseChunkSize(line);
        if (size == 0) {
            return; // trailer lines are not read
        }
        const std::size_t arrived = Transfer(body, static_cast<std::size_t>(size));
        if (arrived < size || !Buffer(2) || Pending.compare(Start, 2, "\r\n") != 0) {
            throw Failure("Chunk line end missing");
        }
        Start += 2;
    }
}

std::size_t ResponseReader::Transfer(ByteBuffer& body, std::size_t count) {
    const std::size_t buffered = std::min(count, PendingSize());
    body.Append(std::string_view(Pending).substr(Start, buffered));
    Start += buffered;
    std::size_t moved = buffered;
    while (moved < count) {
        const std::size_t block = std::min(count - moved, ReadBlock);
        const std::size_t received = Source.ReadSome(body.Spare(block), block);
        if (received == 0) {
            break;
        }
        body.Commit(received);
        moved += received;
    }
    return moved;
}

void ResponseReader::ReadToEnd(ByteBuffer& body) {
    body.Append(std::string_view(Pending).substr(Start, PendingSize()));
    Start = End;
    while (const std::size_t received = Source.ReadSome(body.Spare(ReadBlock), ReadBlock)) {
        body.Commit(received);
    }
}

std::size_t ResponseReader::ReadLine(std::string& line, std::size_t maxLength,
                                     const char* tooLong) {
    std::size_t searched = 0;
    std::size_t used = 0;
    while (true) {
        const std::size_t end = std::string_view(Pending.data(), End).find('\n', Start + searched);
        if (end != std::string::npos) {
            used = end + 1 - Start;
            if (used > maxLength) {
                throw Failure(tooLong);
            }
            line.assign(Pending, Start, end - Start);
            Start = end + 1;
            LastLineEnded = true;
            break;
        }
        searched = PendingSize();
        if (searched > maxLength) {
            throw Failure(tooLong);
        }
        if (Fill() == 0) {
            used = PendingSize();
            if (used == 0) {
                return 0;
            }
            line.assign(Pending, Start, PendingSize());
            Start = End;
            LastLineEnded = false;
            break;
        }
    }
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return used;
}

bool ResponseReader::Buffer(std::size_t count) {
    while (PendingSize() < count) {
        if (Fill() == 0) {
            return false;
        }
    }
    return true;
}

std::size_t ResponseReader::Fill() {
    // The unused bytes move to the front; the room after them is made (and zero-filled) once,
    // not for every read.
    std::memmove(Pending.data(), Pending.data() + Start, PendingSize());
    End -= Start;
    Start = 0;
    if (Pending.size() < End + HeadBlock) {
        Pending.resize(End + HeadBlock);
    }
    const std::size_t received = Source.ReadSome(Pending.data() + End, HeadBlock);
    End += received;
    return received;
}
