#include "request/bytebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Page faults are most of the cost of taking in a large body; on huge pages there are 512
// times fewer of them. Only whole huge pages inside the block are advised.
void AdviseHugePages(char* block, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    if (last > first) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

} // namespace

ByteBuffer::~ByteBuffer() {
    std::free(Bytes);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : Bytes(std::exchange(other.Bytes, nullptr)), Used(std::exchange(other.Used, 0)),
      Capacity(std::exchange(other.Capacity, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        std::free(Bytes);
        Bytes = std::exchange(other.Bytes, nullptr);
        Used = std::exchange(other.Used, 0);
        Capacity = std::exchange(other.Capacity, 0);
    }
    return *this;
}

void ByteBuffer::Reserve(std::size_t count) {
    if (count <= Capacity - Used) {
        return;
    }
    if (count > SIZE_MAX / 2 - Used) {
        throw std::bad_alloc();
    }
    const std::size_t capacity = std::max(Used + count, Capacity * 2);
    void* grown = std::realloc(Bytes, capacity);
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    Bytes = static_cast<char*>(grown);
    Capacity = capacity;
    if (capacity >= 2 * kHugePage) {
        AdviseHugePages(Bytes, Capacity);
    }
}

char* ByteBuffer::Spare(std::size_t count) {
    Reserve(count);
    return Bytes + Used;
}

void ByteBuffer::Append(std::string_view bytes) {
    if (!bytes.empty()) {
        std::memcpy(Spare(bytes.size()), bytes.data(), bytes.size());
        Commit(bytes.size());
    }
}
