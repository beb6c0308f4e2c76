#pragma once
// The memory of a layer's points: blocks cut in turn from large chunks, given back only with the
// arena. A read makes many small shapes; a block each from the heap and the heap's bookkeeping cost
// more than the points themselves. The last block may grow where it is; a shape whose block is
// not the last moves to the heap when it grows (see TGIS_ShapeParts), so edits leave no holes here.
#include <cstddef>
#include <vector>

class GisPointArena {
public:
    // The largest block the arena hands out; larger ones are the caller's to allocate.
    static constexpr size_t MaxBlock = size_t(64) << 10;

    GisPointArena() = default;
    GisPointArena(const GisPointArena&) = delete;
    GisPointArena& operator=(const GisPointArena&) = delete;
    ~GisPointArena() { clear(); }

    // Gives every chunk back; no block of the arena may be used afterwards.
    void clear();

    // bytes (at most MaxBlock) of 8-byte aligned memory.
    void* allocate(size_t bytes);
    // Makes the block of bytes that allocate returned newBytes long where it is, when it is the last
    // one cut and the chunk has the room; false otherwise.
    bool grow(void* block, size_t bytes, size_t newBytes);
    // The block is no longer used (it stays the arena's until the arena ends).
    static void abandon(void* block, size_t bytes);
    // Bytes of the chunks held.
    size_t capacity() const;

private:
    // The first chunk is small, for the many small layers; the others are 2 MB (huge pages).
    static constexpr size_t FirstChunkBytes = size_t(64) << 10;
    static constexpr size_t ChunkBytes = size_t(2) << 20;
    struct Chunk {
        std::byte* memory;
        size_t bytes;
    };
    std::vector<Chunk> chunks_;
    std::byte* next_ = nullptr;
    std::byte* end_ = nullptr;
    std::byte* last_ = nullptr; // the block cut last
};
