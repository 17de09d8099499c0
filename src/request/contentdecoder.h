#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CodingStage;

// Decodes a body sent in content codings as its bytes arrive: gzip (also named x-gzip),
// deflate (zlib-wrapped, or raw as some servers send it) and br. Several codings are undone in
// the reverse of the order they are listed in. What each piece decodes into is handed on at
// once, so a body that never ends can be shown as it comes. The decoded body grows only up to
// a limit: a few kilobytes that would decode into gigabytes fail where they reach it, having
// taken no more memory than that.
class ContentDecoder {
public:
    // Whether `coding` (in any letter case) is one decoded here.
    static bool Decodes(std::string_view coding);

    // Takes the decoded bytes, piece by piece, in order.
    using Output = std::function<void(std::string_view decoded)>;

    // For `codings` as Content-Encoding lists them, each one that Decodes; what they decode
    // into goes to `output`.
    ContentDecoder(const std::vector<std::string_view>& codings, std::size_t maxDecoded,
                   Output output);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder&) = delete;
    ContentDecoder& operator=(const ContentDecoder&) = delete;

    // Decodes the next bytes of the body. Throws Failure when they are not in the coding, follow
    // its end, or make the decoded body larger than the limit.
    void Take(std::string_view coded);
    // Throws Failure when the bytes ended before the coding's end.
    void Finish() const;
    // How many bytes have been decoded so far.
    std::size_t DecodedBytes() const { return Decoded; }
    // The codings as listed, "gzip, br".
    const std::string& Codings() const { return Names; }

private:
    // Hands `bytes` to stage `stage`, or past the last stage to the decoded body.
    void Pass(std::size_t stage, std::string_view bytes);

    // In the order they are undone.
    std::vector<std::unique_ptr<CodingStage>> Stages;
    std::string Names;
    std::size_t MaxDecoded;
    Output Sink;
    std::size_t Decoded = 0;
};
