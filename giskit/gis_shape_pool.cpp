#include "giskit/gis_shape_pool.h"

#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZEQ_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQ_POOL_ASAN 1
#endif
#endif

#ifdef ZEQ_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define ZEQ_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ZEQ_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ZEQ_POOL_POISON(p, n) ((void)(p), (void)(n))
#define ZEQ_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The head of a chunk, at its start; the blocks follow it.
struct GisShapePool::Chunk {
    GisShapePool* pool;
    size_t live; // blocks handed out and not given back
    char* next;
    char* end;
};

namespace {

constexpr size_t kHeadBytes = 64;

char* payloadOf(void* chunk) {
    return static_cast<char*>(chunk) + kHeadBytes;
}

// Blocks are cut in steps of 16 bytes, so that each starts aligned.
size_t roundUp16(size_t bytes) {
    return (bytes + 15) & ~size_t(15);
}

// ChunkBytes of memory aligned to ChunkBytes, or nullptr. Under AddressSanitizer from the heap, so
// that its leak checker scans the shapes inside and released blocks can be poisoned; otherwise
// mapped, the unaligned ends given back, huge pages asked for when huge.
void* mapChunk(bool huge) {
#ifdef ZEQ_POOL_ASAN
    (void)huge;
    return ::operator new(GisShapePool::ChunkBytes, std::align_val_t(GisShapePool::ChunkBytes), std::nothrow);
#else
    const size_t size = GisShapePool::ChunkBytes;
    void* raw = mmap(nullptr, 2 * size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + size - 1) & ~uintptr_t(size - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    if (const uintptr_t tail = start + 2 * size - (aligned + size))
        munmap(reinterpret_cast<void*>(aligned + size), tail);
    if (huge)
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE); // advice only: may be refused
    return reinterpret_cast<void*>(aligned);
#endif
}

void unmapChunk(void* chunk) {
#ifdef ZEQ_POOL_ASAN
    ZEQ_POOL_UNPOISON(chunk, GisShapePool::ChunkBytes);
    ::operator delete(chunk, std::align_val_t(GisShapePool::ChunkBytes));
#else
    munmap(chunk, GisShapePool::ChunkBytes);
#endif
}

} // namespace

size_t GisShapePool::maxBlock() {
    return ChunkBytes - kHeadBytes;
}

GisShapePool* GisShapePool::create() {
    return new GisShapePool;
}

void GisShapePool::releaseOwner(GisShapePool* pool) {
    if (!pool)
        return;
    pool->ownerGone_ = true;
    if (pool->current_ && pool->current_->live == 0)
        pool->dropChunk(pool->current_);
    else if (pool->chunks_ == 0)
        delete pool;
}

GisShapePool::Chunk* GisShapePool::newChunk() {
    static_assert(sizeof(Chunk) <= kHeadBytes && kHeadBytes % 16 == 0);
    // The first chunk stays on small pages: most layers hold a few shapes.
    void* mem = mapChunk(made_ > 0);
    if (!mem)
        return nullptr;
    ++made_;
    ++chunks_;
    auto* c = ::new (mem) Chunk{this, 0, payloadOf(mem), static_cast<char*>(mem) + ChunkBytes};
    ZEQ_POOL_POISON(c->next, size_t(c->end - c->next));
    return c;
}

void* GisShapePool::allocate(size_t bytes) {
    bytes = roundUp16(bytes);
    if (bytes == 0 || bytes > maxBlock())
        return nullptr;
    if (!current_ || size_t(current_->end - current_->next) < bytes) {
        // A full chunk that still holds blocks goes when its last one is given back.
        Chunk* c = newChunk();
        if (!c)
            return nullptr;
        current_ = c;
    }
    char* p = current_->next;
    current_->next += bytes;
    ++current_->live;
    ZEQ_POOL_UNPOISON(p, bytes);
    return p;
}

namespace {
template <class Chunk> Chunk* chunkOf(const void* block) {
    return reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) &
                                    ~uintptr_t(GisShapePool::ChunkBytes - 1));
}
} // namespace

bool GisShapePool::grow(void* block, size_t bytes, size_t newBytes) {
    bytes = roundUp16(bytes);
    newBytes = roundUp16(newBytes);
    char* at = static_cast<char*>(block);
    if (!current_ || chunkOf<Chunk>(block) != current_ || at + bytes != current_->next || newBytes < bytes ||
        size_t(current_->end - at) < newBytes)
        return false;
    ZEQ_POOL_UNPOISON(current_->next, newBytes - bytes);
    current_->next = at + newBytes;
    return true;
}

GisShapePool* GisShapePool::of(const void* block) {
    return chunkOf<Chunk>(block)->pool;
}

void GisShapePool::release(void* block, size_t bytes) {
    Chunk* c = chunkOf<Chunk>(block);
    ZEQ_POOL_POISON(block, roundUp16(bytes));
    if (--c->live == 0)
        c->pool->dropChunk(c);
}

void GisShapePool::dropChunk(Chunk* c) {
    if (c == current_ && !ownerGone_) {
        // The chunk in use starts again from its beginning; its pages are already there.
        c->next = payloadOf(c);
        return;
    }
    if (c == current_)
        current_ = nullptr;
    unmapChunk(c);
    --chunks_;
    if (ownerGone_ && chunks_ == 0)
        delete this;
}
