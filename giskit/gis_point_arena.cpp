#include "giskit/gis_point_arena.h"

#include "giskit/gis_big_memory.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZEQ_ARENA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQ_ARENA_ASAN 1
#endif
#endif

#ifdef ZEQ_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#define ZEQ_ARENA_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZEQ_ARENA_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZEQ_ARENA_POISON(p, n) ((void)(p), (void)(n))
#define ZEQ_ARENA_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
// Blocks are cut in steps of 8 bytes, so that each starts aligned for the doubles of points (a
// point block ends with its 4-byte part ends, and a text's block is one point and one end).
size_t roundUp8(size_t bytes) {
    return (bytes + 7) & ~size_t(7);
}
} // namespace

void* GisPointArena::allocate(size_t bytes) {
    bytes = roundUp8(bytes);
    if (bytes > MaxBlock)
        return nullptr;
    if (size_t(end_ - next_) < bytes) {
        const size_t size = chunks_.empty() ? FirstChunkBytes : ChunkBytes;
        auto* memory = static_cast<std::byte*>(gisBigAllocate(size));
        try {
            chunks_.push_back(Chunk{memory, size});
        } catch (...) {
            gisBigFree(memory, size);
            throw;
        }
        next_ = chunks_.back().memory;
        end_ = next_ + size;
        // Under AddressSanitizer the room not yet cut reads as out of bounds.
        ZEQ_ARENA_POISON(next_, size);
    }
    last_ = next_;
    next_ += bytes;
    ZEQ_ARENA_UNPOISON(last_, bytes);
    return last_;
}

bool GisPointArena::grow(void* block, size_t bytes, size_t newBytes) {
    if (block != last_ || newBytes > MaxBlock)
        return false;
    const size_t want = roundUp8(newBytes);
    if (size_t(end_ - last_) < want)
        return false;
    (void)bytes;
    next_ = last_ + want;
    ZEQ_ARENA_UNPOISON(last_, want);
    return true;
}

void GisPointArena::abandon(void* block, size_t bytes) {
    // A use of the block after its shape moved on reads as use after free.
    ZEQ_ARENA_POISON(block, roundUp8(bytes));
    (void)block;
    (void)bytes;
}

size_t GisPointArena::capacity() const {
    size_t n = 0;
    for (const Chunk& c : chunks_)
        n += c.bytes;
    return n;
}

void GisPointArena::clear() {
    for (const Chunk& c : chunks_) {
        ZEQ_ARENA_UNPOISON(c.memory, c.bytes);
        gisBigFree(c.memory, c.bytes);
    }
    chunks_.clear();
    next_ = end_ = last_ = nullptr;
}
