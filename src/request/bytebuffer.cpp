#include "request/bytebuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
// From this capacity on the bytes live in a mapping of their own, on huge pages.
constexpr std::size_t MappedFrom = 2 * HugePage;

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t step) {
    return (value + step - 1) & ~(step - 1);
}

// Page faults are most of the cost of taking in a large body; on huge pages there are 512
// times fewer of them. The mapping starts on a huge page boundary so that moving it to a
// larger one keeps its huge pages whole: realloc() would move them to any address, and the
// kernel then holds the body twice for a while.
char* MapAligned(std::size_t size) {
    void* raw =
        mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = RoundUp(start, HugePage);
    if (aligned > start) {
        munmap(raw, aligned - start);
    }
    const std::uintptr_t tail = start + size + HugePage - (aligned + size);
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    }
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

// The mapping grown to `size`: in place when the addresses after it are free, else moved
// (page tables only, no copy) to a fresh aligned range.
char* GrowMapping(char* bytes, std::size_t capacity, std::size_t size) {
    void* grown = mremap(bytes, capacity, size, 0);
    if (grown != MAP_FAILED) {
        return static_cast<char*>(grown);
    }
    char* target = MapAligned(size);
    grown = mremap(bytes, capacity, size, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (grown == MAP_FAILED) {
        munmap(target, size);
        throw std::bad_alloc();
    }
    return static_cast<char*>(grown);
}

void Release(char* bytes, std::size_t capacity) {
    if (capacity >= MappedFrom) {
        munmap(bytes, capacity);
    } else {
        std::free(bytes);
    }
}

} // namespace

ByteBuffer::~ByteBuffer() {
    Release(Bytes, Capacity);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : Bytes(std::exchange(other.Bytes, nullptr)), Used(std::exchange(other.Used, 0)),
      Capacity(std::exchange(other.Capacity, 0)) {}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        Release(Bytes, Capacity);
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
    std::size_t capacity = std::max(Used + count, Capacity * 2);
    if (capacity < MappedFrom) {
        void* grown = std::realloc(Bytes, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        Bytes = static_cast<char*>(grown);
    } else if (Capacity >= MappedFrom) {
        capacity = RoundUp(capacity, HugePage);
        Bytes = GrowMapping(Bytes, Capacity, capacity);
    } else {
        capacity = RoundUp(capacity, HugePage);
        char* mapped = MapAligned(capacity);
        if (Used > 0) {
            std::memcpy(mapped, Bytes, Used);
        }
        std::free(Bytes);
        Bytes = mapped;
    }
    Capacity = capacity;
}

char* ByteBuffer::Spare(std::size_t count) {
    Reserve(count);
    return Bytes + Used;
}

void ByteBuffer::MoveTo(std::string& text) {
    constexpr std::size_t Part = std::size_t{8} << 20;
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t at = 0; at < Used; at += Part) {
        const std::size_t length = std::min(Part, Used - at);
        text.append(Bytes + at, length);
        // Only whole pages of the part, of our own mapping: the page the part shares with
        // the next one is still needed.
        const auto start = reinterpret_cast<std::uintptr_t>(Bytes + at);
        const std::uintptr_t first = RoundUp(start, pageSize);
        const std::uintptr_t last = (start + length) & ~(pageSize - 1);
        if (Capacity >= MappedFrom && last > first) {
            madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
        }
    }
    *this = ByteBuffer();
}

void ByteBuffer::Append(std::string_view bytes) {
    if (!bytes.empty()) {
        std::memcpy(Spare(bytes.size()), bytes.data(), bytes.size());
        Commit(bytes.size());
    }
}
