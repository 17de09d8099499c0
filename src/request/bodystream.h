#pragma once

#include "request/bodydecoding.h"
#include "request/bytebuffer.h"
#include "request/contentdecoder.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How an answer's body is taken in.
struct BodyStreamSettings {
    // The most bytes a decoded body may have; past them the answer fails.
    std::size_t MaxDecoded = 0;
    // A decoded body's bytes as received are kept when there are no more than this.
    std::size_t KeptReceived = 0;
    // Given the body's bytes, decoded, as they arrive; null for none.
    std::function<void(std::string_view bytes)> OnBytes = nullptr;
    // Keeps only about the last this many bytes of the body, for one that may never end; none
    // keeps all of it.
    std::optional<std::size_t> KeepLast = std::nullopt;
};

// What a body stream kept of the body.
struct StreamedBody {
    // Decoded when it came in content codings; with KeepLast only its tail.
    ByteBuffer Bytes;
    // For a decoded body: the codings, and the sizes as received and decoded.
    BodyDecoding Decoding;
    // For a decoded body: the bytes as received, when there were no more than the settings
    // keep and nothing was dropped.
    std::optional<std::string> Received;
    // How many bytes KeepLast dropped from the front.
    std::size_t DroppedBytes = 0;
};

// Takes an answer's body as raw bytes, whatever framing carried them (HTTP/1.1 chunks or
// length, HTTP/2 DATA frames), once the framing is off: decodes it from its content codings
// piece by piece, hands each decoded piece to OnBytes in order, and keeps the body, or its
// tail. Write the bytes as they come, then Finish for a body that came whole; Take hands over
// what was kept, also of a body cut short.
class BodyStream {
public:
    // `codings` as Content-Encoding lists them, each one that ContentDecoder::Decodes; none
    // takes the body as received. `contentType` tells where KeepLast may cut: between events
    // of text/event-stream, between lines of application/x-ndjson.
    BodyStream(const std::vector<std::string_view>& codings, std::string_view contentType,
               BodyStreamSettings settings);
    BodyStream(const BodyStream&) = delete;
    BodyStream& operator=(const BodyStream&) = delete;

    // Room for a body announced to be `count` bytes, when it is kept whole as received.
    void Reserve(std::size_t count);
    void Write(std::string_view raw);
    // Room to read up to `count` raw bytes into, then Commit them: a large body that is not
    // decoded is read where it stays.
    char* Spare(std::size_t count);
    void Commit(std::size_t count);
    // Throws Failure when the coded data ended before its coding's end.
    void Finish() const;
    // How many raw bytes have been written.
    std::size_t ReceivedBytes() const { return Received; }
    StreamedBody Take();

private:
    // Keeps and hands on the next decoded bytes, already at the end of Kept when `inPlace`.
    void Deliver(std::string_view decoded, bool inPlace);
    void KeepReceived(std::string_view raw);
    // Drops the front of Kept once it holds well over KeepLast.
    void DropFront();

    BodyStreamSettings Settings;
    // The delimiter that ends an event or line where KeepLast cuts; empty cuts anywhere.
    std::string Boundary;
    std::unique_ptr<ContentDecoder> Decoder;
    ByteBuffer Kept;
    std::size_t Dropped = 0;
    std::size_t Received = 0;
    // Raw bytes read for the decoder.
    std::string Block;
    std::optional<std::string> ReceivedCopy = std::string();
};
