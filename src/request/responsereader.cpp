#include "request/responsereader.h"

#include "request/connection.h"
#include "request/exchangeerror.h"
#include "text/asciitext.h"
#include "text/hexdigit.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <optional>

namespace {

// Big reads: a body of 100 MB should take a few hundred reads, not tens of thousands.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
constexpr std::size_t kHeadBlock = std::size_t{64} << 10;
// What a Content-Length may reserve before the bytes arrive; larger bodies grow as they come.
constexpr std::uint64_t kMaxUpFront = std::uint64_t{256} << 20;
constexpr std::uint64_t kMaxChunkSize = 268435455;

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
        throw ExchangeError("Invalid protocol version in response: \"" + version + "\"");
    }
    std::string_view rest = line.substr(blank);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    const std::string_view code = rest.substr(0, rest.find(' '));
    const std::optional<std::uint64_t> status = ParseDecimal(code);
    if (!status || *status > INT_MAX) {
        throw ExchangeError("Invalid response status code: " + std::string(code));
    }
    return static_cast<int>(*status);
}

// The leading hexadecimal digits of a chunk size line; what follows them is ignored.
std::uint64_t ParseChunkSize(std::string_view line) {
    std::uint64_t size = 0;
    for (const char c : line) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            break;
        }
        size = size * 16 + static_cast<std::uint64_t>(digit);
        if (size > kMaxChunkSize) {
            throw ExchangeError("Chunk too big: Got " + std::to_string(size) +
                                ", maximum allowed size: " + std::to_string(kMaxChunkSize));
        }
    }
    return size;
}

bool IsChunked(const HeaderList& headerLines) {
    return EqualsIgnoringAsciiCase(headerLines.Value("Transfer-Encoding"), "chunked");
}

} // namespace

ResponseHead ResponseReader::ReadHead() {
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
    if (!ReadLine(line)) {
        return head;
    }
    head.StatusCode = ParseStatusLine(line);
    head.Received = true;
    while (ReadLine(line) && !line.empty()) {
        head.HeaderLines.Append(line);
    }
    return head;
}

ByteBuffer ResponseReader::ReadBody(const ResponseHead& head, std::string_view method) {
    ByteBuffer body;
    if (!head.Received || method == "HEAD" || HasNoBody(head.StatusCode)) {
        return body;
    }
    if (IsChunked(head.HeaderLines)) {
        ReadChunked(body);
    } else if (const auto length = ParseDecimal(head.HeaderLines.Value("Content-Length"))) {
        body.Reserve(static_cast<std::size_t>(std::min(*length, kMaxUpFront)));
        Transfer(body, static_cast<std::size_t>(std::min<std::uint64_t>(*length, SIZE_MAX)));
    } else {
        ReadToEnd(body);
    }
    return body;
}

void ResponseReader::ReadChunked(ByteBuffer& body) {
    std::string line;
    while (ReadLine(line)) {
        const std::uint64_t size = ParseChunkSize(line);
        if (size == 0) {
            return; // trailer lines are not read
        }
        const std::size_t arrived = Transfer(body, static_cast<std::size_t>(size));
        if (arrived < size || !Buffer(2) || Pending.compare(Start, 2, "\r\n") != 0) {
            throw ExchangeError("Chunk line end missing");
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
        const std::size_t block = std::min(count - moved, kReadBlock);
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
    body.Append(std::string_view(Pending).substr(Start));
    Start = Pending.size();
    while (const std::size_t received = Source.ReadSome(body.Spare(kReadBlock), kReadBlock)) {
        body.Commit(received);
    }
}

bool ResponseReader::ReadLine(std::string& line) {
    std::size_t searched = 0;
    while (true) {
        const std::size_t end = Pending.find('\n', Start + searched);
        if (end != std::string::npos) {
            line.assign(Pending, Start, end - Start);
            Start = end + 1;
            break;
        }
        searched = PendingSize();
        if (Fill() == 0) {
            if (PendingSize() == 0) {
                return false;
            }
            line.assign(Pending, Start);
            Start = Pending.size();
            break;
        }
    }
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return true;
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
    Pending.erase(0, Start);
    Start = 0;
    const std::size_t kept = Pending.size();
    Pending.resize(kept + kHeadBlock);
    const std::size_t received = Source.ReadSome(Pending.data() + kept, kHeadBlock);
    Pending.resize(kept + received);
    return received;
}
