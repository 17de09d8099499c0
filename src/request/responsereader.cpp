#include "request/responsereader.h"

#include "request/connection.h"
#include "request/contentdecoder.h"
#include "request/cutshortanswer.h"
#include "request/systemerror.h"
#include "text/asciitext.h"
#include "text/hexdigit.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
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
// How many content codings one body may come in: each of them takes memory of its own, and
// servers use one.
constexpr std::size_t MaxCodings = 4;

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
    const std::errc error = std::from_chars(line.data(), line.data() + line.size(), size, 16).ec;
    if (error == std::errc::result_out_of_range || size > MaxChunkSize) {
        std::string message = "Chunk too big: Got ";
        if (error == std::errc()) {
            message.append(std::to_string(size));
        } else {
            message.append("more than ")
                .append(std::to_string(std::numeric_limits<std::uint64_t>::max()));
        }
        message.append(", maximum allowed size: ").append(std::to_string(MaxChunkSize));
        throw Failure(message);
    }
    return size;
}

// The trimmed, non-empty elements of the comma-separated lists on every line named `name`.
std::vector<std::string_view> ListElements(const HeaderList& headerLines, std::string_view name) {
    std::vector<std::string_view> elements;
    for (std::string_view list : headerLines.Values(name)) {
        while (!list.empty()) {
            const std::size_t comma = std::min(list.find(','), list.size());
            if (const std::string_view element = TrimControls(list.substr(0, comma));
                !element.empty()) {
                elements.push_back(element);
            }
            list.remove_prefix(std::min(comma + 1, list.size()));
        }
    }
    return elements;
}

// Every Transfer-Encoding line counts, and each may list several codings.
bool IsChunked(const HeaderList& headerLines) {
    return std::ranges::any_of(
        ListElements(headerLines, "Transfer-Encoding"),
        [](std::string_view coding) { return EqualsIgnoringAsciiCase(coding, "chunked"); });
}

// The value that the Content-Length lines give, repeated as often as they like; none without
// one. Two different values leave the body's end unknown.
std::optional<std::string_view> ContentLength(const HeaderList& headerLines) {
    const std::vector<std::string_view> values = ListElements(headerLines, "Content-Length");
    if (values.empty()) {
        return std::nullopt;
    }
    for (const std::string_view value : values) {
        const std::optional<std::uint64_t> number = ParseDecimal(value);
        if (number ? number != ParseDecimal(values.front()) : value != values.front()) {
            std::string message = "Content-Length given with different values: ";
            message.append(EscapeControlBytes(values.front()))
                .append(" and ")
                .append(EscapeControlBytes(value));
            throw Failure(message);
        }
    }
    return values.front();
}

// Why a body in `codings` is left as received; empty when it is decoded.
std::string WhyNotDecoded(const std::vector<std::string_view>& codings, int status) {
    std::string why;
    if (const auto unknown = std::ranges::find_if_not(codings, ContentDecoder::Decodes);
        unknown != codings.end()) {
        why.append("no decoder for ").append(EscapeControlBytes(*unknown));
    } else if (status == 206 && !codings.empty()) {
        // A range of the coded bytes does not decode on its own.
        why.append("a part (206) of a body in ").append(codings.front());
        for (std::size_t next = 1; next < codings.size(); ++next) {
            why.append(", ").append(codings[next]);
        }
    }
    return why;
}

// What the stream kept, into `body`.
void TakeStreamed(BodyStream& stream, ResponseBody& body) {
    StreamedBody streamed = stream.Take();
    body.Bytes = std::move(streamed.Bytes);
    body.Decoding = std::move(streamed.Decoding);
    body.Received = std::move(streamed.Received);
    body.DroppedBytes = streamed.DroppedBytes;
    body.ReceivedBytes = stream.ReceivedBytes();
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

ResponseBody ResponseReader::ReadBody(const ResponseHead& head, std::string_view method,
                                      const BodyStreamSettings& settings) {
    ResponseBody body;
    if (!head.Received || method == "HEAD" || HasNoBody(head.StatusCode)) {
        return body;
    }
    const bool chunked = IsChunked(head.HeaderLines);
    const std::optional<std::string_view> lengthText = ContentLength(head.HeaderLines);
    if (chunked && lengthText) {
        throw Failure("Content-Length given together with Transfer-Encoding: chunked");
    }
    const std::optional<std::uint64_t> length =
        lengthText ? ParseDecimal(*lengthText) : std::nullopt;
    std::vector<std::string_view> codings = ListElements(head.HeaderLines, "Content-Encoding");
    std::erase_if(codings, [](std::string_view coding) {
        return EqualsIgnoringAsciiCase(coding, "identity");
    });
    std::string notDecoded = WhyNotDecoded(codings, head.StatusCode);
    if (!notDecoded.empty()) {
        codings.clear();
    } else if (codings.size() > MaxCodings) {
        std::string message = "Too many content codings for one body: ";
        message.append(std::to_string(codings.size()))
            .append(", at most ")
            .append(std::to_string(MaxCodings))
            .append(" are decoded");
        throw Failure(message);
    }
    BodyStream stream(codings, head.HeaderLines.Value("Content-Type"), settings);
    if (length) {
        stream.Reserve(static_cast<std::size_t>(std::min(*length, MaxUpFront)));
    }
    try {
        ReadFramed(chunked, length, stream, body.Trailers);
    } catch (const Failure& error) {
        if (!ReadFailed) {
            throw;
        }
        TakeStreamed(stream, body);
        throw CutShortAnswer(error, head, std::make_shared<ResponseBody>(std::move(body)));
    }
    stream.Finish();
    TakeStreamed(stream, body);
    if (body.Bytes.Size() > 0) {
        body.Decoding.NotDecoded = std::move(notDecoded);
    }
    return body;
}

void ResponseReader::ReadFramed(bool chunked, std::optional<std::uint64_t> length, BodyStream& body,
                                HeaderList& trailers) {
    if (chunked) {
        ReadChunked(body, trailers);
    } else if (length) {
        const std::size_t arrived =
            Transfer(body, static_cast<std::size_t>(std::min<std::uint64_t>(*length, SIZE_MAX)));
        if (arrived < *length) {
            throw Failure("Connection closed after " + std::to_string(arrived) + " of " +
                          std::to_string(*length) + " body bytes");
        }
    } else {
        ReadToEnd(body);
    }
}

void ResponseReader::ReadChunked(BodyStream& body, HeaderList& trailers) {
    std::string line;
    while (true) {
        if (ReadLine(line, MaxChunkSizeLine, "Chunk size line too long") == 0) {
            throw Failure("Connection closed before the last chunk");
        }
        const std::uint64_t size = ParseChunkSize(line);
        if (size == 0) {
            break;
        }
        const std::size_t arrived = Transfer(body, static_cast<std::size_t>(size));
        if (arrived < size || !Buffer(2) || Pending.compare(Start, 2, "\r\n") != 0) {
            throw Failure("Chunk line end missing");
        }
        Start += 2;
    }
    // The trailer lines end with an empty line, or with the connection; they count against the
    // limit of the head.
    while (true) {
        const std::size_t used = ReadLine(line, HeadBytesLeft, "Response trailers too large");
        HeadBytesLeft -= used;
        if (used == 0 || line.empty()) {
            return;
        }
        trailers.Append(line);
    }
}

std::size_t ResponseReader::Transfer(BodyStream& body, std::size_t count) {
    const std::size_t buffered = std::min(count, PendingSize());
    body.Write(std::string_view(Pending).substr(Start, buffered));
    Start += buffered;
    std::size_t moved = buffered;
    while (moved < count) {
        const std::size_t block = std::min(count - moved, ReadBlock);
        const std::size_t received = Receive(body.Spare(block), block);
        if (received == 0) {
            break;
        }
        body.Commit(received);
        moved += received;
    }
    return moved;
}

void ResponseReader::ReadToEnd(BodyStream& body) {
    body.Write(std::string_view(Pending).substr(Start, PendingSize()));
    Start = End;
    while (const std::size_t received = Receive(body.Spare(ReadBlock), ReadBlock)) {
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
    const std::size_t received = Receive(Pending.data() + End, HeadBlock);
    End += received;
    return received;
}

std::size_t ResponseReader::Receive(char* buffer, std::size_t size) {
    std::size_t received = 0;
    try {
        received = Source.ReadSome(buffer, size);
    } catch (const Failure&) {
        // The connection is left in the middle of an answer: it carries no other.
        ReadFailed = true;
        Ended = true;
        throw;
    }
    Received = Received || received > 0;
    Ended = received == 0;
    return received;
}
