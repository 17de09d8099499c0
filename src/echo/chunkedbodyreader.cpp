#include "echo/chunkedbodyreader.h"

#include "echo/echorequest.h"
#include "text/hexdigit.h"

#include <algorithm>

namespace {

// Sixteen hexadecimal digits hold any size; more can only be leading zeros.
constexpr std::size_t MaxSizeDigits = 16;

// What may follow a chunk size on its line: nothing, or extensions, each after a ";".
bool AreChunkExtensions(std::string_view text) {
    const std::size_t semicolon = text.find_first_not_of(" \t");
    return text.empty() ||
           (semicolon != std::string_view::npos && text[semicolon] == ';' && !HasControl(text));
}

} // namespace

ChunkedBodyReader::ChunkedBodyReader(std::size_t maxBody, std::size_t maxFieldBytes)
    : MaxBody(maxBody), MaxFieldBytes(maxFieldBytes) {}

std::size_t ChunkedBodyReader::Read(std::string_view bytes) {
    std::size_t used = 0;
    while (true) {
        const std::string_view rest = bytes.substr(used);
        std::size_t step = 0;
        switch (State) {
        case Part::SizeLine:
            step = ReadSizeLine(rest);
            break;
        case Part::ChunkData:
            step = std::min(ChunkLeft, rest.size());
            Data.append(rest.substr(0, step));
            ChunkLeft -= step;
            State = ChunkLeft == 0 ? Part::ChunkEnd : Part::ChunkData;
            break;
        case Part::ChunkEnd:
            step = ReadChunkEnd(rest);
            break;
        case Part::Trailers:
            step = ReadTrailer(rest);
            break;
        case Part::Done:
        case Part::Failed:
            break;
        }
        if (step == 0) {
            return used;
        }
        used += step;
    }
}

std::size_t ChunkedBodyReader::ReadSizeLine(std::string_view bytes) {
    std::string_view line;
    if (!TakeLine(bytes, MaxSizeDigits + MaxFieldBytes - FieldBytesUsed, line)) {
        return 0;
    }
    std::size_t digits = 0;
    std::size_t size = 0;
    for (; digits < line.size() && HexDigitValue(line[digits]) >= 0; ++digits) {
        if (digits == MaxSizeDigits) {
            return Fail(400, "A chunk size has more than 16 hexadecimal digits.");
        }
        size = size * 16 + static_cast<std::size_t>(HexDigitValue(line[digits]));
        if (size > MaxBody - Data.size()) {
            std::string problem = "The body is larger than ";
            problem.append(std::to_string(MaxBody)).append(" bytes.");
            return Fail(413, std::move(problem));
        }
    }
    if (digits == 0) {
        return Fail(400, "A chunk must start with its size in hexadecimal digits.");
    }
    const std::string_view extensions = line.substr(digits);
    if (!AreChunkExtensions(extensions)) {
        return Fail(400, "A chunk size may be followed only by chunk extensions, each after "
                         "a \";\".");
    }
    if (!SpendFieldBytes(extensions.size())) {
        return 0;
    }
    ChunkLeft = size;
    State = size == 0 ? Part::Trailers : Part::ChunkData;
    return line.size() + 2;
}

std::size_t ChunkedBodyReader::ReadChunkEnd(std::string_view bytes) {
    if (!std::string_view("\r\n").starts_with(bytes.substr(0, 2))) {
        return Fail(400, "The data of a chunk must be followed by CR LF.");
    }
    if (bytes.size() < 2) {
        return 0;
    }
    State = Part::SizeLine;
    return 2;
}

std::size_t ChunkedBodyReader::ReadTrailer(std::string_view bytes) {
    std::string_view line;
    if (!TakeLine(bytes, MaxFieldBytes - FieldBytesUsed, line)) {
        return 0;
    }
    if (line.empty()) {
        State = Part::Done;
        return 2;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)) ||
        HasControl(line.substr(colon + 1))) {
        return Fail(400, "A trailer line must be \"Name: value\".");
    }
    if (!SpendFieldBytes(line.size() + 2)) {
        return 0;
    }
    return line.size() + 2;
}

bool ChunkedBodyReader::TakeLine(std::string_view bytes, std::size_t longest,
                                 std::string_view& line) {
    // Only as far as a line may reach is searched, so a line that trickles in is not read
    // again and again from its start without bound.
    const std::size_t lf = bytes.substr(0, longest + 2).find('\n');
    if (lf == std::string_view::npos) {
        if (bytes.size() > longest + 1) {
            FailFieldsTooLarge();
        }
        return false;
    }
    if (lf == 0 || bytes[lf - 1] != '\r') {
        Fail(400, "Every line of a chunked body must end with CR LF.");
        return false;
    }
    line = bytes.substr(0, lf - 1);
    return true;
}

bool ChunkedBodyReader::SpendFieldBytes(std::size_t count) {
    if (count > MaxFieldBytes - FieldBytesUsed) {
        FailFieldsTooLarge();
        return false;
    }
    FieldBytesUsed += count;
    return true;
}

void ChunkedBodyReader::FailFieldsTooLarge() {
    std::string problem = "Chunk extensions and trailers are larger than ";
    problem.append(std::to_string(MaxFieldBytes)).append(" bytes.");
    Fail(413, std::move(problem));
}

std::size_t ChunkedBodyReader::Fail(int status, std::string problem) {
    State = Part::Failed;
    Status = status;
    Why = std::move(problem);
    return 0;
}
