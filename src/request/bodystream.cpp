#include "request/bodystream.h"

#include "request/streamtype.h"

#include <algorithm>
#include <utility>

namespace {

// Where KeepLast may cut: after an event's empty line, after a line.
std::string BoundaryOf(std::string_view contentType) {
    switch (StreamTypeOf(contentType)) {
    case StreamType::Events:
        return "\n\n";
    case StreamType::Lines:
        return "\n";
    case StreamType::None:
        break;
    }
    return {};
}

// Where the first boundary at or after `from` ends; an event's empty line may end in CR LF.
std::size_t BoundaryEnd(std::string_view bytes, std::size_t from, std::string_view boundary) {
    std::size_t end = bytes.find(boundary, from);
    if (end != std::string_view::npos) {
        end += boundary.size();
    }
    if (boundary == "\n\n") {
        if (const std::size_t crlf = bytes.find("\n\r\n", from); crlf != std::string_view::npos) {
            end = std::min(end, crlf + 3);
        }
    }
    return end;
}

} // namespace

BodyStream::BodyStream(const std::vector<std::string_view>& codings, std::string_view contentType,
                       BodyStreamSettings settings)
    : Settings(std::move(settings)), Boundary(BoundaryOf(contentType)) {
    if (!codings.empty()) {
        Decoder = std::make_unique<ContentDecoder>(
            codings, Settings.MaxDecoded,
            [this](std::string_view decoded) { Deliver(decoded, false); });
    }
    // Bytes as received are kept beside a decoded body, until its front is dropped.
    if (!Decoder) {
        ReceivedCopy.reset();
    }
}

void BodyStream::Reserve(std::size_t count) {
    // A body announced to fit is kept whole: room for it at once.
    if (!Decoder && (!Settings.KeepLast || count <= *Settings.KeepLast)) {
        Kept.Reserve(count);
    }
}

void BodyStream::Write(std::string_view raw) {
    if (!raw.empty()) {
        std::copy(raw.begin(), raw.end(), Spare(raw.size()));
        Commit(raw.size());
    }
}

char* BodyStream::Spare(std::size_t count) {
    if (!Decoder) {
        return Kept.Spare(count);
    }
    if (Block.size() < count) {
        Block.resize(count);
    }
    return Block.data();
}

void BodyStream::Commit(std::size_t count) {
    Received += count;
    if (!Decoder) {
        Kept.Commit(count);
        Deliver(Kept.View().substr(Kept.Size() - count), true);
        return;
    }
    const std::string_view raw(Block.data(), count);
    KeepReceived(raw);
    Decoder->Take(raw);
}

void BodyStream::Finish() const {
    // An empty body holds no coded data: nothing to end.
    if (Decoder && Received > 0) {
        Decoder->Finish();
    }
}

StreamedBody BodyStream::Take() {
    if (Settings.KeepLast && Kept.Size() > *Settings.KeepLast) {
        DropFront();
    }
    StreamedBody body;
    body.Bytes = std::move(Kept);
    body.DroppedBytes = Dropped;
    if (Decoder && Received > 0) {
        body.Decoding.From = Decoder->Codings();
        body.Decoding.ReceivedBytes = Received;
        body.Decoding.DecodedBytes = Decoder->DecodedBytes();
        body.Received = std::move(ReceivedCopy);
    }
    return body;
}

void BodyStream::Deliver(std::string_view decoded, bool inPlace) {
    if (!inPlace) {
        Kept.Append(decoded);
    }
    if (Settings.OnBytes) {
        Settings.OnBytes(decoded);
    }
    // The front is dropped once the body holds twice what is kept: every byte is copied about
    // once, however small the pieces.
    if (Settings.KeepLast && Kept.Size() / 2 > *Settings.KeepLast) {
        DropFront();
    }
}

void BodyStream::KeepReceived(std::string_view raw) {
    if (ReceivedCopy && ReceivedCopy->size() + raw.size() <= Settings.KeptReceived) {
        ReceivedCopy->append(raw);
    } else {
        ReceivedCopy.reset();
    }
}

void BodyStream::DropFront() {
    ReceivedCopy.reset();
    const std::string_view bytes = Kept.View();
    const std::size_t least = bytes.size() - *Settings.KeepLast;
    std::size_t cut = least;
    // At an event's or a line's end when one comes soon after, so the tail starts whole.
    if (!Boundary.empty()) {
        const std::size_t near = std::max<std::size_t>(*Settings.KeepLast / 4, 1);
        if (const std::size_t end = BoundaryEnd(bytes, least, Boundary); end - least <= near) {
            cut = end;
        }
    }
    ByteBuffer tail;
    tail.Append(bytes.substr(cut));
    Kept = std::move(tail);
    Dropped += cut;
}
