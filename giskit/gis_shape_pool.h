#pragma once
// Memory for the shapes of one layer: blocks cut in turn from 2 MB chunks, every chunk after the
// first on transparent huge pages. A layer keeps all its shapes in memory; one malloc per shape
// and a fault for every fresh 4 KB page cost more than the reading that fills them. A chunk goes
// back to the system once it holds no block and the pool has moved on from it; the pool itself
// ends when its owner has let go and its last chunk is gone, so a shape may outlive its layer.
// Not thread-safe: a layer's shapes are made and deleted in one thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

class GisShapePool {
public:
    // The size of a chunk and the alignment of its start: a block's chunk is found from its address.
    static constexpr size_t ChunkBytes = size_t(2) << 20;
    // The largest block a pool hands out; larger ones are the caller's to allocate.
    static size_t maxBlock();

    static GisShapePool* create();
    // The owner makes no more blocks; the pool ends with its last chunk (at once when it has none
    // with a block in use).
    static void releaseOwner(GisShapePool* pool);

    // bytes (at most maxBlock()) of 16-byte aligned memory, or nullptr when no chunk can be had.
    void* allocate(size_t bytes);
    // Makes a block of bytes that allocate returned from this pool newBytes long where it is, when
    // it is the last one cut from the chunk in use and the chunk has the room; false otherwise.
    bool grow(void* block, size_t bytes, size_t newBytes);
    // Gives back a block of bytes that allocate returned (of any pool).
    static void release(void* block, size_t bytes);
    // The pool a block that allocate returned is from.
    static GisShapePool* of(const void* block);

    // Chunks now held (for tests).
    size_t chunks() const { return chunks_; }

private:
    struct Chunk;
    GisShapePool() = default;
    Chunk* newChunk();
    void dropChunk(Chunk* c);

    Chunk* current_ = nullptr;
    size_t chunks_ = 0;
    size_t made_ = 0;
    bool ownerGone_ = false;
};

// The allocator of a shape's lists: blocks up to maxBlock() from the shape's pool, larger ones and
// all of an allocator without a pool from the heap, so that the size tells where a block goes
// back to. A copy made of such a list is on the heap: only the shape's own lists are its pool's.
template <class T> struct GisPoolAllocator {
    static_assert(alignof(T) <= 16, "pool blocks are 16-byte aligned");
    using value_type = T;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_swap = std::true_type;

    GisPoolAllocator() = default;
    explicit GisPoolAllocator(GisShapePool* p) : pool(p) {}
    template <class U> GisPoolAllocator(const GisPoolAllocator<U>& other) : pool(other.pool) {}

    GisPoolAllocator select_on_container_copy_construction() const { return {}; }
    T* allocate(size_t n) {
        if (!fromPool(n))
            return std::allocator<T>().allocate(n);
        void* p = pool->allocate(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) {
        if (fromPool(n))
            GisShapePool::release(p, n * sizeof(T));
        else
            std::allocator<T>().deallocate(p, n);
    }
    friend bool operator==(const GisPoolAllocator& a, const GisPoolAllocator& b) { return a.pool == b.pool; }

    GisShapePool* pool = nullptr;

private:
    bool fromPool(size_t n) const { return pool && n <= GisShapePool::maxBlock() / sizeof(T); }
};
