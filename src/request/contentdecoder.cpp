#include "request/contentdecoder.h"

#include "request/exchangetext.h"
#include "text/asciitext.h"
#include "text/failure.h"

#include <algorithm>
#include <brotli/decode.h>
#include <cstdint>
#include <functional>
#include <new>
#include <utility>
#include <zlib.h>

namespace {

// What a stage decodes at a time before handing it on.
constexpr std::size_t OutputBlock = std::size_t{64} << 10;
// What a stage is given at a time: zlib counts its input in 32 bits.
constexpr std::size_t InputBlock = std::size_t{1} << 20;

std::string CannotDecode(std::string_view coding, std::string_view why) {
    std::string message = "Could not decode the ";
    message.append(coding).append(" body: ").append(why);
    return message;
}

bool IsGzip(std::string_view coding) {
    return EqualsIgnoringAsciiCase(coding, "gzip") || EqualsIgnoringAsciiCase(coding, "x-gzip");
}

// CM 8 (deflate) with a window of at most 32 KB, and a check that makes the pair a multiple of
// 31: a raw deflate stream does not start so.
bool IsZlibHeader(std::string_view opening) {
    const auto method = static_cast<unsigned char>(opening[0]);
    const auto flags = static_cast<unsigned char>(opening[1]);
    return (method & 0x0F) == 8 && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0;
}

} // namespace

// One content coding's decoder.
class CodingStage {
public:
    using Output = std::function<void(std::string_view)>;

    explicit CodingStage(std::string_view name) : Name(name), Buffer(OutputBlock, '\0') {}
    virtual ~CodingStage() = default;
    CodingStage(const CodingStage&) = delete;
    CodingStage& operator=(const CodingStage&) = delete;

    // Decodes the next bytes, handing what they decode into to `output` piece by piece.
    virtual void Decode(std::string_view coded, const Output& output) = 0;
    // Whether the coded data came to its end.
    bool Ended() const { return AtEnd; }
    const std::string& Coding() const { return Name; }

protected:
    const std::string Name;
    std::string Buffer;
    bool AtEnd = false;
};

namespace {

// gzip, or deflate zlib-wrapped or raw: which of the two a deflate body is, its first two
// bytes tell.
class ZlibStage final : public CodingStage {
public:
    explicit ZlibStage(std::string_view name) : CodingStage(name), Gzip(IsGzip(name)) {
        if (Gzip) {
            Start(16 + MAX_WBITS);
        }
    }
    ~ZlibStage() override {
        if (Started) {
            inflateEnd(&Stream);
        }
    }

    void Decode(std::string_view coded, const Output& output) override {
        if (!Started) {
            const std::size_t taken = std::min(coded.size(), 2 - Opening.size());
            Opening.append(coded.substr(0, taken));
            coded.remove_prefix(taken);
            if (Opening.size() < 2) {
                return;
            }
            Start(IsZlibHeader(Opening) ? MAX_WBITS : -MAX_WBITS);
            Inflate(Opening, output);
        }
        Inflate(coded, output);
    }

private:
    void Start(int windowBits) {
        // Given the headers it was built with, zlib fails here only for want of memory.
        if (inflateInit2(&Stream, windowBits) != Z_OK) {
            throw std::bad_alloc();
        }
        Started = true;
    }

    void Inflate(std::string_view coded, const Output& output) {
        if (coded.empty()) {
            return;
        }
        Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(coded.data()));
        Stream.avail_in = static_cast<uInt>(coded.size());
        do {
            if (AtEnd) {
                // The members of a gzip file follow one another; nothing follows deflate data.
                if (!Gzip) {
                    throw Failure(CannotDecode(Name, "data after its end"));
                }
                inflateReset(&Stream);
                AtEnd = false;
            }
            Stream.next_out = reinterpret_cast<Bytef*>(Buffer.data());
            Stream.avail_out = static_cast<uInt>(Buffer.size());
            const int result = inflate(&Stream, Z_NO_FLUSH);
            if (result == Z_MEM_ERROR) {
                throw std::bad_alloc();
            }
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                throw Failure(
                    CannotDecode(Name, Stream.msg != nullptr ? Stream.msg : "invalid data"));
            }
            if (Stream.avail_out < Buffer.size()) {
                output(std::string_view(Buffer.data(), Buffer.size() - Stream.avail_out));
            }
            AtEnd = result == Z_STREAM_END;
        } while (Stream.avail_in > 0 || (Stream.avail_out == 0 && !AtEnd));
    }

    const bool Gzip;
    z_stream Stream{};
    bool Started = false;
    // A deflate body's first bytes, until there are two of them.
    std::string Opening;
};

class BrotliStage final : public CodingStage {
public:
    explicit BrotliStage(std::string_view name)
        : CodingStage(name), State(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr)) {
        if (State == nullptr) {
            throw std::bad_alloc();
        }
    }
    ~BrotliStage() override { BrotliDecoderDestroyInstance(State); }

    void Decode(std::string_view coded, const Output& output) override {
        if (coded.empty()) {
            return;
        }
        if (AtEnd) {
            throw Failure(CannotDecode(Name, "data after its end"));
        }
        auto next = reinterpret_cast<const std::uint8_t*>(coded.data());
        std::size_t available = coded.size();
        while (true) {
            auto* out = reinterpret_cast<std::uint8_t*>(Buffer.data());
            std::size_t room = Buffer.size();
            const BrotliDecoderResult result =
                BrotliDecoderDecompressStream(State, &available, &next, &room, &out, nullptr);
            if (result == BROTLI_DECODER_RESULT_ERROR) {
                throw Failure(CannotDecode(Name, "invalid data"));
            }
            if (room < Buffer.size()) {
                output(std::string_view(Buffer.data(), Buffer.size() - room));
            }
            if (result == BROTLI_DECODER_RESULT_SUCCESS) {
                AtEnd = true;
                if (available > 0) {
                    throw Failure(CannotDecode(Name, "data after its end"));
                }
                return;
            }
            if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
                return;
            }
        }
    }

private:
    BrotliDecoderState* State;
};

std::unique_ptr<CodingStage> StageFor(std::string_view coding) {
    if (EqualsIgnoringAsciiCase(coding, "br")) {
        return std::make_unique<BrotliStage>(coding);
    }
    return std::make_unique<ZlibStage>(coding);
}

} // namespace

bool ContentDecoder::Decodes(std::string_view coding) {
    return IsGzip(coding) || EqualsIgnoringAsciiCase(coding, "deflate") ||
           EqualsIgnoringAsciiCase(coding, "br");
}

ContentDecoder::ContentDecoder(const std::vector<std::string_view>& codings, std::size_t maxDecoded,
                               Output output)
    : MaxDecoded(maxDecoded), Sink(std::move(output)) {
    for (auto coding = codings.rbegin(); coding != codings.rend(); ++coding) {
        Stages.push_back(StageFor(*coding));
    }
    for (const std::string_view coding : codings) {
        Names.append(Names.empty() ? "" : ", ").append(coding);
    }
}

ContentDecoder::~ContentDecoder() = default;

void ContentDecoder::Take(std::string_view coded) {
    for (std::size_t at = 0; at < coded.size(); at += InputBlock) {
        Pass(0, coded.substr(at, InputBlock));
    }
}

void ContentDecoder::Finish() const {
    for (const std::unique_ptr<CodingStage>& stage : Stages) {
        if (!stage->Ended()) {
            throw Failure(CannotDecode(stage->Coding(), "it ends early"));
        }
    }
}

void ContentDecoder::Pass(std::size_t stage, std::string_view bytes) {
    if (stage < Stages.size()) {
        Stages[stage]->Decode(
            bytes, [this, stage](std::string_view decoded) { Pass(stage + 1, decoded); });
        return;
    }
    if (bytes.size() > MaxDecoded - Decoded) {
        std::string message = "Body decoded from ";
        message.append(Names).append(" exceeds the limit of ").append(SizeText(MaxDecoded));
        throw Failure(message);
    }
    Decoded += bytes.size();
    Sink(bytes);
}
