/*
 * Produces compressed copies of test bodies with zlib and Brotli. Each function compresses in one
 * call into a buffer sized by the library's worst-case bound, so the output never has to grow. Any
 * failure is thrown as std::runtime_error.
 */
#pragma once

#include <brotli/encode.h>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <zlib.h>

// Bodies compressed by the libraries' own encoders, for servers that answer in a content coding.

// `windowBits` as zlib takes it: 15 wraps the data for zlib, 15 + 16 for gzip, -15 leaves it raw.
inline std::string Deflated(std::string_view data, int windowBits) {
    z_stream stream{};
    // Uses the best compression level and memLevel 8; only `windowBits` varies, and it picks the
    // wrapper.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound is an upper bound for this input, so one deflate call with Z_FINISH can write
    // everything; the string is then trimmed to total_out.
    std::string coded(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    // zlib's next_in is not const, hence the cast; deflate only reads the input.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(coded.data());
    stream.avail_out = static_cast<uInt>(coded.size());
    const int result = deflate(&stream, Z_FINISH);
    // The stream is trimmed and freed before the result is checked, so deflateEnd runs on both
    // paths.
    coded.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("deflate failed");
    }
    return coded;
}

inline std::string Gzipped(std::string_view data) {
    // 16 + MAX_WBITS (31) asks zlib for a gzip header and trailer.
    return Deflated(data, 16 + MAX_WBITS);
}

inline std::string BrotliCompressed(std::string_view data) {
    // `size` goes in as the worst-case capacity and comes back as the count of bytes written.
    std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
    std::string coded(size, '\0');
    // Quality 5 with the default window, in generic mode.
    if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                               reinterpret_cast<std::uint8_t*>(coded.data()))) {
        throw std::runtime_error("BrotliEncoderCompress failed");
    }
    coded.resize(size);
    return coded;
}
