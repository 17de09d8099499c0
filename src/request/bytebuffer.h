#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A growable byte buffer for response bodies. Its spare room is left uninitialized so that
// socket reads land in it directly: a body of hundreds of megabytes is neither zero-filled
// first nor copied while it grows (a large buffer is a mapping of its own, which the kernel
// moves), and memory stays near the body's size.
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
    // Appends the bytes to `text` and leaves the buffer empty. The memory of each part goes
    // back to the system as soon as the part is copied, so that a body of a gigabyte is not
    // held twice while it becomes part of a result text.
    void MoveTo(std::string& text);

private:
    char* Bytes = nullptr;
    std::size_t Used = 0;
    std::size_t Capacity = 0;
};
