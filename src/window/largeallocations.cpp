// The window program's allocation function. The editor component keeps a large answer's text
// and the index of its lines in blocks of a hundred megabytes and more, which it fills at
// once. Filling fresh memory costs a page fault for every 4 KB unless the kernel backs it
// with huge pages, which a system in the common "madvise" mode does only for memory it is
// asked to: a large block is asked for before it is used. Everything else is as the standard
// library's own: malloc, the new handler, std::bad_alloc, and its operator delete (free).
#include "format/hugepages.h"

#include <cstdlib>
#include <new>

namespace {

// Below this, the blocks are few pages and most come from memory the allocator reuses.
constexpr std::size_t LargeBlock = std::size_t{4} << 20;

} // namespace

void* operator new(std::size_t size) {
    if (size == 0) {
        size = 1;
    }
    void* block = nullptr;
    while ((block = std::malloc(size)) == nullptr) {
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
    if (size >= LargeBlock) {
        AdviseHugePages(static_cast<char*>(block), size);
    }
    return block;
}
