#pragma once

#include <cstddef>
#include <string_view>

// A growable byte buffer for response bodies. Its spare room is left uninitialized so that
// socket reads land in it directly: a body of hundreds of megabytes is neither zero-filled
// first nor copied while it grows (large blocks are moved by the kernel on realloc).
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::string_view View() const { return {Bytes, Used}; }
    std::size_t Size() const { return Used; }

    // Makes room for `count` more bytes without using them; throws std::bad_alloc.
    void Reserve(std::size_t count);
    // Room for at least `count` more bytes, at the end of the used ones.
    char* Spare(std::size_t count);
    // Takes `count` bytes written into the spare room into use.
    void Commit(std::size_t count) { Used += count; }
    void Append(std::string_view bytes);

private:
    char* Bytes = nullptr;
    std::size_t Used = 0;
    std::size_t Capacity = 0;
};
